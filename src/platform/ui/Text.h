// A line or block of text on a canvas: its string, colour and font size.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace hv {

class Text : public Behaviour {
public:
    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    int32_t fontSize() const { return fontSize_; }
    void setFontSize(int32_t s) { fontSize_ = s < 0 ? 0 : s; }

    static void reflect(ClassBuilder<Text>& c);

private:
    std::string text_;
    Color color_ = Color::black();
    int32_t fontSize_ = 14;
};

}  // namespace hv
