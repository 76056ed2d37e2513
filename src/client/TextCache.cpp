#include "client/TextCache.h"

#include <algorithm>

namespace hv::client {

namespace {

// Empty texels between texts, so filtering at an edge never picks up a neighbour.
constexpr int kGap = 1;

GLuint newTexture(int width, int height, const uint8_t* coverage) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, coverage);
    // Texts are drawn pixel for pixel, so the nearest texel is the exact one (and the cheapest).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The painter reads coverage from alpha: one byte a texel, shown as white with that alpha.
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    return t;
}

}  // namespace

TextCache::~TextCache() {
    for (auto& [k, e] : entries_)
        if (e.own && e.tex.texture) glDeleteTextures(1, &e.tex.texture);
    for (Page& p : pages_)
        glDeleteTextures(1, &p.texture);
}

const TextTexture* TextCache::hit() {
    auto it = entries_.find(key_);
    if (it == entries_.end()) {
        ++misses_;
        return nullptr;
    }
    it->second.lastUsed = frame_;
    return &it->second.tex;
}

const TextTexture& TextCache::get(const std::string& text, int pixelSize, int maxWidth, bool richText) {
    // The key is rebuilt in one kept string, so a hit allocates nothing.
    key_.clear();
    key_.push_back(richText ? 'G' : 'g');
    key_.append(reinterpret_cast<const char*>(&pixelSize), sizeof pixelSize);
    key_.append(reinterpret_cast<const char*>(&maxWidth), sizeof maxWidth);
    key_.append(text);
    if (const TextTexture* kept = hit()) return *kept;
    return store(shaper_.render(text, pixelSize, maxWidth, richText));
}

const TextTexture& TextCache::fitted(const std::string& text, int pixelSize, int minPixelSize, int maxWidth,
                                     int maxHeight, bool wrap, bool richText) {
    maxWidth = std::max(1, maxWidth);
    maxHeight = std::max(1, maxHeight);
    minPixelSize = std::clamp(minPixelSize, 1, std::max(1, pixelSize));
    key_.clear();
    key_.push_back(wrap ? (richText ? 'W' : 'w') : (richText ? 'F' : 'f'));
    for (int v : {pixelSize, minPixelSize, maxWidth, maxHeight})
        key_.append(reinterpret_cast<const char*>(&v), sizeof v);
    key_.append(text);
    if (const TextTexture* kept = hit()) return *kept;
    int size = std::max(1, pixelSize);
    TextBitmap bmp = shaper_.render(text, size, wrap ? maxWidth : 0, richText);
    while (size > minPixelSize && (bmp.width > maxWidth || bmp.height > maxHeight)) {
        // Shrinks by the overflow at once when it is large, else a step at a time.
        const float ratio = std::min(static_cast<float>(maxWidth) / static_cast<float>(bmp.width),
                                     static_cast<float>(maxHeight) / static_cast<float>(bmp.height));
        int next = static_cast<int>(static_cast<float>(size) * std::clamp(ratio, 0.5f, 0.92f));
        next = std::max(minPixelSize, std::min(next, size - 1));
        size = next;
        bmp = shaper_.render(text, size, wrap ? maxWidth : 0, richText);
    }
    return store(std::move(bmp));
}

const TextTexture& TextCache::store(TextBitmap bmp) {
    Entry e;
    e.lastUsed = frame_;
    e.tex.width = std::max(0, bmp.width);
    e.tex.height = std::max(0, bmp.height);
    e.tex.hasColor = bmp.hasColor;
    e.tex.color = bmp.color;
    e.coverage = std::move(bmp.alpha);
    e.coverage.resize(static_cast<size_t>(e.tex.width) * static_cast<size_t>(e.tex.height), 0);
    if (e.tex.width == 0 || e.tex.height == 0) {
        e.own = true;  // nothing to draw: no texture, no place
    } else if (e.tex.width + kGap > kPageSize || e.tex.height + kGap > kPageSize) {
        e.own = true;
        e.tex.texture = newTexture(e.tex.width, e.tex.height, e.coverage.data());
        e.tex.uv = {0, 0, 1, 1};
    } else {
        place(e);
    }
    return entries_.emplace(key_, std::move(e)).first->second.tex;
}

void TextCache::openPage() {
    const std::vector<uint8_t> clear(static_cast<size_t>(kPageSize) * kPageSize, 0);
    Page p;
    p.texture = newTexture(kPageSize, kPageSize, clear.data());
    pages_.push_back(std::move(p));
}

bool TextCache::placeIn(size_t page, Entry& e) {
    Page& p = pages_[page];
    const int w = e.tex.width + kGap, h = e.tex.height + kGap;
    Shelf* shelf = nullptr;
    for (Shelf& s : p.shelves)
        // A shelf much taller than the text would waste its height: the text opens its own.
        if (s.height >= h && s.height <= h + h / 2 + 4 && s.x + w <= kPageSize) {
            shelf = &s;
            break;
        }
    if (!shelf) {
        if (p.top + h > kPageSize) return false;
        p.shelves.push_back({p.top, h, 0});
        p.top += h;
        shelf = &p.shelves.back();
    }
    const int x = shelf->x, y = shelf->y;
    shelf->x += w;
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, e.tex.width, e.tex.height, GL_RED, GL_UNSIGNED_BYTE,
                    e.coverage.data());
    constexpr float k = 1.0f / kPageSize;
    e.tex.texture = p.texture;
    e.tex.uv = {static_cast<float>(x) * k, static_cast<float>(y) * k, static_cast<float>(x + e.tex.width) * k,
                static_cast<float>(y + e.tex.height) * k};
    return true;
}

void TextCache::place(Entry& e) {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (placeIn(i, e)) return;
    openPage();
    placeIn(pages_.size() - 1, e);
}

void TextCache::repack() {
    std::vector<Entry*> kept;
    for (auto& [k, e] : entries_)
        if (!e.own) kept.push_back(&e);
    // Tallest first packs shelves tightly.
    std::sort(kept.begin(), kept.end(), [](const Entry* a, const Entry* b) {
        return a->tex.height != b->tex.height ? a->tex.height > b->tex.height : a->tex.width > b->tex.width;
    });
    for (Page& p : pages_)
        glDeleteTextures(1, &p.texture);
    pages_.clear();
    for (Entry* e : kept)
        place(*e);
}

void TextCache::endFrame(uint64_t keepFrames) {
    ++frame_;
    if (frame_ % 60 != 0) return;
    bool dropped = false;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > keepFrames) {
            if (it->second.own && it->second.tex.texture) glDeleteTextures(1, &it->second.tex.texture);
            it = entries_.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    // Space left by dropped texts is only reused by packing the pages again; with one page it is
    // simply used up first.
    if (dropped && pages_.size() > 1) repack();
}

}  // namespace hv::client
