/*
 * Builds the description-box items for one register from its information record and its write
 * rules.
 */
#include "RegisterDetails.h"

#include "Registers.h"
#include "Statements.h"
#include "Translation.h"

namespace ConfigurationPage {

QList<DetailItem> RegisterDetails(const QString& uniqueIdentifier) {
    const Ptr<Register> reg = FindRegister(uniqueIdentifier);
    const RegisterInformation* information = reg->information();
    // Every text field reads as empty when the register has no information record.
    const auto field = [information](QString RegisterInformation::*member) {
        return information ? information->*member : QString();
    };
    using Style = DetailItem::Style;
    QList<DetailItem> items{
        {Style::Mnemonic, {}, field(&RegisterInformation::Mnemonic)},
        {Style::Identifier, {}, field(&RegisterInformation::UniqueIdentifier)},
        {Style::Labelled, GetText(40), TranslateKnownText(field(&RegisterInformation::ExpandedName))},
        {Style::Labelled, GetText(16), TranslateKnownText(field(&RegisterInformation::Description))},
    };
    const bool writable = IsWritable(uniqueIdentifier);
    items.append({Style::Labelled, GetText(17), GetText(writable ? 20 : 18)});
    // Limits are listed only for writable registers, as the text of the range's lower and upper
    // limit statements.
    if (writable) {
        const Range& range = reg->Constraints.Range;
        items.append({Style::Labelled, GetText(22), statementText(range.LowerLimit)});
        items.append({Style::Labelled, GetText(23), statementText(range.UpperLimit)});
    }
    return items;
}

} // namespace ConfigurationPage
