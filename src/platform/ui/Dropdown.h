// A drop-down menu: a list of option labels and the chosen index. Clicking it opens its list: a
// child object "Dropdown List" with a Canvas, holding first an inactive template item and then one
// item per option ("Item k: label"), each a Toggle with a child Text showing the label. Components
// on the drop-down's object can find the open list's toggles (toggle k + 1 is option k) and make
// options not interactable; the player can then choose only the others. Choosing an option sets the
// value, runs the change bindings with the new index when it changed, and closes the list.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiBinding.h"
#include "platform/ui/UiListeners.h"

namespace hv {

class GameObject;
class Text;
class Toggle;

class Dropdown : public Selectable {
public:
    static constexpr const char* kListName = "Dropdown List";
    static constexpr const char* kTemplateName = "Item";
    static constexpr const char* kItemLabelName = "Item Label";
    static constexpr float kItemHeight = 28;

    std::vector<std::string> options;
    std::vector<UiBinding> onValueChanged;
    UiListeners<int32_t> valueChanged;
    // Shows the chosen option's label (optional).
    Ref<Text> captionText;

    int32_t value() const { return value_; }
    // Clamped to the options; ignored while there are none. Notifies when the value changes.
    void setValue(int32_t v);
    void setValueWithoutNotify(int32_t v);
    // Writes the chosen option's label into the caption text.
    void refreshShownValue();

    // Opens the option list (when shown, enabled and interactable, and not open already).
    void show();
    // Closes it: the list leaves the drop-down at once and is destroyed at the end of the frame.
    void hide();
    bool isExpanded() const;
    GameObject* list() const;
    // The open list's toggle of option k (null when closed or out of range).
    Toggle* itemToggle(int32_t k) const;

    // The player's click on the drop-down: opens the list, or closes it when open, then tells the
    // object's other click handlers.
    Refusal click();
    // Sets the value to option k and closes the list (what choosing an item does).
    void chooseOption(int32_t k);

    void awake() override { refreshShownValue(); }
    void onDisable() override { hide(); }
    void onDestroy() override { hide(); }

    static void reflect(ClassBuilder<Dropdown>& c);

private:
    int32_t clampIndex(int32_t v) const;
    void setValueQuiet(int32_t v);

    int32_t value_ = 0;
    Ref<GameObject> list_;
    std::vector<Ref<Toggle>> items_;
};

}  // namespace hv
