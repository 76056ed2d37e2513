/*
 * Splits UTF-8 text by classing each code point and deciding, pair by pair, whether a boundary
 * lies between neighbours. decode() reads a code point and its byte length, kindOf() turns it into
 * a Kind, and graphemeEnd() walks on from a start until a pair does not join. Two rules need more
 * than the pair, so the walk also remembers whether it is inside an emoji sequence and how many
 * regional indicators it has just passed. graphemes() repeats the walk from each end to the next.
 */
#include "platform/ui/Graphemes.h"

#include <cstdint>

namespace hv {
namespace {

// The join rules in graphemeEnd() see only these classes, so a new class needs both a test in
// kindOf() and a rule there.
enum class Kind : uint8_t {
    Other,
    CR,
    LF,
    Control,
    Extend,
    ZWJ,
    SpacingMark,
    RegionalIndicator,
    L,
    V,
    T,
    LV,
    LVT,
    Pictographic
};

struct Range {
    char32_t first;
    char32_t last;
};

// Marks that combine with the character before them (the scripts the game's texts use, general
// combining blocks, variation selectors, emoji skin tones and tags).
constexpr Range kExtend[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC},   {0x06DF, 0x06E4},   {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0902},
    {0x093A, 0x093A},   {0x093C, 0x093C},   {0x0941, 0x0948}, {0x094D, 0x094D}, {0x0951, 0x0957},
    {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E}, {0x0EB1, 0x0EB1}, {0x0EB4, 0x0EBC},
    {0x0EC8, 0x0ECD},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF}, {0x200C, 0x200C}, {0x20D0, 0x20FF},
    {0x302A, 0x302F},   {0x3099, 0x309A},   {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF},
    {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};
// These join the character before them just as kExtend does, but they end a pictographic run, so a
// joiner after one no longer links two emoji.
constexpr Range kSpacingMark[] = {
    {0x0903, 0x0903}, {0x093B, 0x093B}, {0x093E, 0x0940}, {0x0949, 0x094C},
    {0x094E, 0x094F}, {0x0E33, 0x0E33}, {0x0EB3, 0x0EB3},
};
// The gaps at 0x1F1E6..0x1F1FF and 0x1F3FB..0x1F3FF are the regional indicators and the skin
// tones, which kindOf() classes before it looks here.
constexpr Range kPictographic[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C}, {0x2049, 0x2049},   {0x2122, 0x2122},
    {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA}, {0x231A, 0x231B},   {0x2328, 0x2328},
    {0x23CF, 0x23CF},   {0x23E9, 0x23F3},   {0x23F8, 0x23FA}, {0x24C2, 0x24C2},   {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FE}, {0x2600, 0x27BF},   {0x2934, 0x2935},
    {0x2B05, 0x2B07},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50}, {0x2B55, 0x2B55},   {0x3030, 0x3030},
    {0x303D, 0x303D},   {0x3297, 0x3297},   {0x3299, 0x3299}, {0x1F000, 0x1F1E5}, {0x1F200, 0x1F3FA},
    {0x1F400, 0x1FAFF}, {0x1FC00, 0x1FFFD},
};

// Both ends of a range are inclusive, so a single character has first equal to last.
template <size_t N>
bool in(const Range (&ranges)[N], char32_t c) {
    for (const Range& r : ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

// The order of the tests matters: CR and LF also lie below 0x20 and would otherwise be taken as
// Control, which would lose the CR LF pair.
Kind kindOf(char32_t c) {
    if (c == 0x0D) return Kind::CR;
    if (c == 0x0A) return Kind::LF;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return Kind::Control;
    if (c == 0x200D) return Kind::ZWJ;
    if (c >= 0x1F1E6 && c <= 0x1F1FF) return Kind::RegionalIndicator;
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0xA960 && c <= 0xA97C)) return Kind::L;
    if ((c >= 0x1160 && c <= 0x11A7) || (c >= 0xD7B0 && c <= 0xD7C6)) return Kind::V;
    if ((c >= 0x11A8 && c <= 0x11FF) || (c >= 0xD7CB && c <= 0xD7FB)) return Kind::T;
    // Precomposed Hangul syllables come in blocks of 28, the first of each having no final
    // consonant: 0xAC00 and 0xAC1C give LV, 0xAC01 gives LVT.
    if (c >= 0xAC00 && c <= 0xD7A3) return (c - 0xAC00) % 28 == 0 ? Kind::LV : Kind::LVT;
    if (in(kExtend, c)) return Kind::Extend;
    if (in(kSpacingMark, c)) return Kind::SpacingMark;
    if (in(kPictographic, c)) return Kind::Pictographic;
    return Kind::Other;
}

