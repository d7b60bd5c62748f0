#include "SpecialFont.h"

#include "DataPaths.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

QString shippedFontFile() {
    const std::filesystem::path file = DataPaths::dataDirectory() / "fonts" / "LiquidCrystalKelda.ttf";
    return QString::fromStdString(file.string());
}

// Loaded once per run; tried again while the file is missing or broken.
const QString& shippedFamily() {
    static QString family;
    if (family.isEmpty()) {
        const int id = QFontDatabase::addApplicationFont(shippedFontFile());
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            family = families.constFirst();
    }
    return family;
}

} // namespace

void RegisterSpecialFonts(const QStringList& fontNames) {
    for (const QString& name : fontNames) {
        // An installed font of that name is used as it is.
        if (name.isEmpty() || QFontDatabase::hasFamily(name))
            continue;
        const QString& family = shippedFamily();
        if (!family.isEmpty() && name != family)
            QFont::insertSubstitution(name, family);
    }
}

QFont SpecialFont(const QString& fontName, int pointSize) {
    RegisterSpecialFonts({fontName});
    QFont font(fontName, pointSize);
    return font;
}

QString ShippedSpecialFontFamily() {
    return shippedFamily();
}
