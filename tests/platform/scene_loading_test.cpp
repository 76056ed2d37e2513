/*
 * Loads scenes and templates from the fixture assets into a world and checks the objects, fields
 * and references that come out. The scene tests share a fixture whose world does the loading and
 * whose take() hands over the lines the probes have journalled so far and clears them.
 * loadSceneNow acts at once, while loadScene waits for the end of the frame, so tests of the
 * latter must run a frame before they look. The asset checks build worlds of their own and read
 * faults from a list instead.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/resources/AssetLibrary.h"

namespace hv::test {
namespace {

using SceneLoading = WorldFixture;

TEST_F(SceneLoading, BuildsObjectsFieldsAndReferences) {
    ASSERT_TRUE(world.loadSceneNow("Field"));
    EXPECT_EQ(world.sceneName(), "Field");
    GameObject* manager = world.find("Manager");
    GameObject* soldier = world.find("Soldier");
    ASSERT_TRUE(manager && soldier);
    EXPECT_EQ(soldier->tag(), "Enemy");
    EXPECT_EQ(soldier->layer(), 10);
    EXPECT_EQ(soldier->position(), (Vec3{3, 0, 4}));
    EXPECT_NEAR(soldier->eulerAngles().y, 90, 1e-3);
    auto* probe = manager->getComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->partner.get(), soldier->getComponent<Probe>())
        << "a component reference by the field's type";
    ASSERT_EQ(probe->targets.size(), 3u);
    EXPECT_EQ(probe->targets[0].get(), soldier);
    EXPECT_EQ(probe->targets[1]->name(), "readyUI") << "inactive objects can be referenced";
    // An empty reference keeps its place in the list: the size is 3 although the last entry points
    // to nothing, so the indexes still match the file.
    EXPECT_FALSE(probe->targets[2]);
    ASSERT_TRUE(probe->other);
    EXPECT_TRUE(probe->other->isTemplate());
    EXPECT_FALSE(soldier->getComponent<Probe>()->enabled());
    // Only active, enabled behaviours were told; the disabled soldier woke but was not enabled.
    EXPECT_EQ(take(),
              (std::vector<std::string>{"manager.awake", "manager.onEnable", "Soldier.awake", "hero.awake",
                                        "hero.onEnable", "weapon.awake", "weapon.onEnable"}));
}

TEST_F(SceneLoading, CopiesOfATemplateAreIndependentAndCarryTemplateChanges) {
    GameObject* hero = world.findTemplate("Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(world.findTemplate("Hero"), hero) << "loaded once";
    EXPECT_EQ(world.find("Hero"), nullptr) << "templates are not in the scene";
    // This changes the loaded template, not its file. Copies made from now on start with 7.
    hero->getComponent<Probe>()->pings = 7;
    GameObject* a = world.instantiate(*hero, Vec3{1, 0, 0}, Quat::identity());
    GameObject* b = world.instantiate(*hero, Vec3{2, 0, 0}, Quat::identity());
    EXPECT_EQ(a->getComponent<Probe>()->pings, 7);
    // A reference inside the template is redirected to the matching child of the copy. Left alone,
    // it would make both copies share the template's weapon.
    EXPECT_EQ(a->getComponent<Probe>()->other.get(), a->findChild("Weapon"));
    EXPECT_EQ(b->getComponent<Probe>()->other.get(), b->findChild("Weapon"));
    // The position is in world space: the copy stands at (1, 0, 0) and the weapon sits (0, 1, 0.5)
    // from it.
    EXPECT_EQ(a->findChild("Weapon")->position(), (Vec3{1, 1, 0.5f}));
    EXPECT_EQ(a->layer(), 9);
    std::vector<GameObject*> players;
    world.findAllWithTag("Player", players);
    // The template is tagged too but is not listed, and the copies come in the order they were
    // made.
    EXPECT_EQ(players, (std::vector<GameObject*>{a, b}));
}

TEST_F(SceneLoading, ATemplatePlacedInASceneIsACopyWithItsOwnReferences) {
    ASSERT_TRUE(world.loadSceneNow("Field"));
    GameObject* placed = world.find("PlacedHero");
    ASSERT_NE(placed, nullptr);
    EXPECT_FALSE(placed->isTemplate());
    EXPECT_EQ(placed->position(), (Vec3{7, 0, 7}));
    EXPECT_EQ(placed->tag(), "Player") << "the template's own properties stay unless overridden";
    auto* p = placed->getComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->other.get(), placed->findChild("Weapon"));
    // The placed copy is a live object of the scene, so its probe has woken, unlike one on a
    // template.
    EXPECT_TRUE(p->hasAwoken());
}

TEST_F(SceneLoading, ANewSceneReplacesTheOldExceptKeptObjects) {
    ASSERT_TRUE(world.loadSceneNow("Field"));
    // A Ref turns empty when its object is destroyed. A plain pointer could not be tested after
    // the scene change, as it would dangle.
    Ref<GameObject> manager(world.find("Manager"));
    // Throws away the lines from loading Field, so that those read at the end come from the change
    // of scene.
    take();
    world.loadScene("Other");
    EXPECT_TRUE(manager) << "the load waits for the end of the frame";
    frames(1);
    EXPECT_FALSE(manager);
    EXPECT_EQ(world.sceneName(), "Other");
    EXPECT_NE(world.find("Lonely"), nullptr);
    EXPECT_NE(world.find("Keeper"), nullptr);
    auto l = take();
    EXPECT_NE(std::find(l.begin(), l.end(), "manager.onDestroy"), l.end());
}

TEST_F(SceneLoading, AMissingSceneKeepsTheCurrentOne) {
    ASSERT_TRUE(world.loadSceneNow("Field"));
    EXPECT_FALSE(world.loadSceneNow("NoSuchScene"));
    // A name that climbs out of its folder is refused just like one that does not exist, and the
    // current scene stays loaded.
    EXPECT_FALSE(world.loadSceneNow("../escape"));
    EXPECT_EQ(world.sceneName(), "Field");
    EXPECT_NE(world.find("Manager"), nullptr);
    EXPECT_TRUE(world.log().contains("no scene named 'NoSuchScene'"));
}

struct FaultCase {
    const char* needle;
};

TEST(AssetCheck, ReportsEveryFaultWithFileAndPlace) {
    WorldConfig cfg = quietConfig();
    cfg.assetsDir = HALVICOR_TEST_FIXTURES "/bad-assets";
    // A world can be built over broken assets; the faults come to light when checkAll goes through
    // the files.
    World w(testRegistry(), cfg);
    std::vector<std::string> errors;
    w.assets().checkAll(errors);
    // One pass reports them all: the file that is not JSON does not hide the faults in the other,
    // and a first fault in an object does not end the check of the rest.
    expectLinesContain(
        errors, {
                    "Broken.json: line 4, column 4: not valid JSON",
                    "Faults.json: objects[0] 'A': 'layer' must be an integer from 0 to 31",
                    "Faults.json: objects[0] 'A': unknown property 'wings'",
                    "Faults.json: objects[0] 'A' > components[0] 'NoSuchComponent': unknown component type "
                    "'NoSuchComponent'",
                    "components[1] 'Probe' field 'label': expected a string, found an integer",
                    "components[1] 'Probe': class Probe has no field 'nosuchfield'",
                    "field 'other': no object at path 'Nowhere' in this file",
                    "field 'partner': no template named 'Missing'",
                });
}

TEST(AssetCheck, TheFixtureAssetsAreClean) {
    World w(testRegistry(), quietConfig());
    std::vector<std::string> errors;
    w.assets().checkAll(errors);
    // The message after << is evaluated only if the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
}  // namespace hv::test
