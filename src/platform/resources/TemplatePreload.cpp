/*
 * Finds each listed template through the world, which loads it, then reserves its copies, with the
 * count held between 0 and kMostCopies.
 */
#include "platform/resources/TemplatePreload.h"

#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace hv {

void TemplatePreload::awake() {
    World& w = world();
    for (size_t i = 0; i < templates.size(); ++i) {
        GameObject* original = w.findTemplate(templates[i]);
        if (!original) continue;  // the world has said so
        // Extra templates get 0: three templates with copies {5} reserve 5, 0 and 0.
        int32_t n = i < copies.size() ? copies[i] : 0;
        if (n < 0 || n > kMostCopies) {
            w.log().error("TemplatePreload on '" + gameObject().name() + "': " + std::to_string(n) +
                          " copies of '" + templates[i] + "' asked for; from 0 to " +
                          std::to_string(kMostCopies) + " are kept, so " +
                          std::to_string(n < 0 ? 0 : kMostCopies) + " are.");
            // Must come before the cast below, where -1 would turn into an enormous size_t.
            n = n < 0 ? 0 : kMostCopies;
        }
        w.reserveCopies(*original, static_cast<size_t>(n));
    }
}

void TemplatePreload::reflect(ClassBuilder<TemplatePreload>& c) {
    c.field("templates", &TemplatePreload::templates).field("copies", &TemplatePreload::copies);
}

}  // namespace hv
