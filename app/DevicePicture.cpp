#include "DevicePicture.h"

#include "DataPaths.h"

#include <QDir>
#include <QFileInfo>

QString DevicePicturePath(const QString& productName) {
    const QDir images(QString::fromStdString((DataPaths::dataDirectory() / "images").string()));
    // A product name is a file name here, never a path: a name with a
    // separator or "." / ".." cannot pick a file elsewhere.
    const bool plainName = !productName.isEmpty() && !productName.contains(QLatin1Char('/')) &&
                           !productName.contains(QLatin1Char('\\')) && productName != QLatin1String(".") &&
                           productName != QLatin1String("..");
    if (plainName) {
        const QString own = images.filePath(productName + QStringLiteral(".bmp"));
        if (QFileInfo(own).isFile())
            return own;
    }
    return images.filePath(QStringLiteral("generic.bmp"));
}
