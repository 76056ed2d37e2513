// Lays out and rasterises a block of text: rich-text colour tags stripped, each character given
// the first font that has it (a Korean word inside an English line), runs split by font, script
// and direction, mixed-direction lines ordered by the bidirectional algorithm (fribidi), each run
// shaped by HarfBuzz through SDL2_ttf (Arabic joined right to left, Thai marks placed), and lines
// wrapped at word boundaries where the script has words (Thai, written without spaces, between the
// words its dictionary finds; Chinese and Japanese between characters). Only a word wider than the
// whole line is broken inside, between its characters. The result is a coverage bitmap; the caller
// tints it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

typedef struct _TTF_Font TTF_Font;
typedef struct _ThBrk ThBrk;

namespace hv::client {

struct TextBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;  // width * height coverage values, rows from the top
    // The colour of the first colour tag, when the text carries one.
    bool hasColor = false;
    Color color;
};

// Strips `<color=#rrggbb>`, `<b>` and the like; returns the plain text and the first colour.
std::string stripRichText(std::string_view text, bool& hasColor, Color& color);

// The Unicode scripts the shaper tells apart ("Latn", "Arab", "Thai", "Hang", "Hani", "Kana",
// "Cyrl"), or "" for characters common to all (spaces, digits, punctuation).
const char* scriptOf(char32_t c);
// Whether a line may break before `next` after `prev` without breaking inside a word. Between two
// Thai letters this says no: only the dictionary, which sees the whole stretch of Thai, finds its
// word boundaries (TextShaper::breakOpportunities).
bool mayBreakBetween(char32_t prev, char32_t next);

std::u32string decodeUtf8(std::string_view s);
std::string encodeUtf8(std::u32string_view s);

class TextShaper {
public:
    // The fonts tried in order for each character. Missing files are skipped.
    static std::vector<std::filesystem::path> defaultFonts();

    TextShaper() = default;
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    // False with `error` when no font could be opened.
    bool open(const std::vector<std::filesystem::path>& fonts, std::string& error);
    // `maxWidth` 0: no wrapping. Lines are centred. Without `richText` the text is drawn as it
    // stands, markup tags included (what players typed).
    TextBitmap render(std::string_view text, int pixelSize, int maxWidth, bool richText = true);
    // The lines `render` draws, each as text in reading order (markup stripped with `richText`).
    std::vector<std::string> wrap(std::string_view text, int pixelSize, int maxWidth, bool richText = true);
    // For each character of one paragraph, whether a line may break before it.
    std::vector<bool> breakOpportunities(std::u32string_view paragraph);
    // Runs rasterised since the start (what a glyph-run cache should keep at zero in a steady frame).
    uint64_t rasterisedRuns() const { return rasterised_; }

private:
    struct Run {
        int font = 0;
        int level = 0;
        const char* script = "";
        std::u32string text;
        int width = 0;
    };
    using Line = std::vector<Run>;
    int fontFor(char32_t c, int previous) const;
    int measure(const Run& run);
    void setup(const Run& run);
    void setSize(int pixelSize);
    // Lines of runs in logical order, wrapped at `maxWidth` (0: only at line feeds).
    std::vector<Line> layout(std::string_view plain, int maxWidth);
    // Marks the word boundaries of a stretch of Thai letters [begin, end) in `breaks`.
    void findThaiWords(std::u32string_view paragraph, size_t begin, size_t end, std::vector<bool>& breaks);

    std::vector<TTF_Font*> fonts_;
    int size_ = 0;
    uint64_t rasterised_ = 0;
    // The Thai word dictionary, loaded on the first Thai text; null when it could not be.
    ThBrk* thaiWords_ = nullptr;
    bool thaiTried_ = false;
};

}  // namespace hv::client
