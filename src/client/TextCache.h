// Text blocks as textures, kept while they are drawn: a steady frame finds every text it draws
// here and rasterises nothing. Entries not drawn for a while are dropped. Texts share atlas pages
// (one texture holds many), so the texts of a frame are drawn with few texture changes; a text too
// big for a page has a texture of its own.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/TextShaper.h"

namespace hv::client {

struct TextTexture {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
    // Where the text lies in the texture: left, top, right, bottom in texture coordinates.
    std::array<float, 4> uv{0, 0, 1, 1};
    bool hasColor = false;
    Color color;
};

class TextCache {
public:
    explicit TextCache(TextShaper& shaper) : shaper_(shaper) {}
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // `richText` false: markup tags are drawn as they stand.
    const TextTexture& get(const std::string& text, int pixelSize, int maxWidth, bool richText = true);
    // The text at `pixelSize`, or smaller until it fits `maxWidth` x `maxHeight` (wrapped to the
    // width when `wrap`), never below `minPixelSize`; at that size it may still overflow. The
    // fitted size is kept with the entry, so a steady frame searches and rasterises nothing.
    const TextTexture& fitted(const std::string& text, int pixelSize, int minPixelSize, int maxWidth,
                              int maxHeight, bool wrap, bool richText = true);
    // Ends a frame: drops what was not used for `keepFrames` frames.
    void endFrame(uint64_t keepFrames = 120);
    size_t size() const { return entries_.size(); }
    uint64_t misses() const { return misses_; }
    size_t pages() const { return pages_.size(); }

    // Width and height of an atlas page, in pixels (one byte each).
    static constexpr int kPageSize = 1024;

private:
    struct Entry {
        TextTexture tex;
        std::vector<uint8_t> coverage;  // kept, so pages can be packed again without rasterising
        uint64_t lastUsed = 0;
        bool own = false;  // a texture of its own rather than a place in a page
    };
    // Rows of texts of about one height, filled from the left.
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    struct Page {
        GLuint texture = 0;
        std::vector<Shelf> shelves;
        int top = 0;  // below the last shelf
    };
    // The entry kept under `key_`, marked as drawn this frame; null (a miss, counted) when there is none.
    const TextTexture* hit();
    // Keeps the bitmap under `key_`.
    const TextTexture& store(TextBitmap bmp);
    // Finds room for the entry in a page, opening a new page when none has it.
    void place(Entry& e);
    bool placeIn(size_t page, Entry& e);
    void openPage();
    // Packs the kept entries into as few pages as they need (after dropping some).
    void repack();

    TextShaper& shaper_;
    std::unordered_map<std::string, Entry> entries_;
    std::vector<Page> pages_;
    std::string key_;
    uint64_t frame_ = 0;
    uint64_t misses_ = 0;
};

}  // namespace hv::client
