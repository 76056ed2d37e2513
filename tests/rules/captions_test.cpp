#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/Captions.h"
#include "rules/HeroRoster.h"
#include "rules/Languages.h"

namespace game {
namespace {

TEST(Captions, EveryCaptionIsWrittenInEveryLanguageAndNamedOnce) {
    std::set<std::string_view> terms;
    for (const captions::Caption& c : captions::all()) {
        EXPECT_TRUE(terms.insert(c.term()).second) << "two captions are named " << c.term();
        for (size_t i = 0; i < language::kAll.size(); ++i) {
            EXPECT_FALSE(c.texts[i].empty()) << c.term() << " has no " << language::kAll[i] << " text";
            EXPECT_EQ(captions::text(c.term(), language::kAll[i]), c.texts[i]);
        }
        EXPECT_FALSE(captions::find(c.term()) == nullptr);
    }
}

TEST(Captions, ChoosesByLanguageName) {
    struct Case {
        const char* term;
        const char* language;
        const char* shown;
    };
    const Case cases[] = {
        {"Victory", "English", "Victory"},
        {"Victory", "Korean", "승리"},
        {"Victory", "Arabic", "النصر"},
        {"Victory", "Thai", "ชัยชนะ"},
        // A language the panel does not offer, or a variant of one, reads English.
        {"Victory", "German", "Victory"},
        {"Victory", "ChineseSimplified", "Victory"},
        {"Game Over", "Japanese", "ゲームオーバー"},
        // The texts the rules give for English stand as they are.
        {"Exp.", "English", "Exp."},
        {"Player: ", "English", "Player: "},
        {"Headquater Repair", "English", "Headquater Repair"},
        // Hero ids read as the hero's display name in that language.
        {"ZhoWoon", "Korean", "조운"},
        {"SonShangHyang", "Japanese", "孫尙香"},
        {"ZhoWoon", "French", "ZhoWoon"},
        // Anything else is shown as it stands.
        {"no such caption", "Korean", "no such caption"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(captions::text(c.term, c.language), c.shown) << c.term << " in " << c.language;
}

// The screens' scene files name their captions by term: each term must be in the table (or be a
// hero id), and every fixed caption of the lobby and the battle screens must follow the language.
struct SceneTexts {
    std::vector<std::string> unknownTerms;
    std::vector<std::string> fixedCaptions;
};

bool hasLetters(const std::string& s) {
    for (char ch : s)
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return true;
    return false;
}

void walk(const nlohmann::json& o, const std::string& path, const std::string& itemName, SceneTexts& out) {
    std::string ownItem;
    std::string text;
    bool localized = false;
    for (const auto& c : o.value("components", nlohmann::json::array())) {
        const auto fields = c.value("fields", nlohmann::json::object());
        const std::string type = c.value("type", "");
        if (type == "LocalizedText") {
            localized = true;
            // A text's term, or a drop-down's options.
            std::vector<std::string> terms = fields.value("options", std::vector<std::string>{});
            if (fields.contains("term") || terms.empty()) terms.push_back(fields.value("term", ""));
            for (const std::string& term : terms)
                if (!captions::find(term) && !HeroRoster::find(term))
                    out.unknownTerms.push_back(path + ": " + term);
        }
        if (type == "Text") text = fields.value("text", "");
        if (type == "Iteminfo")
            ownItem = fields.value("itemData", nlohmann::json::object()).value("name", "");
    }
    // Symbols (the attack buttons' letters, the pause sign, the close buttons' cross), a name, the
    // lobby items' names on their buttons, prices and the texts the screens write over at their start
    // are not captions.
    static const std::set<std::string> kNotCaptions = {
        "A", "B", "C", "II", "?", "X", "1 vs 1", "Facebook", "999th", "Exp.0/200", "Wanted: 500"};
    const bool price =
        !text.empty() && text[0] >= '0' && text[0] <= '9' && (text.ends_with(" G") || text.ends_with(" GEM"));
    if (!localized && hasLetters(text) && !kNotCaptions.contains(text) && text != itemName && !price)
        out.fixedCaptions.push_back(path + ": " + text);
    for (const auto& child : o.value("children", nlohmann::json::array()))
        walk(child, path + "/" + child.value("name", ""), ownItem.empty() ? itemName : ownItem, out);
}

SceneTexts textsOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    const nlohmann::json scene = nlohmann::json::parse(in);
    SceneTexts out;
    for (const auto& o : scene.at("objects"))
        walk(o, o.value("name", ""), "", out);
    return out;
}

TEST(Captions, ScreensFollowTheLanguage) {
    const auto scenes = std::filesystem::path(HALVICOR_SOURCE_DIR) / "assets/scenes";
    int screens = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scenes)) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const SceneTexts texts = textsOf(entry.path());
        EXPECT_TRUE(texts.unknownTerms.empty())
            << "not in the table of captions: " << texts.unknownTerms.front();
        EXPECT_TRUE(texts.fixedCaptions.empty()) << "English only: " << texts.fixedCaptions.front();
        ++screens;
    }
    EXPECT_EQ(screens, 13) << "the lobby and the twelve battlefields";
}

}  // namespace
}  // namespace game
