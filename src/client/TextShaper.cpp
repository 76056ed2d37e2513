/*
 * Both public entry points, render and wrap, strip the markup, set the size and hand the text to
 * layout, which decodes it, takes one paragraph at a time, gives each character a bidi level and a
 * font, and fills lines greedily with measured runs. Lines stay in reading order until render
 * reverses them for display, draws each run and merges its alpha into one bitmap. Size, direction
 * and script are state on the shared font handles, so setSize precedes layout and setup precedes
 * each measuring or drawing call. open must have succeeded before non-empty text is laid out,
 * because fontFor falls back to index 0.
 */
#include "client/TextShaper.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fribidi.h>
#include <thai/thwbrk.h>

#include <algorithm>
#include <cstdlib>

namespace hv::client {

namespace {

// Counts the shapers holding the font library started, across all instances: the first one starts
// it and the last one to go shuts it down.
int ttfStarts = 0;

bool inRange(char32_t c, char32_t lo, char32_t hi) {
    return c >= lo && c <= hi;
}

// The combining ranges cover general diacritics, Thai vowels and tone marks above or below, and
// Arabic vowel signs. 0x0E33 is not among them, so clusterBoundary tests for it separately.
bool isMark(char32_t c) {
    return inRange(c, 0x0300, 0x036F) || inRange(c, 0x0E31, 0x0E31) || inRange(c, 0x0E34, 0x0E3A) ||
           inRange(c, 0x0E47, 0x0E4E) || inRange(c, 0x064B, 0x065F) || inRange(c, 0x0670, 0x0670);
}

// Scripts where a line may break beside any character. Hangul is left out because Korean puts
// spaces between words.
bool wordless(char32_t c) {
    const std::string_view s = scriptOf(c);
    return s == "Hani" || s == "Kana";
}

bool isThai(char32_t c) {
    return inRange(c, 0x0E00, 0x0E7F);
}

// Whether `next` starts a new character as the reader sees it: not a mark on `prev`, not the Thai
// vowel that closes a syllable, and not after a Thai vowel written before its consonant.
bool clusterBoundary(char32_t prev, char32_t next) {
    // For example, 0x0E40 followed by 0x0E01 gives false, so the leading vowel is never parted
    // from its consonant.
    return !isMark(next) && next != 0x0E33 && !inRange(prev, 0x0E40, 0x0E44);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Never fails: each byte that cannot start or complete a sequence becomes U+FFFD and decoding
// resumes at the next byte.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The leading bits give the length: 110 is two bytes, 1110 three, 11110 four. A stray
        // continuation byte matches none and gives 0.
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + static_cast<size_t>(n) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte. For C3 A9, n is 2, the mask is 0x1F
        // and leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cb >> 6) != 2) ok = false;
            c = (c << 6) | (cb & 0x3F);
        }
        out.push_back(ok ? c : 0xFFFD);
        // After a broken sequence only the lead byte is consumed, so C3 41 gives U+FFFD and then
        // 'A' instead of swallowing the letter.
        i += ok ? static_cast<size_t>(n) : 1;
    }
    return out;
}

