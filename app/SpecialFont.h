// The special font of the device descriptions, in which the configuration
// page shows mnemonics. The program ships a seven-segment face of its own
// (fonts/LiquidCrystalKelda.ttf in the data folder); a description that
// names a font the machine lacks gets that face under the name it gave.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Makes each name that is not an installed family stand for the shipped
// face, which is registered with the font database the first time it is
// needed.
void RegisterSpecialFonts(const QStringList& fontNames);
// The font of that name at the given point size, registered first.
QFont SpecialFont(const QString& fontName, int pointSize);
// The family of the shipped face, registered first; empty when its file
// could not be loaded.
QString ShippedSpecialFontFamily();
