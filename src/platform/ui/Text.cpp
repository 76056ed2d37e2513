/*
 * Registers the text's properties by name, each with its getter and setter, so that writes by name
 * go through the setters.
 */
#include "platform/ui/Text.h"

#include "platform/reflect/Registry.h"

namespace hv {

void Text::reflect(ClassBuilder<Text>& c) {
    c.property("text", &Text::text, &Text::setText)
        .property("color", &Text::color, &Text::setColor)
        .property("fontSize", &Text::fontSize, &Text::setFontSize)
        .property("richText", &Text::richText, &Text::setRichText);
}

}  // namespace hv
