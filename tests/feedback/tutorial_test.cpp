// The tutorial panel: the eleven steps and their counter, one character per frame, early presses,
// the battle's start at step 6, the don't-show-again toggle, and the texts chosen by the device's
// system language.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/PrefKeys.h"
#include "feedback/DutorialCtrl.h"
#include "feedback/FeedbackWorld.h"
#include "feedback/TutorialTexts.h"
#include "platform/ui/Graphemes.h"
#include "platform/ui/Text.h"

namespace game {
namespace {

// There is no SetUp(): each test calls make() itself, and a test that calls it again in a loop
// replaces world, which destroys the previous device with everything on it.
class Tutorial : public ::testing::Test {
protected:
    std::unique_ptr<hv::World> world;
    // Borrowed from world and set anew by each make(), so a copy of this pointer must not be kept
    // across a second call.
    DutorialCtrl* panel = nullptr;

    // A device with this system language and the panel on it, closed; `inBattle` adds the battle
    // controller's object.
    void make(const std::string& language = "English", bool inBattle = false) {
        hv::WorldConfig c = hv::test::quietConfig();
        c.systemLanguage = language;
        world = std::make_unique<hv::World>(test::feedbackRegistry(), c);
        // Has to exist before the panel opens, because the battle test expects the first steps to
        // be passed by the time open() returns.
        if (inBattle) world->createObject("GameManager");
        hv::GameObject* o = world->createObject("TutorialView");
        // Switched off before the component is added, so the references below can be filled in and
        // a test can store settings before open() brings the panel up.
        o->setActive(false);
        panel = o->addComponent<DutorialCtrl>();
        panel->stepCount_Text = hv::Ref<hv::Text>(world->createObject("count")->addComponent<hv::Text>());
        panel->content_Text = hv::Ref<hv::Text>(world->createObject("content")->addComponent<hv::Text>());
        panel->btnImage = hv::Ref<hv::GameObject>(world->createObject("next"));
    }
    // Runs no frame: the tests read the counter straight after this call and expect it to be right
    // already.
    void open() { panel->gameObject().setActive(true); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            world->tick(1.0f / 60);
    }
    std::string counter() const { return panel->stepCount_Text->text(); }
    std::string content() const { return panel->content_Text->text(); }
    // Frames until the step's text is typed whole; fails past `limit`.
    int typeOut(const std::string& full, int limit = 2000) {
        // Returns 0 when the text is already whole. The limit keeps a text that never matches from
        // hanging the run, and the expectation then records the failure without ending the test.
        int n = 0;
        while (content() != full && n < limit) {
            frames(1);
            ++n;
        }
        EXPECT_EQ(content(), full);
        return n;
    }
};

TEST_F(Tutorial, StepsFollowTheNextButtonAndTheCounterShowsTheStep) {
    make();
    open();
    EXPECT_EQ(counter(), "1/11");
    for (int step = 1; step <= 11; ++step) {
        typeOut(tutorial::stepText(step, "English"));
        EXPECT_EQ(counter(), std::to_string(step) + "/11");
        // Next is offered on steps 1 to 10 and gone on step 11, which has nothing after it.
        EXPECT_EQ(panel->btnImage->activeSelf(), step < 11) << "step " << step;
        // Half a second more with no press: the finished text must neither change nor move on by
        // itself.
        frames(30);
        EXPECT_EQ(content(), tutorial::stepText(step, "English")) << "a step waits for next";
        panel->AddCount();
        frames(1);
    }
    // tutorialStep counts finished steps from 0, so it is 0 while the counter reads 1/11 and 11
    // after the press made on the last step.
    EXPECT_EQ(panel->tutorialStep, 11);
}

TEST_F(Tutorial, PressingNextWhileTypingStartsTheNextStepFromItsFirstCharacter) {
    make();
    open();
    // Ten frames leave the first text unfinished. The assertion below guards that, since a press
    // after the whole text would not test an early one.
    frames(10);
    ASSERT_NE(content(), tutorial::stepText(1, "English"));
    panel->AddCount();
    frames(1);
    // Kept in a named string because the views in second point into it; a temporary would be gone
    // before they are read.
    const std::string secondText = tutorial::stepText(2, "English");
    const std::vector<std::string_view> second = hv::graphemes(secondText);
    EXPECT_EQ(content(), std::string(second[0]));
    EXPECT_EQ(panel->writerText, content());
    EXPECT_EQ(counter(), "2/11");
    frames(1);
    EXPECT_EQ(content(), std::string(second[0]) + std::string(second[1]));
}

TEST_F(Tutorial, QuickPressesPassTheStepsTheyCover) {
    make();
    open();
    // Three presses with no frame between them: the counter goes from 1 to 1 + 3 = 4, and steps 2
    // and 3 are never typed.
    for (int i = 0; i < 3; ++i)
        panel->AddCount();
    frames(1);
    EXPECT_EQ(counter(), "4/11");
    EXPECT_TRUE(tutorial::stepText(4, "English").starts_with(content()));
}

TEST_F(Tutorial, InABattleTheFirstStepsPassAtOnceAndStepSixWaits) {
    make("English", /*inBattle=*/true);
    open();
    // Five finished steps read as 6/11 on the counter, and no frame has run yet.
    EXPECT_EQ(panel->tutorialStep, 5);
    EXPECT_EQ(counter(), "6/11");
    typeOut(tutorial::stepText(6, "English"));
    // The battle passes only the first five steps; the sixth has to stay until next is pressed,
    // like a step outside a battle.
    frames(30);
    EXPECT_EQ(content(), tutorial::stepText(6, "English"));
    EXPECT_EQ(counter(), "6/11");
    panel->AddCount();
    frames(1);
    EXPECT_EQ(counter(), "7/11");
}

TEST_F(Tutorial, ClosingStopsEverythingAndOpeningStartsAgain) {
    make();
    open();
    panel->AddCount();
    // Closes the panel in the middle of step 2, so both a typing routine and a step count are
    // there to be dropped.
    frames(20);
    panel->ClosedView();
    EXPECT_FALSE(panel->gameObject().activeSelf());
    EXPECT_TRUE(panel->writerText.empty());
    open();
    EXPECT_EQ(panel->tutorialStep, 0);
    EXPECT_EQ(counter(), "1/11");
    typeOut(tutorial::stepText(1, "English"));
}

TEST_F(Tutorial, OneUserPerceivedCharacterPerFrame) {
    struct Case {
        const char* what;
        std::string text;
        int frames;
    };
    // The expected count is of graphemes, not bytes or code points: the two emoji take 8 bytes but
    // 2 frames, the Thai cluster is 3 code points in 9 bytes but 1 frame, and the Korean text is
    // 15 bytes in 5 frames.
    const Case cases[] = {
        {"120 ASCII characters", std::string(120, 'a'), 120},
        {"a character beyond the basic plane", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 2},
        {"Thai consonant with vowel and tone", "\xE0\xB8\x81\xE0\xB8\xB5\xE0\xB9\x88", 1},
        {"Korean syllables", "안녕하세요", 5},
    };
    for (const Case& c : cases) {
        make();
        hv::World& w = *world;
        panel->gameObject().setActive(true);
        // Opening has started the typing of step 1. Stopping it and emptying writerText leaves the
        // routine started below as the only one that writes.
        panel->stopAllCoroutines();
        panel->writerText.clear();
        panel->startCoroutine(panel->NormalChat(c.text));
        int n = 1;  // the first character is typed when the routine starts
        while (panel->content_Text->text() != c.text && n < 1000) {
            // Never a broken character on screen: what is shown is whole characters of the text.
            const std::string shown = panel->content_Text->text();
            // n rises by one with each tick, so this fails both when a frame adds no character or
            // several and when one is cut in half.
            EXPECT_EQ(hv::graphemes(shown).size(), static_cast<size_t>(n)) << c.what;
            w.tick(1.0f / 60);
            ++n;
        }
        EXPECT_EQ(n, c.frames) << c.what;
    }
}

TEST_F(Tutorial, TheToggleFlipsTheStoredSettingAndTwiceLeavesItAsItWas) {
    for (bool initial : {true, false}) {
        make();
        // Stored before open(), since the toggle is expected to show the setting as soon as the
        // panel is up.
        pref::OnTutorial.write(world->prefs(), initial);
        open();
        // The toggle means "don't show again", so it is the opposite of the stored setting.
        EXPECT_EQ(panel->onOffToggle, !initial);
        // The argument does not decide the result: the same call with true leaves false when the
        // setting was true, and true when it was false.
        panel->Off_Tutorial(true);
        EXPECT_EQ(pref::OnTutorial.read(world->prefs()), !initial);
        panel->Off_Tutorial(false);
        EXPECT_EQ(pref::OnTutorial.read(world->prefs()), initial);
        EXPECT_TRUE(panel->gameObject().activeSelf()) << "the panel stays open";
    }
}

TEST(TutorialTexts, TheSystemLanguageChoosesTheTexts) {
    struct Case {
        const char* system;
        const char* texts;
    };
    const Case cases[] = {{"Spanish", "English"}, {"German", "German"},     {"Dutch", "English"},
                          {"Korean", "Korean"},   {"Arabic", "Arabic"},     {"Chinese", "Chinese"},
                          {"French", "French"},   {"Japanese", "Japanese"}, {"Portuguese", "Portuguese"},
                          {"Russian", "Russian"}, {"Thai", "Thai"},         {"Vietnamese", "Vietnamese"},
                          {"English", "English"}, {"Unknown", "English"}};
    for (const Case& c : cases)
        EXPECT_EQ(tutorial::textLanguage(c.system), c.texts) << c.system;
    EXPECT_TRUE(tutorial::stepText(1, "Spanish").starts_with("Hello! Welcome to'Halvicor'."));
    EXPECT_TRUE(tutorial::stepText(1, "Korean").starts_with("안녕하세요!"));
    EXPECT_TRUE(tutorial::stepText(9, "Spanish").starts_with("You can use items")) << "step 9 has English";
    EXPECT_TRUE(tutorial::stepText(6, "German").starts_with("Du gewinnst"));
    // Steps run from 1 to 11; a number on either side gives an empty text instead of reading past
    // the table.
    EXPECT_EQ(tutorial::stepText(0, "English"), "");
    EXPECT_EQ(tutorial::stepText(12, "English"), "");
}

TEST(TutorialTexts, EveryLanguageHasElevenTextsWithItsTitle) {
    for (const char* language : {"English", "Korean", "German", "French", "Portuguese", "Russian", "Chinese",
                                 "Japanese", "Thai", "Vietnamese", "Arabic"}) {
        const std::string_view title = tutorial::title(language);
        EXPECT_FALSE(title.empty()) << language;
        EXPECT_NE(tutorial::stepText(1, language).find(title), std::string::npos) << language;
        for (int step = 1; step <= tutorial::kSteps; ++step) {
            const std::string text = tutorial::stepText(step, language);
            EXPECT_GT(text.size(), 20u) << language << " step " << step;
            // The title is put in for a placeholder, so a placeholder left in the text means the
            // replacement was missed.
            EXPECT_EQ(text.find("{title}"), std::string::npos) << language << " step " << step;
            // Korean separates its sentences with blank lines; the others are one paragraph.
            EXPECT_EQ(text.find('\n') != std::string::npos, std::string(language) == "Korean")
                << language << " step " << step;
        }
    }
}

}  // namespace
}  // namespace game
