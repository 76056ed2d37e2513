// Splitting text into user-perceived characters, as the typed texts step through them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Graphemes.h"

namespace hv {
namespace {

// Each row gives a text as UTF-8 bytes and the pieces it must fall into, in order; put together,
// the pieces give the text back. In the row with two flags, four code points of four bytes each
// pair up from the left, so 16 bytes become two pieces of 8.
TEST(Graphemes, SplitsIntoUserPerceivedCharacters) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> expected;
    };
    // A hex escape in a C++ literal takes in every hex digit that follows it. That is why a plain
    // character after an escape is one like x, ! or a full stop here; a letter from a to f or a
    // digit would become part of the byte.
    const Case cases[] = {
        {"ASCII", "ab", {"a", "b"}},
        {"empty", "", {}},
        {"CR LF is one", "a\r\nb", {"a", "\r\n", "b"}},
        {"LF CR is two", "\n\r", {"\n", "\r"}},
        {"combining acute", "e\xCC\x81x", {"e\xCC\x81", "x"}},
        {"two marks on one letter (Vietnamese)", "a\xCC\x82\xCC\x81", {"a\xCC\x82\xCC\x81"}},
        {"Thai vowel above and tone mark",
         "\xE0\xB8\x81\xE0\xB8\xB5\xE0\xB9\x88\xE0\xB8\x81",
         {"\xE0\xB8\x81\xE0\xB8\xB5\xE0\xB9\x88", "\xE0\xB8\x81"}},
        {"Thai sara am joins its consonant",
         "\xE0\xB8\x99\xE0\xB9\x89\xE0\xB8\xB3",
         {"\xE0\xB8\x99\xE0\xB9\x89\xE0\xB8\xB3"}},
        {"Hangul syllables", "안녕", {"안", "녕"}},
        {"Hangul jamo L V T make one syllable",
         "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB\xE1\x84\x80",
         {"\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", "\xE1\x84\x80"}},
        {"a character beyond the basic plane", "\xF0\x9F\x98\x80!", {"\xF0\x9F\x98\x80", "!"}},
        {"emoji with skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"}},
        {"family joined by ZWJ",
         "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7x",
         {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", "x"}},
        {"ZWJ after a letter does not join the next emoji",
         "a\xE2\x80\x8D\xF0\x9F\x98\x80",
         {"a\xE2\x80\x8D", "\xF0\x9F\x98\x80"}},
        {"two flags",
         "\xF0\x9F\x87\xB0\xF0\x9F\x87\xB7\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5",
         {"\xF0\x9F\x87\xB0\xF0\x9F\x87\xB7", "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5"}},
        {"heart with variation selector", "\xE2\x9D\xA4\xEF\xB8\x8F.", {"\xE2\x9D\xA4\xEF\xB8\x8F", "."}},
        {"Arabic letter with harakat",
         "\xD8\xA8\xD9\x8E\xD9\x91\xD8\xA7",
         {"\xD8\xA8\xD9\x8E\xD9\x91", "\xD8\xA7"}},
        {"bad bytes are one each", "a\xFF\xC3", {"a", "\xFF", "\xC3"}},
        {"a mark after a line break starts a character", "\n\xCC\x81", {"\n", "\xCC\x81"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // The pieces are copied into strings so that the whole list compares with the expected one
        // in a single check. For the empty text the loop body does not run, and the empty list is
        // the right answer.
        for (std::string_view g : graphemes(c.text))
            got.emplace_back(g);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// Offsets are in bytes, and one at or past the end gives the length of the text: both 3 and 10
// give 3 for "abc". In the last check the lead byte announces four bytes but three are there, so
// it ends alone at 1.
TEST(Graphemes, EndStaysInsideTheText) {
    EXPECT_EQ(graphemeEnd("abc", 3), 3u);
    EXPECT_EQ(graphemeEnd("abc", 10), 3u);
    EXPECT_EQ(graphemeEnd("\xF0\x9F\x98", 0), 1u) << "a cut-off sequence is not read past the end";
}

}  // namespace
}  // namespace hv
