// A text input. Its text changes from code or by the player run the change bindings; when the
// player finishes editing, the end-of-edit bindings run with the text. Scene data, copies and the
// console's `set` write the text quietly.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiBinding.h"
#include "platform/ui/UiListeners.h"

namespace hv {

class Text;

class InputField : public Selectable {
public:
    std::vector<UiBinding> onValueChanged;
    std::vector<UiBinding> onEndEdit;
    UiListeners<const std::string&> valueChanged;
    UiListeners<const std::string&> endEdit;
    // Shows the text (optional).
    Ref<Text> textComponent;

    const std::string& text() const { return text_; }
    // Cut to the character limit; notifies when the text changes.
    void setText(std::string t);
    void setTextWithoutNotify(std::string t);
    // Characters allowed, counted in code points; 0 for no limit.
    int32_t characterLimit() const { return characterLimit_; }
    void setCharacterLimit(int32_t n);

    // The player replaces the text by `typed` and leaves the field.
    Refusal playerType(const std::string& typed);

    void awake() override { showText(); }

    static void reflect(ClassBuilder<InputField>& c);

private:
    std::string limited(std::string t) const;
    void showText();

    std::string text_;
    int32_t characterLimit_ = 0;
};

}  // namespace hv
