/*
 * Builds the printable text of IF and SWITCH statements, each branch on its own line, with missing
 * branches printing empty through statementText.
 */
#include "DeviceModel.h"

QString IfConditional::text() const {
    return QStringLiteral("\n IF ") + Condition.text() + QStringLiteral("\n\t THEN ") + statementText(Then) +
           QStringLiteral("\n\t ELSE ") + statementText(Else);
}

QString SwitchConditional::text() const {
    QString result = QStringLiteral("\n SWITCH ") + Selector.text();
    for (const Ptr<Case>& entry : Cases)
        result += QStringLiteral("\n\t CASE ") + entry->Value + QStringLiteral(" : ") + statementText(entry->Statement);
    return result + QStringLiteral("\n\t DEFAULT: ") + statementText(DefaultCase);
}
