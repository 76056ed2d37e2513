#include "platform/ui/Dropdown.h"

#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace hv {

namespace {

// One row of the list: a toggle with its label below it.
Toggle* makeItem(World& world, GameObject& list, const std::string& name, const std::string& label,
                 int32_t row) {
    GameObject* item = world.createObject(name, &list);
    auto* rt = item->addComponent<RectTransform>();
    rt->setAnchorMin({0, 1});
    rt->setAnchorMax({1, 1});
    rt->setPivot({0.5f, 1});
    rt->setSizeDelta({0, Dropdown::kItemHeight});
    rt->setAnchoredPosition({0, -Dropdown::kItemHeight * static_cast<float>(row)});
    auto* toggle = item->addComponent<Toggle>();
    GameObject* labelObject = world.createObject(Dropdown::kItemLabelName, item);
    auto* lrt = labelObject->addComponent<RectTransform>();
    lrt->setAnchorMin({0, 0});
    lrt->setAnchorMax({1, 1});
    lrt->setSizeDelta({0, 0});
    labelObject->addComponent<Text>()->setText(label);
    return toggle;
}

}  // namespace

int32_t Dropdown::clampIndex(int32_t v) const {
    const int32_t last = static_cast<int32_t>(options.size()) - 1;
    return v < 0 ? 0 : (v > last ? last : v);
}

void Dropdown::setValue(int32_t v) {
    if (options.empty()) return;
    const int32_t next = clampIndex(v);
    if (next == value_) return;
    value_ = next;
    refreshShownValue();
    fireBindings(*this, "onValueChanged", onValueChanged, Value(value_));
    valueChanged(value_);
}

void Dropdown::setValueWithoutNotify(int32_t v) {
    if (options.empty()) return;
    value_ = clampIndex(v);
    refreshShownValue();
}

void Dropdown::setValueQuiet(int32_t v) {
    // Scene data may give the value before the options; it is kept as given until there are some.
    value_ = options.empty() ? v : clampIndex(v);
}

void Dropdown::refreshShownValue() {
    Text* caption = captionText.get();
    if (!caption) return;
    const bool valid = value_ >= 0 && static_cast<size_t>(value_) < options.size();
    caption->setText(valid ? options[static_cast<size_t>(value_)] : std::string());
}

bool Dropdown::isExpanded() const {
    return list() != nullptr;
}

GameObject* Dropdown::list() const {
    GameObject* l = list_.get();
    return l && !l->isDestroying() ? l : nullptr;
}

Toggle* Dropdown::itemToggle(int32_t k) const {
    if (!isExpanded() || k < 0 || static_cast<size_t>(k) >= items_.size()) return nullptr;
    return items_[static_cast<size_t>(k)].get();
}

void Dropdown::show() {
    if (isExpanded() || refusal() != Refusal::None) return;
    World& w = world();
    GameObject* listObject = w.createObject(kListName, &gameObject());
    auto* rt = listObject->addComponent<RectTransform>();
    // Below the drop-down, as wide as it, one row per option.
    rt->setAnchorMin({0, 0});
    rt->setAnchorMax({1, 0});
    rt->setPivot({0.5f, 1});
    rt->setSizeDelta({0, kItemHeight * static_cast<float>(options.size())});
    rt->setAnchoredPosition({0, 0});
    listObject->addComponent<Canvas>();
    list_ = Ref<GameObject>(listObject);

    Toggle* templ = makeItem(w, *listObject, kTemplateName, std::string(), 0);
    templ->gameObject().setActive(false);
    items_.clear();
    Ref<Dropdown> self(this);
    for (size_t k = 0; k < options.size(); ++k) {
        const auto index = static_cast<int32_t>(k);
        Toggle* item =
            makeItem(w, *listObject, "Item " + std::to_string(k) + ": " + options[k], options[k], index);
        item->setIsOnWithoutNotify(index == value_);
        // Any change of an item's state is a choice of that item, as a click on the chosen one
        // closes the list too.
        item->valueChanged.add([self, index](bool) {
            if (Dropdown* d = self.get()) d->chooseOption(index);
        });
        items_.push_back(Ref<Toggle>(item));
    }
}

void Dropdown::hide() {
    GameObject* l = list();
    items_.clear();
    list_.reset();
    // When the drop-down's object is being destroyed, the list goes with it.
    if (!l || gameObject().isDestroying()) return;
    // It leaves at once so the open list is never found once closed; its memory goes at the end of
    // the frame.
    l->setActive(false);
    l->setParent(nullptr);
    world().destroy(l);
}

Selectable::Refusal Dropdown::click() {
    const Refusal r = refusal();
    if (r != Refusal::None) return r;
    if (isExpanded())
        hide();
    else
        show();
    notifyClicked();
    return Refusal::None;
}

void Dropdown::chooseOption(int32_t k) {
    setValue(k);
    hide();
}

void Dropdown::reflect(ClassBuilder<Dropdown>& c) {
    // Declared so that a copy sets the options before the value.
    c.field("options", &Dropdown::options)
        .property("value", &Dropdown::value, &Dropdown::setValueQuiet)
        .field("captionText", &Dropdown::captionText)
        .field("onValueChanged", &Dropdown::onValueChanged)
        .property("isExpanded", &Dropdown::isExpanded)
        .method("Show", &Dropdown::show)
        .method("Hide", &Dropdown::hide)
        .method("RefreshShownValue", &Dropdown::refreshShownValue);
}

}  // namespace hv
