#include "client/TextCache.h"

namespace hv::client {

TextCache::~TextCache() {
    for (auto& [k, e] : entries_)
        glDeleteTextures(1, &e.tex.texture);
}

const TextTexture& TextCache::get(const std::string& text, int pixelSize, int maxWidth) {
    // The key is rebuilt in one kept string, so a hit allocates nothing.
    key_.clear();
    key_.append(reinterpret_cast<const char*>(&pixelSize), sizeof pixelSize);
    key_.append(reinterpret_cast<const char*>(&maxWidth), sizeof maxWidth);
    key_.append(text);
    auto it = entries_.find(key_);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return it->second.tex;
    }
    ++misses_;
    TextBitmap bmp = shaper_.render(text, pixelSize, maxWidth);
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
