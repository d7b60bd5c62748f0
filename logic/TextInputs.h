// Which register values a register's shown text is computed from: the
// registers its value formula and its decimal exponent name, and the
// components of a virtual register. A text computed while one of them is
// unknown would be built from the unknown marker (2^63 - 1) and mean
// nothing; headless callers show such a text as unknown.
#pragma once

#include <QString>
#include <QStringList>

// The registers, each once in the order found: the names in the
// TransformationFormulae and the decimal Exponent as the expressions bind
// them (whole names, letter case ignored, the last register of a name),
// then the components of a virtual register. The register itself is left
// out.
QStringList TextInputs(const QString& uniqueIdentifier);

// The text inputs whose current value is unknown.
QStringList UnknownTextInputs(const QString& uniqueIdentifier);
