// Loads templates when its scene starts and makes copies of them ready for reuse, so that a scene
// that copies them many times a second (hit numbers, arrows) reads and allocates them while it loads
// rather than while it plays. `copies[i]` copies of `templates[i]` are kept ready; a template with no
// count is only loaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"

namespace hv {

class TemplatePreload : public Behaviour {
public:
    std::vector<std::string> templates;
    std::vector<int32_t> copies;

    // The most copies of one template kept ready (each is a whole tree of objects).
    static constexpr int32_t kMostCopies = 16384;

    void awake() override;

    static void reflect(ClassBuilder<TemplatePreload>& c);
};

}  // namespace hv
