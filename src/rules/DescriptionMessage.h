// The title and goal texts of the ten scenario stages in Korean, English, Chinese and Japanese, shown
// by the stage panel of the lobby and by the battle's mission panel when a stage begins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace game {

// Holds one title and one goal string for each of ten stages in four languages, eighty strings in
// all, and two lookups that choose among them by stage number and language name. The strings are
// only declared here, so each needs exactly one definition in a source file, or the link fails as
// soon as something uses it. They are static members, so no object of this type is needed to read
// them. A new stage means a new pair in each of the four groups, together with a wider stage range
// in both lookups.
struct DescriptionMessage {
    // The group without a suffix is the Korean one; the other three groups carry their language in
    // the name. The members are separate variables and not an array, so a stage number cannot
    // index them and has to be mapped to a name by title() or detail(). As std::string objects
    // they may be constructed during start-up, so the initialiser of a global in another source
    // file must not read them: it could run first.
    static const std::string stage_mission_Title1;
    static const std::string stage_mission_Detail1;
    static const std::string stage_mission_Title2;
    static const std::string stage_mission_Detail2;
    static const std::string stage_mission_Title3;
    static const std::string stage_mission_Detail3;
    static const std::string stage_mission_Title4;
    static const std::string stage_mission_Detail4;
    static const std::string stage_mission_Title5;
    static const std::string stage_mission_Detail5;
    static const std::string stage_mission_Title6;
    static const std::string stage_mission_Detail6;
    static const std::string stage_mission_Title7;
    static const std::string stage_mission_Detail7;
    static const std::string stage_mission_Title8;
    static const std::string stage_mission_Detail8;
    static const std::string stage_mission_Title9;
    static const std::string stage_mission_Detail9;
    static const std::string stage_mission_Title10;
    static const std::string stage_mission_Detail10;
    // The English group also serves every language without texts of its own, so a gap here would
    // show in more than one language: a player with "French" or "Thai" reads these.
    static const std::string stage_mission_Title1_English;
    static const std::string stage_mission_Detail1_English;
    static const std::string stage_mission_Title2_English;
    static const std::string stage_mission_Detail2_English;
    static const std::string stage_mission_Title3_English;
    static const std::string stage_mission_Detail3_English;
    static const std::string stage_mission_Title4_English;
    static const std::string stage_mission_Detail4_English;
    static const std::string stage_mission_Title5_English;
    static const std::string stage_mission_Detail5_English;
    static const std::string stage_mission_Title6_English;
    static const std::string stage_mission_Detail6_English;
    static const std::string stage_mission_Title7_English;
    static const std::string stage_mission_Detail7_English;
    static const std::string stage_mission_Title8_English;
    static const std::string stage_mission_Detail8_English;
    static const std::string stage_mission_Title9_English;
    static const std::string stage_mission_Detail9_English;
    static const std::string stage_mission_Title10_English;
    static const std::string stage_mission_Detail10_English;
    static const std::string stage_mission_Title1_Chinese;
    static const std::string stage_mission_Detail1_Chinese;
    static const std::string stage_mission_Title2_Chinese;
    static const std::string stage_mission_Detail2_Chinese;
    static const std::string stage_mission_Title3_Chinese;
    static const std::string stage_mission_Detail3_Chinese;
    static const std::string stage_mission_Title4_Chinese;
    static const std::string stage_mission_Detail4_Chinese;
    static const std::string stage_mission_Title5_Chinese;
    static const std::string stage_mission_Detail5_Chinese;
    static const std::string stage_mission_Title6_Chinese;
    static const std::string stage_mission_Detail6_Chinese;
    static const std::string stage_mission_Title7_Chinese;
    static const std::string stage_mission_Detail7_Chinese;
    static const std::string stage_mission_Title8_Chinese;
    static const std::string stage_mission_Detail8_Chinese;
    static const std::string stage_mission_Title9_Chinese;
    static const std::string stage_mission_Detail9_Chinese;
    static const std::string stage_mission_Title10_Chinese;
    static const std::string stage_mission_Detail10_Chinese;
    // Japanese has its own group here, unlike the hero names, where Japanese shares the Chinese
    // characters.
    static const std::string stage_mission_Title1_Japanese;
    static const std::string stage_mission_Detail1_Japanese;
    static const std::string stage_mission_Title2_Japanese;
    static const std::string stage_mission_Detail2_Japanese;
    static const std::string stage_mission_Title3_Japanese;
    static const std::string stage_mission_Detail3_Japanese;
    static const std::string stage_mission_Title4_Japanese;
    static const std::string stage_mission_Detail4_Japanese;
    static const std::string stage_mission_Title5_Japanese;
    static const std::string stage_mission_Detail5_Japanese;
    static const std::string stage_mission_Title6_Japanese;
    static const std::string stage_mission_Detail6_Japanese;
    static const std::string stage_mission_Title7_Japanese;
    static const std::string stage_mission_Detail7_Japanese;
    static const std::string stage_mission_Title8_Japanese;
    static const std::string stage_mission_Detail8_Japanese;
    static const std::string stage_mission_Title9_Japanese;
    static const std::string stage_mission_Detail9_Japanese;
    static const std::string stage_mission_Title10_Japanese;
    static const std::string stage_mission_Detail10_Japanese;

    // The title or goal of stage 1 to 10 in `language` ("Korean", "Chinese", "Japanese"; any other
    // language takes English). Null for any other stage number.
    static const std::string* title(int32_t stage, std::string_view language);
    // Takes the same arguments as title(), so a panel that shows both should pass the same pair to
    // each. For example, stage 3 with "Japanese" selects stage_mission_Detail3_Japanese, and stage
    // 3 with "Dutch" selects stage_mission_Detail3_English. Test the pointer before dereferencing
    // it: stage 0, stage 11 and scene::SpecialStage (100) are all outside 1 to 10 and give null.
    static const std::string* detail(int32_t stage, std::string_view language);
};

}  // namespace game
