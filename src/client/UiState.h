// What the pointer and the keyboard are doing to the screen's controls: the control under the
// pointer, the one held down, the input field being edited with its caret, selection and
// input-method composition. Drawn by the UI renderer, changed by the UI input.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

namespace hv::client {

struct UiState {
    ObjectId hovered;
    ObjectId pressed;
    ObjectId focused;           // the input field being edited
    std::string editText;       // its text while editing
    size_t caret = 0;           // byte offset into editText
    size_t selectionStart = 0;  // equal to caret when nothing is selected
    std::string composition;    // the input method's text not yet committed
    ObjectId joystickDrag;      // the joystick under a held pointer
    bool caretVisible = true;
    // The key or button of the device last used, shown on the control its action presses.
    std::vector<std::pair<ObjectId, std::string>> prompts;
};

}  // namespace hv::client
