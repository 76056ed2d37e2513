/*
 * Checks the text rules that need no font: the script of a character, where a line may break, the
 * removal of rich text tags and the UTF-8 conversion. Each is a free function called directly,
 * mostly over a table of cases, so no shaper is opened.
 */
#include <gtest/gtest.h>

#include "client/TextShaper.h"

namespace hv::client {
namespace {

// Hiragana and katakana share one script, while spaces, digits and full stops have none of their
// own and give an empty name.
TEST(TextRules, ScriptsOfCharacters) {
    struct Case {
        char32_t c;
        std::string_view script;
    } cases[] = {
        {U'A', "Latn"}, {U'é', "Latn"},  {U'ạ', "Latn"},  {U'Ж', "Cyrl"},  {U'ب', "Arab"},
        {U'ก', "Thai"}, {U'한', "Hang"}, {U'カ', "Kana"}, {U'あ', "Kana"}, {U'公', "Hani"},
        {U' ', ""},     {U'7', ""},      {U'.', ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scriptOf(c.c), c.script) << static_cast<uint32_t>(c.c);
}

TEST(TextRules, LinesBreakBetweenWordsOnlyWhereTheScriptHasWords) {
    struct Case {
        char32_t prev, next;
        bool may;
    } cases[] = {
        {U'a', U'b', false},                                                   // inside an English word
        {U'a', U' ', true},       {U' ', U'b', true},  {U'공', U'주', false},  // Korean words are spaced
        {U'公', U'主', true},                                                  // Chinese has no spaces
        {U'プ', U'リ', true},     {U'ก', U'ข', false},  // the dictionary finds Thai words, not this rule
        {U'ก', U'A', true},       {U'A', U'ก', true},   // a Thai word beside an English one
        {U'จ', U'\u0E49', false},                       // a Thai tone mark stays on its consonant
        {U'攻', U'。', false},                          // closing punctuation stays with its word
        {U'e', U'\u0301', false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mayBreakBetween(c.prev, c.next), c.may)
            << static_cast<uint32_t>(c.prev) << " " << static_cast<uint32_t>(c.next);
}

// Six hex digits leave alpha at 1; eight give it too, so 80 is 128 / 255, about 0.5. A colour tag
// with bad digits is still removed but sets no colour, while a lone < stays as text.
TEST(TextRules, RichTextTagsAreStrippedAndTheFirstColourKept) {
    struct Case {
        const char* in;
        const char* out;
        bool hasColor;
        Color color;
    } cases[] = {
        {"plain", "plain", false, {}},
        {"<color=#ff0000>공주가 위험합니다!!!</color>", "공주가 위험합니다!!!", true, {1, 0, 0, 1}},
        {"<b>bold</b> and <color=#00ff0080>half</color>", "bold and half", true, {0, 1, 0, 128 / 255.0f}},
        {"a < b > c", "a < b > c", false, {}},
        {"<color=#zz0000>x</color>", "x", false, {}},
        {"<unclosed", "<unclosed", false, {}},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a colour found in one cannot pass for a result of the next.
        bool has = false;
        Color col;
        EXPECT_EQ(stripRichText(c.in, has, col), c.out) << c.in;
        EXPECT_EQ(has, c.hasColor) << c.in;
        if (has) {
            EXPECT_FLOAT_EQ(col.r, c.color.r);
            EXPECT_FLOAT_EQ(col.g, c.color.g);
            EXPECT_FLOAT_EQ(col.a, c.color.a);
        }
    }
}

TEST(TextRules, Utf8RoundTripsAndBadBytesBecomeReplacementCharacters) {
    // Holds characters of one, two, three and four bytes.
    const std::string s = "Công 공주 الأميرة เจ้าหญิง 😀";
    EXPECT_EQ(encodeUtf8(decodeUtf8(s)), s);
    // FF occurs nowhere in UTF-8 and C3 lacks its second byte; each becomes one replacement
    // character, hence three in all.
    const std::u32string bad = decodeUtf8(std::string("a\xff\xc3", 3));
    ASSERT_EQ(bad.size(), 3u);
    EXPECT_EQ(bad[0], U'a');
    EXPECT_EQ(bad[1], U'\uFFFD');
    EXPECT_EQ(bad[2], U'\uFFFD');
}

}  // namespace
}  // namespace hv::client
