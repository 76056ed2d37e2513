// A line or block of text on a canvas: its string, colour and font size. With rich text on (the
// default, for texts written by the game), a renderer reads markup tags such as <b>, <i>, <color=..>
// and <size=..> as styling; with it off every character is drawn as it stands, so a text that shows
// what another player typed uses setPlainText and a tag in it is shown as typed.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace hv {

class Text : public Behaviour {
public:
    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    // Sets the text into the memory the text already has (a line typed out letter by letter grows
    // in place rather than being made anew for every letter).
    void assignText(std::string_view t) { text_.assign(t); }
    // Sets the text and turns rich text off for good on this text.
    void setPlainText(std::string t) {
        richText_ = false;
        text_ = std::move(t);
    }
    bool richText() const { return richText_; }
    void setRichText(bool on) { richText_ = on; }
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    int32_t fontSize() const { return fontSize_; }
    void setFontSize(int32_t s) { fontSize_ = s < 0 ? 0 : s; }

    static void reflect(ClassBuilder<Text>& c);

private:
    std::string text_;
    Color color_ = Color::black();
    int32_t fontSize_ = 14;
    bool richText_ = true;
};

}  // namespace hv
