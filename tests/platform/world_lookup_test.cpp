// Finding a component by class, answered without reading the scene when no such component is in it,
// and the list of behaviours waiting to start, whose entries are found by index when one goes.
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"

namespace hv::test {
namespace {

class Scout : public Probe {};
class Stranger : public Behaviour {};  // never registered

const Registry& registry() {
    static const Registry* r = [] {
        auto* reg = new Registry();
        reg->add<Probe, Behaviour>("Probe");
        reg->add<Scout, Probe>("Scout");
        EXPECT_EQ(reg->finalize(), "");
        return reg;
    }();
    return *r;
}

struct Lookup : ::testing::Test {
    World world{registry(), quietConfig()};
    void frame() { world.tick(0.02f); }
};

struct FindCase {
    const char* name;
    std::function<void(Lookup&)> act;
    bool probe, scout, stranger, inactiveProbe;  // what findObjectOfType sees afterwards
};

const FindCase kFindCases[] = {
    {"an empty scene", [](Lookup&) {}, false, false, false, false},
    {"a component on a live object", [](Lookup& f) { f.world.createObject("a")->addComponent<Probe>(); },
     true, false, false, true},
    {"a derived class answers for its base",
     [](Lookup& f) { f.world.createObject("a")->addComponent<Scout>(); }, true, true, false, true},
    {"an unregistered class is still found",
     [](Lookup& f) { f.world.createObject("a")->addComponent<Stranger>(); }, false, false, true, false},
    {"a template's component is not in the scene", [](Lookup& f) { f.world.findTemplate("Hero"); }, false,
     false, false, false},
    {"a copy of the template is", [](Lookup& f) { f.world.instantiate(*f.world.findTemplate("Hero")); }, true,
     false, false, true},
    {"an inactive object counts only when asked for",
     [](Lookup& f) {
         GameObject* o = f.world.createObject("a");
         o->addComponent<Probe>();
         o->setActive(false);
     },
     false, false, false, true},
    {"gone with its object",
     [](Lookup& f) {
         GameObject* o = f.world.createObject("a");
         o->addComponent<Scout>();
         f.world.destroy(o);
         f.frame();
     },
     false, false, false, false},
    {"gone on its own, the other stays",
     [](Lookup& f) {
         GameObject* o = f.world.createObject("a");
         o->addComponent<Probe>();
         f.world.destroy(o->addComponent<Scout>());
         f.frame();
     },
     true, false, false, true},
    {"gone with the scene, the new scene's found",
     [](Lookup& f) {
         f.world.createObject("old")->addComponent<Scout>();
         f.world.loadSceneNow("Field");
     },
     true, false, false, true},
};

class FindObjectOfType : public Lookup, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindObjectOfType, SeesWhatIsInTheScene) {
    const FindCase& c = GetParam();
    c.act(*this);
    EXPECT_EQ(world.findObjectOfType<Probe>() != nullptr, c.probe) << c.name;
    EXPECT_EQ(world.findObjectOfType<Scout>() != nullptr, c.scout) << c.name;
    EXPECT_EQ(world.findObjectOfType<Stranger>() != nullptr, c.stranger) << c.name;
    EXPECT_EQ(world.findObjectOfType<Probe>(true) != nullptr, c.inactiveProbe) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, FindObjectOfType, ::testing::ValuesIn(kFindCases),
                         [](const ::testing::TestParamInfo<FindCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST_F(Lookup, BehavioursWaitingToStartCanGoAfterTheListMoved) {
    Journal& journal = world.addSystem(std::make_unique<Journal>());
    // a and b start in the first frame; c, d and e wait (their objects are hidden) and move to the
    // front of the list, and again each time one of them goes, so each must be found at its new place.
    world.createObject("a")->addComponent<Probe>();
    world.createObject("b")->addComponent<Probe>();
    std::vector<GameObject*> waiting;
    for (const char* name : {"c", "d", "e"}) {
        waiting.push_back(world.createObject(name));
        waiting.back()->addComponent<Probe>();
    }
    for (GameObject* o : waiting)
        o->setActive(false);
    frame();
    world.destroy(waiting[0]);
    frame();
    world.destroy(waiting[1]);
    frame();
    waiting[2]->setActive(true);
    journal.lines.clear();
    frame();
    frame();
    std::vector<std::string> starts;
    for (const std::string& l : journal.lines)
        if (l.ends_with(".start")) starts.push_back(l);
    EXPECT_EQ(starts, (std::vector<std::string>{"e.start"}));
}

TEST_F(Lookup, BehavioursWaitingToStartCanGoWithTheSceneAfterAFrameMovedThem) {
    // The frame's compaction moves d and e down once c is gone; a scene load right after (from
    // outside the frame, as the console does) takes them down at their new places.
    std::vector<GameObject*> waiting;
    for (const char* name : {"c", "d", "e"}) {
        waiting.push_back(world.createObject(name));
        waiting.back()->addComponent<Probe>();
        waiting.back()->setActive(false);
    }
    frame();
    world.destroy(waiting[0]);
    frame();
    ASSERT_TRUE(world.loadSceneNow("Other"));
    frame();
    EXPECT_EQ(world.findObjectOfType<Probe>(true), nullptr);
    EXPECT_NE(world.find("Lonely"), nullptr);
}

}  // namespace
}  // namespace hv::test
