// The screens' long texts (the tutorial's narration, the story messages, the missions, the notices
// of the information line) fit the rectangles the scenes give them at the size the scenes ask for,
// in every language they are written in and in a window of any size from the smallest the game
// allows to full HD: a text typed out character by character keeps its size as it grows, and none
// runs over the controls around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ClientTestWorld.h"
#include "battle/ItemText.h"
#include "battle/StoryText.h"
#include "client/TextShaper.h"
#include "client/UiActions.h"
#include "client/UiLayout.h"
#include "feedback/TutorialTexts.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "rules/Captions.h"
#include "rules/DescriptionMessage.h"
#include "rules/Languages.h"
#include "rules/SoldierRules.h"

namespace hv::client {
namespace {

// The languages of the tutorial (by the device's system language) and of the other texts (by the
// current language; any other language reads English).
const std::vector<std::string> kTutorialLanguages = {"English",    "Korean",     "German",  "French",
                                                     "Portuguese", "Russian",    "Chinese", "Japanese",
                                                     "Thai",       "Vietnamese", "Arabic"};
const std::vector<std::string> kTextLanguages = {"Korean", "Japanese", "Chinese", "English"};
// Windows from the smallest the game allows to full HD, and two of other shapes.
const int kWindows[][2] = {{640, 360},  {800, 450},   {1024, 576},  {1280, 720}, {1366, 768},
                           {1600, 900}, {1920, 1080}, {1280, 1024}, {2560, 1080}};

// The special stage's how-to-play text, a caption of the lobby and of the special stage's battle.
constexpr std::string_view kSpecialStageHelp =
    "The enemies grow stronger with your level. Break the boss or the headquarters; every hit and every "
    "fall is worth double experience.";

struct Area {
    std::string scene;  // "Lobby", "battle" or "special" (the special stage)
    std::string path;
    std::vector<std::string> texts;
};

std::vector<std::string> tutorialSteps(int first) {
    std::vector<std::string> out;
    for (const std::string& language : kTutorialLanguages)
        for (int step = first; step <= game::tutorial::kSteps; ++step)
            out.push_back(game::tutorial::stepText(step, language));
    return out;
}

std::vector<std::string> missions(bool titles) {
    std::vector<std::string> out;
    for (const std::string& language : kTextLanguages)
        for (int stage = 1; stage <= 10; ++stage)
            out.push_back(titles ? *game::DescriptionMessage::title(stage, language)
                                 : *game::DescriptionMessage::detail(stage, language));
    return out;
}

std::vector<std::string> story(bool speakers) {
    std::vector<std::string> out;
    for (const auto& line : game::storytext::kStory)
        out.emplace_back(speakers ? line.speaker : line.text);
    return out;
}

// A caption of the scenes in each of the eleven languages of the language panel.
std::vector<std::string> caption(std::string_view term) {
    std::vector<std::string> out;
    for (std::string_view language : game::language::kAll)
        out.emplace_back(game::captions::text(term, language));
    return out;
}

std::vector<std::string> notices() {
    namespace it = game::itemtext;
    std::vector<std::string> out;
    for (const std::string& language : kTextLanguages) {
        for (const it::ItemLine& line : it::kItemLines)
            out.emplace_back(line.banner.in(language));
        for (const it::Localized* text : {&it::kNoHeadquarters, &it::kMercenary, &it::kBuildingFail})
            out.emplace_back(text->in(language));
        out.emplace_back(game::soldiers::headquartersMessage(language));
    }
    for (const std::string& language : kTutorialLanguages) {
        for (float health : {100.0f, 10.0f})
            out.push_back("<color=#ff0000>" + std::string(game::soldiers::princessWarning(language, health)) +
                          "</color>");
        out.emplace_back(game::soldiers::recruitRefusal(language));
    }
    out.emplace_back(game::soldiers::kOutOfGold);
    return out;
}

class TextRoom : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(shaper.open(TextShaper::defaultFonts(), error)) << error;
    }
    TextShaper shaper;
};

