/*
 * Fills a picture label and a read-only text box with a found device's picture, names and
 * versions. ShowDevice rebuilds both from scratch on each call. When no recognition is running, it
 * also reads the hardware version register and records that value through
 * SetDeviceHardwareVersion.
 */
#include "PSearchDevice.h"

#include "DevicePicture.h"
#include "Recognition.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "Translation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTextCursor>
#include <QTextEdit>

namespace {

constexpr int PictureSize = 220;

// Each run of text is inserted with a complete format of its own, so a bold heading never carries
// its weight or size into the next run.
QTextCharFormat textFormat(double pointSize, bool bold) {
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Tahoma")});
    format.setFontPointSize(pointSize);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return format;
}

} // namespace

TContainerSearchDevice::TContainerSearchDevice(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ContainerSearchDevice"));
    auto* layout = new QHBoxLayout(this);

    ImageDevice = new QLabel(this);
    ImageDevice->setObjectName(QStringLiteral("ImageDevice"));
    ImageDevice->setAlignment(Qt::AlignCenter);
    ImageDevice->setFixedSize(PictureSize, PictureSize);
    ImageDevice->setAttribute(Qt::WA_TranslucentBackground);
    layout->addWidget(ImageDevice);

    EditDevice = new QTextEdit(this);
    EditDevice->setObjectName(QStringLiteral("EditDevice"));
    EditDevice->setReadOnly(true);
    EditDevice->setFrameShape(QFrame::NoFrame);
    EditDevice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditDevice->setFont(QFont(QStringLiteral("Tahoma"), 10));
    layout->addWidget(EditDevice, 1);
}

void TContainerSearchDevice::ShowDevice(const Device& device) {
    // The picture is found from the product name. When it cannot be loaded, the label is cleared
    // so a previous device's picture does not remain; otherwise it is scaled into the 220 by 220
    // label keeping its proportions, e.g. 440 by 220 becomes 220 by 110.
    const QPixmap picture(DevicePicturePath(device.About.ProductName));
    if (!picture.isNull())
        ImageDevice->setPixmap(picture.scaled(ImageDevice->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        ImageDevice->clear();

    EditDevice->clear();
    QTextCursor cursor(EditDevice->document());
    const auto valueLine = [&cursor](const QString& value) {
        cursor.insertText(value, textFormat(10, false));
        cursor.insertText(QStringLiteral("\n\n"), textFormat(10, false));
    };

    cursor.insertText(TranslateKnownText(device.About.ComercialName), textFormat(12, true));
    cursor.insertText(QStringLiteral("\n\n"), textFormat(10, false));

    cursor.insertText(GetText(16) + QLatin1Char('\n'), textFormat(10, true));
    valueLine(TranslateKnownText(device.About.Description));

    cursor.insertText(GetText(50) + QLatin1Char('\n'), textFormat(10, true));
    // The register is read only outside a recognition, and as a side effect its value is also
    // recorded as the device's hardware version.
    if (RecognitionRunning) {
        valueLine(QStringLiteral("--"));
    } else {
        const qint64 hardwareVersion = GetRegisterValue(device.Registers.IdentificationRegisters.HardwareVersion);
        SetDeviceHardwareVersion(static_cast<int>(hardwareVersion));
        valueLine(QString::number(hardwareVersion));
    }

    cursor.insertText(GetText(1183) + QLatin1Char('\n'), textFormat(10, true));
    valueLine(RecognitionRunning ? QStringLiteral("--") : QString::number(device.Identification.FirmwareVersion));
    EditDevice->moveCursor(QTextCursor::Start);
}
