// Translations: Vantrel shows a description text in the current language
// when it finds the text among the texts of the language files (languages 0
// to 3, exact match), and as written otherwise. The texts it shows this way
// are the model's names, the register names and descriptions, confirmation
// messages, enumeration texts, and the names of categories and screens.
#include "LintChecks.h"
#include "LintSupport.h"

#include "Translation.h"

#include <QFileInfo>
#include <QHash>

#include <map>
#include <set>

namespace {

// Language tables ordered by language number in a std::map, so lookups walk the languages in
// ascending order.
class LanguageTexts {
public:
    // Holds pointers into `sources`, which must stay alive and unchanged while this object is
    // used.
    explicit LanguageTexts(const std::vector<LanguageSource>& sources) {
        for (const LanguageSource& source : sources)
            tables_[source.content.Language] = &source; // a later file of a language wins
    }

    bool empty() const { return tables_.empty(); }

    // As the program finds a description text: the lowest identifier within
    // a language, the last of languages 0 to 3 holding it; 0 when none does.
    int identifierOf(const QString& text) const {
        // Positions are 0-based, and the +1 keeps 0 free for "not found". indexOf gives the first
        // match within a language, and a later language overwrites the result. Example: a text at
        // position 4 in language 0 and 2 in language 2 yields 5, then 3, so 3 is returned.
        int identifier = 0;
        for (const auto& [language, source] : tables_) {
            if (language > 3)
                continue;
            const qsizetype position = source->content.Texts.indexOf(text);
            if (position >= 0)
                identifier = static_cast<int>(position) + 1;
        }
        return identifier;
    }

    // The languages whose file has no text (or an empty one) at the identifier.
    QStringList lacking(int identifier) const {
        QStringList files;
        for (const auto& [language, source] : tables_) {
            const QStringList& texts = source->content.Texts;
            // Expects identifier >= 1. Unlike identifierOf, this walks every loaded language,
            // including those above 3. Example: identifier 5 against a file with 3 texts counts as
            // lacking.
            if (identifier > texts.size() || texts[identifier - 1].isEmpty())
                files << QStringLiteral("language %1 (%2)")
                             .arg(language)
                             .arg(QFileInfo(source->file).fileName());
        }
        return files;
    }

private:
    std::map<int, const LanguageSource*> tables_;
};

// Checks one text in two stages: a text found in no language file gets one warning, and a found
// text is checked in every language file at its identifier. Empty texts are ignored.
struct TextCheck {
    const LanguageTexts& languages;
    Findings& findings;

    void operator()(const QString& file, int line, const QString& what, const QString& text) const {
        if (text.isEmpty())
            return;
        const int identifier = languages.identifierOf(text);
        if (identifier == 0) {
            addWarning(findings, file, line, QStringLiteral("missing-language-text"),
                       QStringLiteral("%1 %2 is in no language file; Vantrel shows it untranslated")
                           .arg(what, quoted(text)));
            return;
        }
        const QStringList lacking = languages.lacking(identifier);
        if (!lacking.isEmpty())
            addWarning(findings, file, line, QStringLiteral("missing-translation"),
                       QStringLiteral("%1 %2 is language text %3, which %4 lacks")
                           .arg(what, quoted(text))
                           .arg(identifier)
                           .arg(lacking.join(QStringLiteral(", "))));
    }
};

// Checks the commercial name and description, each register's name and description, confirmation
// messages and enumeration texts. Shared confirmation and enumeration objects are checked once,
// through the address set `seen`.
void checkDevice(const DeviceFile& file, const TextCheck& check) {
    const XmlSource& source = *file.source;
    const About& about = file.device.About;
    check(file.file, file.lineOf("ComercialName"), QStringLiteral("the commercial name"),
          about.ComercialName);
    check(file.file, source.lineOf(source.resolvePath(QStringLiteral("Device/About/Description"))),
          QStringLiteral("the description"), about.Description);

    std::set<const void*> seen;
    const PtrList<Register>& registers = file.device.Registers.Registers;
    for (qsizetype i = 0; i < registers.size(); ++i) {
        const Register& reg = *registers[i];
        const QString own = uniqueIdentifierOf(reg);
        if (const RegisterInformation* information = reg.information()) {
            check(file.file, file.registerLine(i, "ExpandedName"), QStringLiteral("the name of ") + own,
                  information->ExpandedName);
            check(file.file, file.registerLine(i, "Description"), QStringLiteral("the description of ") + own,
                  information->Description);
        }
        const auto* confirmation =
            dynamic_cast<const RequestUserConfirmation*>(reg.SpecialDependency.BeforeWriteRules.get());
        if (confirmation && seen.insert(confirmation).second)
            check(file.file, file.registerLine(i, "Message"),
                  QStringLiteral("the confirmation message of ") + own, confirmation->Message);
        const auto* enumeration =
            dynamic_cast<const Enumeration*>(reg.VisualFormatting.ComplexRepresentation.get());
        if (enumeration && seen.insert(enumeration).second) {
            // Enumeration entries are matched to XML children by position under the register's
            // first Enumeration element. When an entry has no Representation, the Enumeration line
            // is used.
            const pugi::xml_node list = firstDescendant(file.registerNode(i), "Enumeration");
            for (qsizetype k = 0; k < enumeration->Associations.size(); ++k) {
                const pugi::xml_node entry = childNodeAt(list, static_cast<int>(k));
                const pugi::xml_node text = firstDescendant(entry, "Representation");
                check(file.file, text ? source.lineOf(text) : file.registerLine(i, "Enumeration"),
                      QStringLiteral("the enumeration text of ") + own,
                      enumeration->Associations[k]->Representation);
            }
        }
    }
}

// Checks the category and screen names. Their XML nodes are found by position under Categories and
// Screens.
void checkInterface(const InterfaceFile& file, const TextCheck& check) {
    const XmlSource& source = *file.source;
    const pugi::xml_node categoriesNode = source.root().child("Categories");
    const PtrList<Category>& categories = file.structure.Categories;
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const pugi::xml_node categoryNode = childNodeAt(categoriesNode, static_cast<int>(i));
        const CategoryInformation& category = categories[i]->CategoryInformation;
        check(file.file, source.lineOf(categoryNode.child("CategoryInformation").child("ExpandedName")),
              QStringLiteral("the name of category ") + category.UniqueIdentifier, category.ExpandedName);
        const pugi::xml_node screensNode = categoryNode.child("Screens");
        for (qsizetype j = 0; j < categories[i]->Screens.size(); ++j) {
            const ScreenInformation& screen = categories[i]->Screens[j]->ScreenInformation;
            check(file.file,
                  source.lineOf(childNodeAt(screensNode, static_cast<int>(j))
                                    .child("ScreenInformation")
                                    .child("ExpandedName")),
                  QStringLiteral("the name of screen ") + screen.UniqueIdentifier, screen.ExpandedName);
        }
    }
}

} // namespace

void checkTranslations(const LintInput& input, Findings& findings) {
    const LanguageTexts languages(input.languages);
    // With no language file loaded, no text is checked at all.
    if (languages.empty())
        return; // nothing to compare with
    const TextCheck check{languages, findings};
    forEachCheckedDevice(input, [&](const DeviceFile& file) { checkDevice(file, check); });
    forEachCheckedInterface(input, [&](const InterfaceFile& file) { checkInterface(file, check); });
}