TEST_F(TextRoom, LongTextsFitTheirAreasAtTheirOwnSize) {
    const std::vector<Area> areas = {
        {"Lobby", "Canvas/TutorialView/Content", tutorialSteps(1)},
        // The battle's tutorial starts at step 6: the steps before it are passed at once.
        {"battle", "Canvas/TutorialView/Content", tutorialSteps(6)},
        {"battle", "Canvas/MessageText/ChatText", story(false)},
        {"battle", "Canvas/MessageText/CharacterName", story(true)},
        {"battle", "Canvas/Mission/StageTitle", missions(true)},
        {"battle", "Canvas/Mission/StageDetail", missions(false)},
        {"Lobby", "Canvas/StageLock/Title", missions(true)},
        {"Lobby", "Canvas/StageLock/Goal", missions(false)},
        {"battle", "Canvas/InformationText", notices()},
        {"special", "HowToPlay/View/Text", caption(kSpecialStageHelp)},
        {"Lobby", "Canvas/SpecialStagePanel/HowToPlay/Text", caption(kSpecialStageHelp)},
    };
    for (const Area& area : areas) {
        SCOPED_TRACE(area.scene + " " + area.path);
        test::ClientTestWorld t("text-room");
        if (area.scene == "Lobby")
            ASSERT_TRUE(t.world->loadSceneNow("Lobby"));
        else
            ASSERT_TRUE(t.battle(area.scene == "special" ? 100 : 1, "GaunYu"));
        GameObject* o = findPath(*t.world, area.path);
        ASSERT_TRUE(o);
        const auto* rt = o->getComponent<RectTransform>();
        const auto* text = o->getComponent<Text>();
        ASSERT_TRUE(rt && text);
        for (const auto& window : kWindows) {
            const UiLayout layout = UiLayout::fit(window[0], window[1]);
            const ScreenRect r = layout.toScreen(rt->placedRect());
            const int w = static_cast<int>(std::floor(r.w)), h = static_cast<int>(std::floor(r.h));
            const int px =
                static_cast<int>(std::max(1.0f, static_cast<float>(text->fontSize()) * layout.scale));
            for (const std::string& s : area.texts) {
                const TextBitmap b = shaper.render(s, px, w, text->richText());
                EXPECT_TRUE(b.width <= w && b.height <= h)
                    << window[0] << "x" << window[1] << ": " << b.width << "x" << b.height << " in " << w
                    << "x" << h << " at " << px << " px: " << s;
            }
        }
    }
}

// Greedy wrapping never lets a line run past its width: a space that would end a full line is the
// break, not part of the line.
TEST_F(TextRoom, WrappedLinesStayWithinTheirWidth) {
    const char* texts[] = {
        "It is advantageous to collect a lot of diamonds. You get them from cleared scenarios, 1:1 wins and "
        "the event screen.",
        "Il est avantageux de réunir beaucoup de gemmes : vous les obtenez en terminant des scénarios.",
        "보석은 시나리오 클리어, 1:1 승리, 이벤트 화면에서 얻을 수 있습니다.",
        "من المفيد جمع الكثير من الجواهر. تحصل عليها من إنهاء القصص والفوز في معارك",
        "A Korean word 한국어 inside an English line, and then some more words",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        int widestWord = 0;
        std::string word;
        for (const char* c = text;; ++c) {
            if (*c == ' ' || *c == '\0') {
                if (!word.empty()) widestWord = std::max(widestWord, shaper.render(word, 20, 0).width);
                word.clear();
                if (*c == '\0') break;
            } else {
                word += *c;
            }
        }
        for (int width = widestWord; width <= 700; width += 7)
            EXPECT_LE(shaper.render(text, 20, width).width, width) << "width " << width;
    }
}

// Where each line of `lines` starts in `text` (a space dropped at a break counts as a line's
// start), and the end; empty when the lines are not `text` in order.
std::vector<size_t> lineStarts(const std::string& text, const std::vector<std::string>& lines) {
    std::vector<size_t> starts;
    size_t at = 0;
    for (const std::string& line : lines) {
        if (text.compare(at, line.size(), line) != 0 && text.compare(at, 1, " ") == 0) ++at;
        if (text.compare(at, line.size(), line) != 0) return {};
        starts.push_back(at);
        at += line.size();
    }
    if (at != text.size()) return {};
    starts.push_back(at);
    return starts;
}

