/*
 * Adds each UI class to the registry under its name, along with its base class; UiBinding is a
 * plain record and has none. Bindings look components up by these names, so renaming one breaks
 * the scene data that uses it.
 */
#include "platform/ui/UiTypes.h"

#include "platform/reflect/Registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiBinding.h"

namespace hv {

void registerUiTypes(Registry& r) {
    r.add<UiBinding>("UiBinding");
    r.add<RectTransform, Component>("RectTransform");
    r.add<Canvas, Behaviour>("Canvas");
    r.add<Text, Behaviour>("Text");
    r.add<Image, Behaviour>("Image");
    // Comes before the five controls that give it as their base.
    r.add<Selectable, Behaviour>("Selectable");
    r.add<Button, Selectable>("Button");
    r.add<Toggle, Selectable>("Toggle");
    r.add<Slider, Selectable>("Slider");
    r.add<Dropdown, Selectable>("Dropdown");
    r.add<InputField, Selectable>("InputField");
}

}  // namespace hv