// Decodes the code point at `pos`; a malformed sequence is one byte read as U+FFFD.
char32_t decode(std::string_view s, size_t pos, size_t& length) {
    // The caller must ensure that `pos` is inside the text.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    // The lead byte's high bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
    // continuation byte matches no pattern and gets 0.
    size_t n = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    // Set before the checks, so every failing return steps over one byte and decoding can pick up
    // again at the next lead byte.
    length = 1;
    if (n == 0 || pos + n > s.size()) return 0xFFFD;
    if (n == 1) return b0;
    // The mask keeps the lead byte's payload bits. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) |
    // 0x29 is 0xE9.
    char32_t c = b0 & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (b & 0x3F);
    }
    // Indexed by sequence length, this rejects overlong forms: C0 AF would decode to 0x2F, which
    // is below 0x80. Surrogates and values past 0x10FFFF are refused as well.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    length = n;
    return c;
}

bool isBreakKind(Kind k) {
    return k == Kind::CR || k == Kind::LF || k == Kind::Control;
}

}  // namespace

// `begin` should itself be a boundary, because regional indicators are counted from there. For a
// `begin` inside the text the result is greater than `begin`, which is what makes the loop in
// graphemes() end.
size_t graphemeEnd(std::string_view text, size_t begin) {
    if (begin >= text.size()) return text.size();
    size_t len = 0;
    Kind prev = kindOf(decode(text, begin, len));
    size_t pos = begin + len;
    // A pictographic character followed by marks and a joiner joins the next pictograph.
    bool pictographicThenJoiner = false;
    bool pictographicRun = prev == Kind::Pictographic;
    int32_t regionalCount = prev == Kind::RegionalIndicator ? 1 : 0;
    while (pos < text.size()) {
        const Kind next = kindOf(decode(text, pos, len));
        bool join = false;
        // Tested before the break kinds, since CR and LF are both break kinds and would be split.
        if (prev == Kind::CR && next == Kind::LF)
            join = true;
        else if (isBreakKind(prev) || isBreakKind(next))
            join = false;
        else if (prev == Kind::L &&
                 (next == Kind::L || next == Kind::V || next == Kind::LV || next == Kind::LVT))
            join = true;
        else if ((prev == Kind::LV || prev == Kind::V) && (next == Kind::V || next == Kind::T))
            join = true;
        else if ((prev == Kind::LVT || prev == Kind::T) && next == Kind::T)
            join = true;
        else if (next == Kind::Extend || next == Kind::ZWJ || next == Kind::SpacingMark)
            join = true;
        else if (pictographicThenJoiner && next == Kind::Pictographic)
            join = true;
        else if (prev == Kind::RegionalIndicator && next == Kind::RegionalIndicator && regionalCount % 2 == 1)
            join = true;
        if (!join) break;
        // True only right after a joiner that closes a pictographic run, so a joiner after a
        // letter does not pull in the emoji that follows.
        if (next == Kind::ZWJ)
            pictographicThenJoiner = pictographicRun;
        else
            pictographicThenJoiner = false;
        // Marks and joiners keep the run alive: 0x2764 0xFE0F 0x200D 0x1F525 stays one character.
        if (next == Kind::Pictographic)
            pictographicRun = true;
        else if (next != Kind::Extend && next != Kind::ZWJ)
            pictographicRun = false;
        // Indicators pair up from the start: of four in a row, the second joins at count 1 and the
        // third meets count 2 and breaks, giving two flags.
        regionalCount = next == Kind::RegionalIndicator ? regionalCount + 1 : 0;
        prev = next;
        pos += len;
    }
    return pos;
}

// The views point into the storage behind `text`, which must outlive them. They follow one another
// without gaps, and empty text gives an empty vector.
std::vector<std::string_view> graphemes(std::string_view text) {
    std::vector<std::string_view> out;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = graphemeEnd(text, pos);
        out.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

}  // namespace hv
