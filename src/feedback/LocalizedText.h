// A caption that follows the current language: the text beside it shows its term (an English
// caption) in the language the player chose when it is first shown, and again whenever the
// language changes. On a drop-down it does the same for the options' labels.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"

namespace game {

class LocalizedText : public hv::Behaviour {
public:
    // The caption's English text, as the screen's table of captions names it.
    std::string term;
    // The English labels of the drop-down's options on the same object (none: no drop-down).
    std::vector<std::string> options;

    void onEnable() override;
    void update() override;
    // Writes the term in the current language into the object's text.
    void Refresh();

    static void reflect(hv::ClassBuilder<LocalizedText>& c);

private:
    std::string shownLanguage_;
    bool shown_ = false;
};

}  // namespace game