// The inverse of decodeUtf8: the lead byte carries the length and the top bits, each following
// byte six more. 0xE9 becomes 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
std::string encodeUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Unknown tags stay in the text as typed. `color` is written only when a valid colour tag is
// found, so callers must look at `hasColor` first.
std::string stripRichText(std::string_view text, bool& hasColor, Color& color) {
    hasColor = false;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            const size_t close = text.find('>', i);
            // Without a closing '>' the tag is empty, matches nothing known, and the '<' is copied
            // like any other character.
            const std::string_view tag =
                close == std::string_view::npos ? "" : text.substr(i + 1, close - i - 1);
            const bool known = tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "/color" ||
                               tag == "/size" || tag.starts_with("color=") || tag.starts_with("size=");
            if (known) {
                // "color=#" is 7 characters, so 13 means six hex digits and 15 means eight, with
                // alpha. Once a colour has been accepted, later ones are ignored.
                if (!hasColor && tag.starts_with("color=#") && (tag.size() == 13 || tag.size() == 15)) {
                    float ch[4] = {1, 1, 1, 1};
                    bool ok = true;
                    // Each pass reads one channel from two digits; with six digits the fourth pass
                    // does not run and alpha stays 1. "ff8000" gives 1, 128/255 and 0.
                    for (size_t k = 0; k * 2 + 7 < tag.size(); ++k) {
                        const int hi = hexDigit(tag[7 + k * 2]), lo = hexDigit(tag[8 + k * 2]);
                        if (hi < 0 || lo < 0) ok = false;
                        ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
                    }
                    if (ok) {
                        hasColor = true;
                        color = {ch[0], ch[1], ch[2], ch[3]};
                    }
                }
                // Lands on the '>' and the loop's own step moves past it. A known tag is removed
                // even when its colour was malformed.
                i = close;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The results are string literals, so a Run can keep the pointer without owning it. They are
// compared by content, and an empty first character marks a common one.
const char* scriptOf(char32_t c) {
    if (inRange(c, 0x0600, 0x06FF) || inRange(c, 0x0750, 0x077F) || inRange(c, 0xFB50, 0xFDFF) ||
        inRange(c, 0xFE70, 0xFEFF))
        return "Arab";
    if (inRange(c, 0x0E00, 0x0E7F)) return "Thai";
    if (inRange(c, 0x1100, 0x11FF) || inRange(c, 0x3130, 0x318F) || inRange(c, 0xAC00, 0xD7AF)) return "Hang";
    if (inRange(c, 0x3040, 0x30FF) || inRange(c, 0x31F0, 0x31FF)) return "Kana";
    if (inRange(c, 0x4E00, 0x9FFF) || inRange(c, 0x3400, 0x4DBF) || inRange(c, 0xF900, 0xFAFF)) return "Hani";
    if (inRange(c, 0x0400, 0x04FF)) return "Cyrl";
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || inRange(c, 0x00C0, 0x024F) ||
        inRange(c, 0x1E00, 0x1EFF))
        return "Latn";
    return "";
}

// The order of the tests is the rule: a mark never leaves its base, then a space allows a break on
// either side, even before punctuation, and only then do the scripts decide.
bool mayBreakBetween(char32_t prev, char32_t next) {
    if (isMark(next)) return false;
    if (prev == ' ' || next == ' ') return true;
    // Closing punctuation stays with what it closes; opening punctuation with what follows.
    static constexpr char32_t kNoStart[] = {U'。', U'、', U'！', U'？', U'，', U'.',
                                            U',',  U'!',  U'?',  U')',  U'」'};
    for (char32_t k : kNoStart)
        if (next == k) return false;
    if (isThai(prev) && isThai(next)) return false;
    // One side is enough, so a break is allowed between a Latin letter and a Han character, but
    // not between two Latin or two Hangul letters.
    return wordless(prev) || wordless(next) || isThai(prev) || isThai(next);
}

std::vector<std::filesystem::path> TextShaper::defaultFonts() {
    std::vector<std::filesystem::path> roots;
    if (const char* env = std::getenv("HALVICOR_FONTS")) roots.emplace_back(env);
    roots.emplace_back("/usr/share/fonts/truetype/noto");
    roots.emplace_back("/usr/share/fonts/opentype/noto");
    const char* names[] = {"NotoSans-Regular.ttf", "NotoSansCJK-Regular.ttc", "NotoSansArabic-Regular.ttf",
                           "NotoSansThai-Regular.ttf", "NotoSansSymbols2-Regular.ttf"};
    // The outer loop runs over names, so the result keeps their order whichever root has them, and
    // each font is taken once, from the first root that holds it. fontFor depends on that order
    // for its preferences.
    std::vector<std::filesystem::path> out;
    for (const char* n : names)
        for (auto& r : roots)
            if (std::error_code ec; std::filesystem::exists(r / n, ec)) {
                out.push_back(r / n);
                break;
            }
    return out;
}

TextShaper::~TextShaper() {
    if (thaiWords_) th_brk_delete(thaiWords_);
    for (TTF_Font* f : fonts_)
        TTF_CloseFont(f);
    // Having fonts means this shaper still holds a start; a failed open has already given its own
    // back. The fonts must be closed before the library quits.
    if (!fonts_.empty() && --ttfStarts == 0) TTF_Quit();
}

bool TextShaper::open(const std::vector<std::filesystem::path>& files, std::string& error) {
    if (ttfStarts == 0 && TTF_Init() != 0) {
        error = std::string("the font library did not start: ") + TTF_GetError();
        return false;
    }
    ++ttfStarts;
    for (auto& f : files)
        if (TTF_Font* font = TTF_OpenFont(f.c_str(), 24)) fonts_.push_back(font);
    if (fonts_.empty()) {
        // The destructor skips the count when there are no fonts, so it has to be given back here.
        if (--ttfStarts == 0) TTF_Quit();
        error = "no font could be opened (fonts-noto-core and fonts-noto-cjk provide them)";
        return false;
    }
    // Must match the size the fonts were opened at, since setSize compares against it to skip
    // work.
    size_ = 24;
    return true;
}

// A space or digit inside Korean text stays in the Korean font if that font has it, which avoids
// splitting the run. A character with a script always searches from the first font. When no font
// has it, the previous font is used, or font 0 at the start.
int TextShaper::fontFor(char32_t c, int previous) const {
    if (previous >= 0 && TTF_GlyphIsProvided32(fonts_[static_cast<size_t>(previous)], c)) {
        // Common characters keep the font of the run they are in.
        if (scriptOf(c)[0] == '\0') return previous;
    }
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (TTF_GlyphIsProvided32(fonts_[i], c)) return static_cast<int>(i);
    return previous >= 0 ? previous : 0;
}

// Odd bidi levels run right to left. The settings stay on the font handle until changed, so a run
// drawn without this call would be shaped with those of an earlier run.
void TextShaper::setup(const Run& run) {
    TTF_Font* f = fonts_[static_cast<size_t>(run.font)];
    TTF_SetFontDirection(f, (run.level & 1) ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(f, run.script[0] ? run.script : "Zyyy");
}

// Width in pixels at the current size; a failed measurement counts as 0, so the run takes no room.
int TextShaper::measure(const Run& run) {
    setup(run);
    int w = 0, h = 0;
    const std::string s = encodeUtf8(run.text);
    if (TTF_SizeUTF8(fonts_[static_cast<size_t>(run.font)], s.c_str(), &w, &h) != 0) return 0;
    return w;
}

void TextShaper::setSize(int pixelSize) {
    // Requests outside 4 to 400 are clamped, so size_ may differ from what was asked; render reads
    // it back for that reason.
    pixelSize = std::clamp(pixelSize, 4, 400);
    if (pixelSize == size_) return;
    for (TTF_Font* f : fonts_)
        TTF_SetFontSize(f, pixelSize);
    size_ = pixelSize;
}

// The first pass looks only at neighbouring pairs, the second adds the boundaries inside Thai
// stretches. Entry 0 stays false, as nothing precedes it.
std::vector<bool> TextShaper::breakOpportunities(std::u32string_view para) {
    std::vector<bool> breaks(para.size(), false);
    for (size_t i = 1; i < para.size(); ++i)
        breaks[i] = mayBreakBetween(para[i - 1], para[i]);
    for (size_t i = 0; i < para.size();) {
        if (!isThai(para[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < para.size() && isThai(para[end]))
            ++end;
        if (end - i > 1) findThaiWords(para, i, end, breaks);
        i = end;
    }
    return breaks;
}

void TextShaper::findThaiWords(std::u32string_view para, size_t begin, size_t end,
                               std::vector<bool>& breaks) {
    // The attempt is remembered as well as the result, so a missing dictionary is not looked for
    // again on each Thai text.
    if (!thaiTried_) {
        thaiTried_ = true;
        thaiWords_ = th_brk_new(nullptr);
    }
    if (!thaiWords_) {
        // Without the dictionary (libthai-data) Thai breaks between its characters, as a script
        // without words would, rather than not at all.
        for (size_t i = begin + 1; i < end; ++i)
            breaks[i] = clusterBoundary(para[i - 1], para[i]);
        return;
    }
    // Each Thai character fits one wchar_t, so a position in the stretch plus `begin` is its index
    // in the paragraph.
    const std::wstring stretch(para.begin() + static_cast<long>(begin),
                               para.begin() + static_cast<long>(end));
    std::vector<int> positions(stretch.size());
    const int found = th_brk_wc_find_breaks(thaiWords_, stretch.c_str(), positions.data(), positions.size());
    for (int k = 0; k < std::min(found, static_cast<int>(positions.size())); ++k) {
        const int p = positions[static_cast<size_t>(k)];
        // The edges of the stretch were already decided by the pairwise pass. With begin 3,
        // position 4 marks breaks[7].
        if (p <= 0 || static_cast<size_t>(p) >= stretch.size()) continue;
        const size_t at = begin + static_cast<size_t>(p);
        if (!isMark(para[at])) breaks[at] = true;
    }
}

// Every line feed ends a paragraph, and an empty one still gives a line: "" yields one empty line,
// and "a\n" yields "a" and an empty line.
std::vector<TextShaper::Line> TextShaper::layout(std::string_view plain, int maxWidth) {
    std::vector<Line> lines;
    const std::u32string all = decodeUtf8(plain);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(U'\n', start);
        if (end == std::u32string::npos) end = all.size();
        std::u32string para = all.substr(start, end - start);
        start = end + 1;
        const auto n = static_cast<FriBidiStrIndex>(para.size());
        std::vector<FriBidiCharType> types(para.size());
        std::vector<FriBidiBracketType> brackets(para.size());
        std::vector<FriBidiLevel> levels(para.size());
        std::vector<FriBidiChar> chars(para.begin(), para.end());
        // Lets fribidi take the base direction from the first strongly directional character of
        // the paragraph.
        FriBidiParType dir = FRIBIDI_PAR_ON;
        if (n > 0) {
            fribidi_get_bidi_types(chars.data(), n, types.data());
            fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
            if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data()))
                std::fill(levels.begin(), levels.end(), FriBidiLevel(0));
        }
        // The font chosen for one character is passed on to the next, so common characters can
        // follow their neighbours. It starts afresh at -1 for each paragraph.
        std::vector<int> fontAt(para.size());
        int font = -1;
        for (size_t i = 0; i < para.size(); ++i)
            fontAt[i] = font = fontFor(para[i], font);
        // The characters [b, e) split into runs by font, level and script, measured.
        auto runsOf = [&](size_t b, size_t e, int& width) {
            std::vector<Run> runs;
            for (size_t i = b; i < e; ++i) {
                const char* script = scriptOf(para[i]);
                // An empty script on either side is no conflict, so punctuation joins the run
                // beside it when font and level agree. In "(abc" the run opens without a script
                // and becomes "Latn" at the 'a'.
                if (runs.empty() || runs.back().font != fontAt[i] || runs.back().level != levels[i] ||
                    (script[0] && runs.back().script[0] && std::string_view(script) != runs.back().script)) {
                    runs.push_back({fontAt[i], static_cast<int>(levels[i]), script, {}, 0});
                } else if (!runs.back().script[0] && script[0]) {
                    runs.back().script = script;
                }
                runs.back().text.push_back(para[i]);
            }
            width = 0;
            for (auto& r : runs) {
                r.width = measure(r);
                width += r.width;
            }
            return runs;
        };
        // Words: stretches between break opportunities.
        struct Word {
            size_t begin = 0, end = 0;
            std::vector<Run> runs;
            int width = 0;
        };
        std::vector<Word> words;
        const std::vector<bool> breaks = breakOpportunities(para);
        for (size_t i = 0; i < para.size(); ++i) {
            // breaks[0] is false, so the empty check is what opens the first word. The next line
            // then extends the word to cover character i.
            if (words.empty() || breaks[i]) words.push_back({i, i, {}, 0});
            words.back().end = i + 1;
        }
        for (auto& w : words)
            w.runs = runsOf(w.begin, w.end, w.width);

        Line line;
        int lineWidth = 0;
        auto append = [&](const std::vector<Run>& runs, int width) {
            for (auto& r : runs) {
                // Neighbouring runs of the same font, level and script join, so shaping sees whole words.
                if (!line.empty() && line.back().font == r.font && line.back().level == r.level &&
                    std::string_view(line.back().script) == r.script) {
                    line.back().text += r.text;
                    // Widths are added up, not measured again, so render places runs by the same
                    // numbers that wrapping used.
                    line.back().width += r.width;
                } else {
                    line.push_back(r);
                }
            }
            lineWidth += width;
        };
        auto endLine = [&] {
            while (!line.empty() && line.back().text == U" ")
                line.pop_back();
            lines.push_back(std::move(line));
            // A moved-from vector has no guaranteed content, so it is cleared before the next line
            // is built.
            line.clear();
            lineWidth = 0;
        };
        // Greedy wrapping.
        for (auto& w : words) {
            // Breaks are allowed on both sides of a space, so it normally forms a word of its own;
            // a space carrying a mark does not count as blank.
            const bool blank = w.runs.size() == 1 && w.runs[0].text == U" ";
            // With maxWidth 100, 70 used and a word of 40, the sum of 110 ends the line and the
            // word opens the next. The check for a non-empty line prevents an empty one before an
            // overlong word.
            if (maxWidth > 0 && lineWidth + w.width > maxWidth && !line.empty() && !blank) endLine();
            // Leading spaces survive only on the very first line of the text; on later lines,
            // including those after a line feed, they are dropped.
            if (blank && line.empty() && !lines.empty()) continue;
            // A space that would end a full line past its width is the break itself, not drawn.
            if (blank && maxWidth > 0 && lineWidth + w.width > maxWidth) continue;
            if (blank || maxWidth <= 0 || w.width <= maxWidth) {
                append(w.runs, w.width);
                continue;
            }
            // A word wider than the whole line breaks between its characters, each line as full as
            // it can be (at least one character), never before a mark of the character it follows.
            auto nextCluster = [&](size_t k) {
                ++k;
                while (k < w.end && !clusterBoundary(para[k - 1], para[k]))
                    ++k;
                return k;
            };
            for (size_t b = w.begin; b < w.end;) {
                // The first cluster is accepted whatever its width, so the loop advances even when
                // maxWidth is narrower than one character.
                size_t k = nextCluster(b);
                int width = 0;
                std::vector<Run> piece = runsOf(b, k, width);
                while (k < w.end) {
                    const size_t longer = nextCluster(k);
                    int longerWidth = 0;
                    // The whole piece is measured again from `b`, because joining and kerning make
                    // its width differ from the sum of its characters.
                    std::vector<Run> runs = runsOf(b, longer, longerWidth);
                    if (longerWidth > maxWidth) break;
                    piece = std::move(runs);
                    width = longerWidth;
                    k = longer;
                }
                append(piece, width);
                // The last piece leaves its line open, so the words after it can continue there.
                if (k < w.end) endLine();
                b = k;
            }
        }
        // The paragraph's last line skips endLine, so its trailing spaces are kept and count
        // towards its width when centred.
        lines.push_back(std::move(line));
        if (end == all.size()) break;
    }
    return lines;
}

std::vector<std::string> TextShaper::wrap(std::string_view input, int pixelSize, int maxWidth,
                                          bool richText) {
    bool hasColor = false;
    Color color;
    const std::string plain = richText ? stripRichText(input, hasColor, color) : std::string(input);
    // Takes the same steps as render before layout, which is why the lines agree. It also changes
    // the fonts' current size.
    setSize(pixelSize);
    std::vector<std::string> out;
    for (const Line& line : layout(plain, maxWidth)) {
        std::u32string text;
        for (const Run& r : line)
            text += r.text;
        out.push_back(encodeUtf8(text));
    }
    return out;
}

TextBitmap TextShaper::render(std::string_view input, int pixelSize, int maxWidth, bool richText) {
    TextBitmap out;
    const std::string plain = richText ? stripRichText(input, out.hasColor, out.color) : std::string(input);
    setSize(pixelSize);
    pixelSize = size_;
    int lineHeight = 0;
    for (TTF_Font* f : fonts_)
        lineHeight = std::max(lineHeight, TTF_FontHeight(f));
    // Keeps one tall fallback font from spreading the lines: at 20 pixels the height is at most 20
    // * 3 / 2 + 2 = 32.
    lineHeight = std::min(lineHeight, pixelSize * 3 / 2 + 2);

    std::vector<Line> lines = layout(plain, maxWidth);
    // Visual order: reverse every stretch of runs at or above each level, from the highest down to
    // the lowest odd one.
    for (auto& line : lines) {
        // Without an odd level minOdd stays 127 and nothing is reversed. For levels 0, 1, 1, 0 the
        // pass at 1 swaps the middle two; for 1, 2, 1 the pass at 2 changes nothing and the pass
        // at 1 reverses all three. Order inside a run is left to shaping, through the direction
        // from setup.
        int maxLevel = 0, minOdd = 127;
        for (auto& r : line) {
            maxLevel = std::max(maxLevel, r.level);
            if (r.level & 1) minOdd = std::min(minOdd, r.level);
        }
        for (int lv = maxLevel; lv >= minOdd && lv > 0; --lv)
            for (size_t i = 0; i < line.size();) {
                if (line[i].level < lv) {
                    ++i;
                    continue;
                }
                size_t j = i;
                while (j < line.size() && line[j].level >= lv)
                    ++j;
                std::reverse(line.begin() + static_cast<long>(i), line.begin() + static_cast<long>(j));
                i = j;
            }
    }

    int width = 0;
    for (auto& line : lines) {
        int w = 0;
        for (auto& r : line)
            w += r.width;
        width = std::max(width, w);
    }
    // At least one pixel each way, so empty text still gives a usable bitmap.
    out.width = std::max(1, width);
    out.height = std::max(1, lineHeight * static_cast<int>(lines.size()));
    out.alpha.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    int y = 0;
    for (auto& line : lines) {
        int w = 0;
        for (auto& r : line)
            w += r.width;
        // A line of 60 in a block of 100 starts at 20.
        int x = (out.width - w) / 2;
        for (auto& r : line) {
            if (r.text.empty()) continue;
            setup(r);
            TTF_Font* f = fonts_[static_cast<size_t>(r.font)];
            const std::string s = encodeUtf8(r.text);
            SDL_Surface* surf = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
            ++rasterised_;
            if (surf) {
                // RGBA32 fixes the byte order as R, G, B, A on every platform, so alpha is byte 3
                // of each pixel. The first surface is freed whether or not the conversion worked.
                SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_RGBA32, 0);
                SDL_FreeSurface(surf);
                if (rgba) {
                    // Fonts of other scripts sit on the same baseline.
                    const int baseShift = (lineHeight - TTF_FontHeight(f)) / 2;
                    for (int sy = 0; sy < rgba->h; ++sy) {
                        const int ty = y + sy + baseShift;
                        if (ty < 0 || ty >= out.height) continue;
                        // Rows are stepped by pitch, since a surface may pad them beyond width *
                        // 4.
                        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + sy * rgba->pitch;
                        for (int sx = 0; sx < rgba->w; ++sx) {
                            const int tx = x + sx;
                            if (tx < 0 || tx >= out.width) continue;
                            uint8_t& a = out.alpha[static_cast<size_t>(ty) * static_cast<size_t>(out.width) +
                                                   static_cast<size_t>(tx)];
                            // Taking the maximum lets glyphs that overhang a neighbouring run
                            // overlap it without erasing its pixels.
                            a = std::max(a, row[sx * 4 + 3]);
                        }
                    }
                    SDL_FreeSurface(rgba);
                }
            }
            // Advances by the measured width even when drawing failed, so later runs keep the
            // places the centring assumed.
            x += r.width;
        }
        y += lineHeight;
    }
    return out;
}

}  // namespace hv::client
