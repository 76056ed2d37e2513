#include "client/TextCache.h"

#include <algorithm>

namespace hv::client {

TextCache::~TextCache() {
    for (auto& [k, e] : entries_)
        glDeleteTextures(1, &e.tex.texture);
}

const TextTexture& TextCache::get(const std::string& text, int pixelSize, int maxWidth, bool richText) {
    // The key is rebuilt in one kept string, so a hit allocates nothing.
    key_.clear();
    key_.push_back(richText ? 'G' : 'g');
    key_.append(reinterpret_cast<const char*>(&pixelSize), sizeof pixelSize);
    key_.append(reinterpret_cast<const char*>(&maxWidth), sizeof maxWidth);
    key_.append(text);
    auto it = entries_.find(key_);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return it->second.tex;
    }
    ++misses_;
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
    auto it = entries_.find(key_);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return it->second.tex;
    }
    ++misses_;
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
    e.tex.width = bmp.width;
    e.tex.height = bmp.height;
    e.tex.hasColor = bmp.hasColor;
    e.tex.color = bmp.color;
    std::vector<uint8_t> rgba(bmp.alpha.size() * 4, 255);
    for (size_t i = 0; i < bmp.alpha.size(); ++i)
        rgba[i * 4 + 3] = bmp.alpha[i];
    glGenTextures(1, &e.tex.texture);
    glBindTexture(GL_TEXTURE_2D, e.tex.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bmp.width, bmp.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return entries_.emplace(key_, e).first->second.tex;
}

void TextCache::endFrame(uint64_t keepFrames) {
    ++frame_;
    if (frame_ % 60 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > keepFrames) {
            glDeleteTextures(1, &it->second.tex.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace hv::client
