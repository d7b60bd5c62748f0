// Checks the language files that the build generates from the text table:
// the positions of the entries are the text identifiers, so both files must
// hold the same number of non-empty text entries, and the captions the
// program's windows were designed with must sit at their identifiers.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

struct LanguageFile {
    std::string name;
    int language;
};

const LanguageFile kPortuguese{"portugues.ksl", 0};
const LanguageFile kEnglish{"english.ksl", 1};

// Highest identifier the program asks for.
constexpr std::size_t kHighestUsedIdentifier = 1217;

std::string pathOf(const LanguageFile& file) {
    return std::string(VANTREL_OUTPUT_DIR) + "/strings/" + file.name;
}

// Entry texts in document order; entry n (1-based) is text identifier n.
// Fails the test when a child of the document element is not a text element,
// because such a child would not be counted and would shift the identifiers.
std::vector<std::string> loadEntries(const LanguageFile& file, pugi::xml_document& document) {
    const pugi::xml_parse_result parsed = document.load_file(pathOf(file).c_str());
    EXPECT_TRUE(parsed) << pathOf(file) << ": " << parsed.description();
    std::vector<std::string> entries;
    for (pugi::xml_node child : document.document_element().children()) {
        const bool textElement = child.type() == pugi::node_element && child.first_child() &&
                                 child.first_child() == child.last_child() &&
                                 child.first_child().type() == pugi::node_pcdata;
        EXPECT_TRUE(textElement) << file.name << ": entry " << entries.size() + 1 << " is not a text element";
        entries.emplace_back(child.child_value());
    }
    return entries;
}

std::set<std::string> placeholdersOf(const std::string& text) {
    static const std::regex placeholder(R"(\[[A-Z]+\])");
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it)
        found.insert(it->str());
    return found;
}

class LanguageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        portuguese = loadEntries(kPortuguese, portugueseDocument);
        english = loadEntries(kEnglish, englishDocument);
    }

    pugi::xml_document portugueseDocument;
    pugi::xml_document englishDocument;
    std::vector<std::string> portuguese;
    std::vector<std::string> english;
};

TEST_F(LanguageFiles, DeclareTheirLanguageUnderTheStringsRoot) {
    for (const auto& [document, file] :
         {std::pair{&portugueseDocument, kPortuguese}, std::pair{&englishDocument, kEnglish}}) {
        const pugi::xml_node root = document->document_element();
        EXPECT_STREQ(root.name(), "Strings") << file.name;
        EXPECT_EQ(std::string(root.attribute("language").value()), std::to_string(file.language))
            << file.name;
    }
}

TEST_F(LanguageFiles, HoldTheSameNonEmptyEntriesForEveryUsedIdentifier) {
    EXPECT_EQ(portuguese.size(), english.size());
    EXPECT_GE(portuguese.size(), kHighestUsedIdentifier);
    for (std::size_t i = 0; i < portuguese.size(); ++i)
        EXPECT_FALSE(portuguese[i].empty()) << "Portuguese identifier " << i + 1;
    for (std::size_t i = 0; i < english.size(); ++i)
        EXPECT_FALSE(english[i].empty()) << "English identifier " << i + 1;
}

// A message whose translation lost "[PARAM]" or "[VALUE]" would show the
// placeholder's value in one language only.
TEST_F(LanguageFiles, KeepTheSamePlaceholdersInBothLanguages) {
    ASSERT_EQ(portuguese.size(), english.size());
    for (std::size_t i = 0; i < portuguese.size(); ++i)
        EXPECT_EQ(placeholdersOf(portuguese[i]), placeholdersOf(english[i])) << "identifier " << i + 1;
    ASSERT_GE(portuguese.size(), 71u);
    EXPECT_EQ(placeholdersOf(portuguese[70 - 1]), (std::set<std::string>{"[PARAM]", "[VALUE]"}));
    EXPECT_EQ(placeholdersOf(portuguese[71 - 1]), (std::set<std::string>{"[PARAM]"}));
}

TEST_F(LanguageFiles, PortugueseCaptionsSitAtTheirIdentifiers) {
    struct Caption {
        std::size_t identifier;
        std::string text;
    };
    const std::vector<Caption> captions{
        {1, "Iniciar"},                                   // tool bar
        {4, "Reconhecer"},                                // tool bar
        {9, "Parâmetros da tela"},                        // configuration page
        {25, "Parâmetros da porta serial"},               // communication dialog
        {30, "Par"},                                      // communication dialog, parity
        {48, "Clique para reconhecer"},                   // recognition page
        {49, "Realizar novamente a procura"},             // recognition page
        {56, "Perguntar de deseja salvar as alterações"}, // options dialog, spelled as designed
        {1181, " Conexão  "},                             // communication dialog, spaces kept
        {1184, "Informações do Dispositivo"},             // firmware window
        {1186, "Nome:  "},                                // firmware window
        {1189, "Aplicar Firmware"},                       // firmware window
    };
    for (const Caption& caption : captions) {
        ASSERT_LE(caption.identifier, portuguese.size());
        EXPECT_EQ(portuguese[caption.identifier - 1], caption.text) << "identifier " << caption.identifier;
    }
}

} // namespace
