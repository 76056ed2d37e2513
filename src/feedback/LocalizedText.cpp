#include "feedback/LocalizedText.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Services.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"
#include "rules/Captions.h"

namespace game {

namespace {

std::string_view languageOf(hv::World& world) {
    if (auto* s = hv::Services::of(world)) return s->localization().currentLanguage();
    return world.systemLanguage();
}

}  // namespace

void LocalizedText::onEnable() {
    update();
}

void LocalizedText::update() {
    // Written when first shown and again only when the language changes (the language panel closes):
    // a text that the screen writes over later (an order's name) keeps what it was given.
    if (!shown_ || languageOf(world()) != shownLanguage_) Refresh();
}

void LocalizedText::Refresh() {
    const std::string_view language = languageOf(world());
    if (auto* text = gameObject().getComponent<hv::Text>(); text && !term.empty())
        text->setText(std::string(captions::text(term, language)));
    if (auto* dropdown = gameObject().getComponent<hv::Dropdown>(); dropdown && !options.empty()) {
        dropdown->options.clear();
        for (const std::string& label : options)
            dropdown->options.emplace_back(captions::text(label, language));
        dropdown->refreshShownValue();
    }
    shownLanguage_ = language;
    shown_ = true;
}

void LocalizedText::reflect(hv::ClassBuilder<LocalizedText>& c) {
    c.field("term", &LocalizedText::term)
        .field("options", &LocalizedText::options)
        .method("Refresh", &LocalizedText::Refresh);
}

}  // namespace game