// Thai is written without spaces between its words: a line breaks between the words the dictionary
// knows, never inside one, at every width from its widest word up; beside English and spaces too.
TEST_F(TextRoom, ThaiLinesBreakOnlyBetweenWords) {
    const std::vector<std::vector<std::string>> sentences = {
        // "The princess is in danger."
        {"เจ้า", "หญิง", "กำลัง", "ตก", "อยู่", "ใน", "อันตราย"},
        // From the tutorial: spaces part its phrases, not its words.
        {"ตอน", "นี้", "เลือก", "ขุนพล", "ที่", "จะ", "เล่น", " ", "ตอน", "แรก", "เลือก", "ได้", "หนึ่ง", "คน", "จาก",
         "เล่า", "ปี่"},
        // A mixed line: English words spaced, and one written straight after Thai.
        {"กด", "ปุ่ม", " ", "Attack", " ", "เพื่อ", "โจมตี", " ", "ซื้อ", "ไอ", "เท็ม", "Potion", "ได้", "ที่", "ร้าน",
         "ค้า", " ", "OK"},
    };
    for (const auto& words : sentences) {
        std::string text;
        std::vector<size_t> boundaries = {0};
        int widestWord = 0;
        for (const std::string& word : words) {
            text += word;
            boundaries.push_back(text.size());
            widestWord = std::max(widestWord, shaper.render(word, 20, 0).width);
        }
        SCOPED_TRACE(text);
        const int full = shaper.render(text, 20, 0).width;
        ASSERT_GT(full, widestWord * 2) << "the sentence wraps at the narrow widths";
        for (int width = widestWord; width <= full; width += 3) {
            const std::vector<std::string> lines = shaper.wrap(text, 20, width);
            const std::vector<size_t> starts = lineStarts(text, lines);
            ASSERT_FALSE(starts.empty()) << "width " << width << ": the lines are the text";
            if (width == widestWord) {
                EXPECT_GT(lines.size(), 2u);
            }
            for (size_t i = 0; i < lines.size(); ++i) {
                EXPECT_LE(shaper.render(lines[i], 20, 0).width, width)
                    << "width " << width << ": " << lines[i];
                EXPECT_TRUE(std::find(boundaries.begin(), boundaries.end(), starts[i + 1]) !=
                            boundaries.end())
                    << "width " << width << ": a word is split after \"" << lines[i] << "\"";
            }
        }
    }
}

// A word wider than the whole line still breaks, between its characters: each line as full as its
// width allows, never parting a mark from its letter or a Thai vowel from the consonant after it.
TEST_F(TextRoom, AWordWiderThanTheLineBreaksBetweenItsCharacters) {
    struct Case {
        std::string text;
        int width;
        std::string firstLine;  // a word before the long one keeps its own line
    } cases[] = {
        {"คอมพิวเตอร์", 40, ""},
        {"อัญมณี", 25, ""},
        {"ยินดีต้อนรับ", 45, ""},  // two words, the second too wide alone
        {"เจ้าหญิง", 25, ""},
        {"Supercalifragilisticexpialidocious", 90, ""},
        {"OK Supercalifragilisticexpialidocious", 120, "OK"},
        {"ขุนพล คอมพิวเตอร์ อันตราย", 60, "ขุนพล"},
    };
    auto isMarkOrTrailing = [](char32_t c) {
        return c == 0x0E31 || (c >= 0x0E33 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " at " + std::to_string(c.width));
        const std::vector<std::string> lines = shaper.wrap(c.text, 20, c.width);
        const std::vector<size_t> starts = lineStarts(c.text, lines);
        ASSERT_FALSE(starts.empty()) << "the lines are the text";
        ASSERT_GT(lines.size(), 1u);
        if (!c.firstLine.empty()) {
            EXPECT_EQ(lines[0], c.firstLine);
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::u32string line = decodeUtf8(lines[i]);
            ASSERT_FALSE(line.empty());
            EXPECT_LE(shaper.render(lines[i], 20, 0).width, c.width) << lines[i];
            EXPECT_FALSE(isMarkOrTrailing(line.front())) << lines[i] << " starts with a mark";
            EXPECT_FALSE(line.back() >= 0x0E40 && line.back() <= 0x0E44)
                << lines[i] << " ends before its consonant";
            // Inside the long word, a line is full: one more character of the next would not fit.
            if (i + 1 == lines.size() || starts[i] + lines[i].size() != starts[i + 1]) continue;
            const std::u32string next = decodeUtf8(lines[i + 1]);
            size_t take = next[0] >= 0x0E40 && next[0] <= 0x0E44 ? 2 : 1;
            while (take < next.size() && isMarkOrTrailing(next[take]))
                ++take;
            EXPECT_GT(shaper.render(lines[i] + encodeUtf8(next.substr(0, take)), 20, 0).width, c.width)
                << lines[i] << " could hold more";
        }
    }
}

}  // namespace
}  // namespace hv::client
