/*
 * Holds the field's text within the character limit and mirrors it into the text component when
 * there is one. Both setters cut the text through limited(), and setText() alone goes on to run
 * the bindings and then the listeners. playerType() builds on setText() once refusal() lets the
 * player through.
 */
#include "platform/ui/InputField.h"

#include "platform/reflect/Registry.h"
#include "platform/ui/Text.h"

namespace hv {

std::string InputField::limited(std::string t) const {
    if (characterLimit_ <= 0) return t;
    // Count UTF-8 code points, so a limit never splits a character.
    int32_t count = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        // Continuation bytes are not counted, so the cut falls on a lead byte: with a limit of 2,
        // "aéb" is cut at byte 3.
        if ((static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) continue;
        if (count == characterLimit_) {
            t.resize(i);
            break;
        }
        ++count;
    }
    return t;
}

void InputField::showText() {
    if (Text* shown = textComponent.get()) shown->setText(text_);
}

void InputField::setText(std::string t) {
    t = limited(std::move(t));
    // Compared after the cut, so typing beyond a full field notifies nobody.
    if (t == text_) return;
    text_ = std::move(t);
    showText();
    fireBindings(*this, "onValueChanged", onValueChanged, Value(text_));
    valueChanged(text_);
}

void InputField::setTextWithoutNotify(std::string t) {
    text_ = limited(std::move(t));
    showText();
}

void InputField::setCharacterLimit(int32_t n) {
    characterLimit_ = n < 0 ? 0 : n;
    text_ = limited(std::move(text_));
}

Selectable::Refusal InputField::playerType(const std::string& typed) {
    const Refusal r = refusal();
    if (r != Refusal::None) return r;
    setText(typed);
    // Runs even when the text did not change, and passes the stored text, already cut, rather than
    // `typed`.
    fireBindings(*this, "onEndEdit", onEndEdit, Value(text_));
    endEdit(text_);
    return Refusal::None;
}

void InputField::reflect(ClassBuilder<InputField>& c) {
    c.property("characterLimit", &InputField::characterLimit, &InputField::setCharacterLimit)
        .property("text", &InputField::text, &InputField::setTextWithoutNotify)
        .field("textComponent", &InputField::textComponent)
        .field("onValueChanged", &InputField::onValueChanged)
        .field("onEndEdit", &InputField::onEndEdit);
}

}  // namespace hv
