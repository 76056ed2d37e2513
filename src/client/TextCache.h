// Text blocks as textures, kept while they are drawn: a steady frame finds every text it draws
// here and rasterises nothing. Entries not drawn for a while are dropped.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "client/TextShaper.h"

namespace hv::client {

struct TextTexture {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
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

private:
    struct Entry {
        TextTexture tex;
        uint64_t lastUsed = 0;
    };
    const TextTexture& store(TextBitmap bmp);

    TextShaper& shaper_;
    std::unordered_map<std::string, Entry> entries_;
    std::string key_;
    uint64_t frame_ = 0;
    uint64_t misses_ = 0;
};

}  // namespace hv::client
