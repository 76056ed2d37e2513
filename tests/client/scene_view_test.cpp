// What the field's view collects beyond the models' parts: the rising green cross of a heal, and the
// pictures on screens, which are the screens' to draw.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "ClientTestWorld.h"
#include "client/SceneView.h"
#include "client/UiActions.h"
#include "platform/camera/FollowCamera.h"
#include "platform/core/World.h"
#include "platform/input/Joystick.h"
#include "platform/reflect/Registry.h"
#include "platform/render/Model.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"

namespace hv::client {
namespace {

struct Field {
    test::ClientTestWorld device{"scene-view"};
    World& w = *device.world;
    SceneView view;
    Slider* bar = nullptr;

    Field() {
        GameObject* soldier = w.createObject("Soldier");
        soldier->setLayer(9);
        auto* m = soldier->addComponent<Model>();
        m->shape = "figure";
        m->size = {1, 1.8f, 1};
        GameObject* hp = w.createObject("HealthBar", soldier);
        hp->setLocalPosition({0, 2.2f, 0});
        bar = hp->addComponent<Slider>();
        bar->setMaxValue(100);
        bar->setValue(50);
    }
    size_t heals() {
        // The view over the whole field is farther than bars are drawn in play: every bar counts.
        SceneOptions all;
        all.cull = false;
        view.collect(w, cameraOf(w, 1280, 720), all);
        size_t n = 0;
        for (const WorldMark& mark : view.marks)
            n += mark.kind == WorldMark::Kind::Heal;
        return n;
    }
};

TEST(SceneView, AHealShowsACrossForAMomentAndOtherChangesDoNot) {
    struct Case {
        const char* what;
        float maximum;
        float value;
        size_t crosses;
    };
    const Case cases[] = {
        {"healed", 100, 80, 1},
        {"hurt", 100, 20, 0},
        {"unchanged", 100, 50, 0},
        {"set up with a new maximum", 300, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field f;
        ASSERT_EQ(f.heals(), 0u);
        f.bar->setMaxValue(c.maximum);
        f.bar->setValue(c.value);
        EXPECT_EQ(f.heals(), c.crosses);
        if (c.crosses == 0) continue;
        // The cross rises and is gone within a second.
        for (int i = 0; i < 60; ++i)
            f.w.tick(1.0f / 60);
        EXPECT_EQ(f.heals(), 0u);
    }
}

// A unit whose bar drops flinches: its coat flashes light and it leans back for a moment, then it is
// as before; a bar that rises or stays shows no flinch.
TEST(SceneView, AHurtUnitFlinchesForAMoment) {
    struct Case {
        const char* what;
        float value;
        bool flinches;
    };
    const Case cases[] = {{"hurt", 20, true}, {"healed", 80, false}, {"unchanged", 50, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field f;
        const Color coat{0.6f, 0.1f, 0.1f, 1};
        f.bar->gameObject().parent()->getComponent<Model>()->color = coat;
        SceneOptions whole;
        whole.cull = false;
        whole.levelOfDetail = false;
        // The coat is the figure's one body cylinder: its green rises as the red coat flashes light.
        auto coatGreen = [&] {
            f.view.collect(f.w, cameraOf(f.w, 1280, 720), whole);
            const auto& bodies = f.view.batches.lists[static_cast<size_t>(Prim::Cylinder)];
            return bodies.size() == 1 ? bodies[0].color[1] : -1.0f;
        };
        ASSERT_FLOAT_EQ(coatGreen(), coat.g);
        f.bar->setValue(c.value);
        if (c.flinches)
            EXPECT_GT(coatGreen(), coat.g + 0.2f);
        else
            EXPECT_FLOAT_EQ(coatGreen(), coat.g);
        for (int i = 0; i < 18; ++i)
            f.w.tick(1.0f / 60);
        EXPECT_FLOAT_EQ(coatGreen(), coat.g) << "the flinch is over after 0.3 s";
    }
}

// A bar is coloured by its owner's side as it is now, whatever its fill says (soldiers are set up
// for either side from one template): the other side red, the own side green, a waiting neutral
// grey; only the commander the camera follows keeps its own fill.
TEST(SceneView, ABarShowsItsOwnersSideAndTheFollowedCommanderItsOwnFill) {
    const Color fill{1, 0.56f, 0, 1};
    struct Case {
        const char* what;
        int32_t layer;
        bool followed;
        Color want;
    };
    const Case cases[] = {
        {"enemy", 10, false, sideColor(Side::Enemy)},
        {"own soldier with another fill", 9, false, {0.25f, 0.8f, 0.3f, 1}},
        {"neutral", 0, false, sideColor(Side::Neutral)},
        {"followed commander", 9, true, fill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field f;
        GameObject* owner = f.bar->gameObject().parent();
        owner->setLayer(c.layer);
        f.w.createObject("Fill", &f.bar->gameObject())->addComponent<Image>()->setColor(fill);
        if (c.followed) {
            GameObject* cam = f.w.createObject("FollowCam");
            cam->setPosition({0, 2, -10});
            cam->addComponent<FollowCamera>()->follow = owner;
        }
        SceneOptions all;
        all.cull = false;
        f.view.collect(f.w, cameraOf(f.w, 1280, 720), all);
        ASSERT_EQ(f.view.marks.size(), 1u);
        EXPECT_EQ(f.view.marks[0].color, c.want);
    }
}

TEST(SceneView, ModelsOnAScreenAreNotOnTheField) {
    Field f;
    f.view.collect(f.w, cameraOf(f.w, 1280, 720), SceneOptions{});
    const size_t fieldOnly = f.view.batches.count();
    ASSERT_GT(fieldOnly, 0u);
    GameObject* canvas = f.w.createObject("Canvas");
    canvas->addComponent<Canvas>();
    canvas->addComponent<RectTransform>();
    GameObject* picture = f.w.createObject("Portrait", canvas);
    picture->addComponent<RectTransform>();
    picture->addComponent<Model>()->shape = "figure";
    f.view.collect(f.w, cameraOf(f.w, 1280, 720), SceneOptions{});
    EXPECT_EQ(f.view.batches.count(), fieldOnly);
    EXPECT_EQ(f.view.stats.models, 1u);
}

// The field's ground, a level box, is set apart to be drawn first with its top as the height below
// which nothing is drawn; a box of another name, or a ground turned off the level, stays with the
// depth-tested models.
TEST(SceneView, ALevelGroundIsSetApartWithItsTop) {
    struct Case {
        const char* name;
        Vec3 position;
        float tiltDegrees;
        bool apart;
        float top;
    } cases[] = {
        {"Ground", {0, -0.5f, 0}, 0, true, 0},
        {"Ground", {0, 1.5f, 0}, 0, true, 2},
        {"Ground", {0, -0.5f, 0}, 5, false, 0},
        {"Rock", {0, -0.5f, 0}, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.position.y) + " tilted " +
                     std::to_string(c.tiltDegrees));
        Field f;
        GameObject* ground = f.w.createObject(c.name);
        ground->setPosition(c.position);
        ground->setRotation(Quat::euler(c.tiltDegrees, 0, 0));
        auto* m = ground->addComponent<Model>();
        m->shape = "box";
        m->size = {40, 1, 30};
        m->offset = {0, -0.5f, 0};
        const auto& cubes = f.view.batches.lists[static_cast<size_t>(Prim::Cube)];
        SceneOptions options;
        options.groundFirst = false;
        f.view.collect(f.w, cameraOf(f.w, 1280, 720), options);
        const size_t together = cubes.size();
        EXPECT_TRUE(f.view.batches.ground.empty());
        f.view.collect(f.w, cameraOf(f.w, 1280, 720), SceneOptions{});
        EXPECT_EQ(f.view.batches.ground.size(), c.apart ? 1u : 0u);
        EXPECT_EQ(cubes.size(), c.apart ? together - 1 : together);
        if (c.apart) {
            EXPECT_NEAR(f.view.batches.groundTop, c.top, 1e-4f);
        }
    }
}

// Components are found by their classes' records where the registry knows the class, and by what
// they are in C++ where it does not: a model or a screen of a class of its own counts the same.
TEST(SceneView, ComponentsOfClassesTheRegistryDoesNotKnowCountTheSame) {
    struct OwnModel : Model {};
    struct OwnCanvas : Canvas {};
    Field f;
    GameObject* banner = f.w.createObject("Banner");
    banner->addComponent<OwnModel>()->shape = "box";
    GameObject* screen = f.w.createObject("Screen");
    screen->addComponent<OwnCanvas>();
    screen->addComponent<RectTransform>();
    GameObject* picture = f.w.createObject("Portrait", screen);
    picture->addComponent<RectTransform>();
    picture->addComponent<Model>()->shape = "figure";
    ASSERT_EQ(f.w.registry().find<OwnModel>(), nullptr);
    ASSERT_NE(f.w.registry().find<Model>(), nullptr);
    SceneOptions all;
    all.cull = false;
    f.view.collect(f.w, cameraOf(f.w, 1280, 720), all);
    EXPECT_EQ(f.view.stats.models, 2u) << "the soldier and the banner; the portrait is the screen's";
    EXPECT_EQ(f.view.marks.size(), 1u) << "the soldier's bar";
}

// Detail follows how tall a model looks: near figures whole, farther ones with fewer faces, the
// farthest as blocks; the same at every window size.
TEST(SceneView, DetailFollowsTheApparentSizeAtAnyWindowSize) {
    struct Case {
        float metres;
        size_t far, distant;
    };
    const Case cases[] = {{8, 0, 0}, {17, 0, 0}, {25, 1, 0}, {38, 1, 0}, {45, 0, 1}, {120, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        test::ClientTestWorld device("scene-view-detail");
        World& w = *device.world;
        const CameraView probe = cameraOf(w, 1280, 720);
        const Vec3 forward = (Vec3{0, 0, 2} - probe.eye).normalized();
        GameObject* soldier = w.createObject("Soldier");
        soldier->setPosition(probe.eye + forward * c.metres - Vec3{0, 0.9f, 0});
        auto* m = soldier->addComponent<Model>();
        m->shape = "figure";
        m->size = {1, 1.8f, 1};
        for (auto [width, height] : {std::pair{1280, 720}, std::pair{640, 360}, std::pair{1920, 1080}}) {
            SceneView view;
            view.collect(w, cameraOf(w, width, height), SceneOptions{});
            EXPECT_EQ(view.stats.far, c.far) << width;
            EXPECT_EQ(view.stats.distant, c.distant) << width;
        }
    }
}

// A figure seen small is drawn as flat cards, and the cards face the camera whichever way the figure
// and the camera turn (a card seen edge on would vanish, one seen from behind would be culled).
TEST(SceneView, FarFiguresAreCardsTurnedToTheCamera) {
    struct Case {
        float yaw;  // the figure's, degrees
        Vec3 eye;
    };
    const Case cases[] = {
        {0, {0, 12, -30}}, {90, {0, 12, -30}},  {-135, {0, 12, -30}},
        {30, {25, 10, 5}}, {180, {-20, 6, 20}}, {270, {3, 30, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.yaw << " from " << c.eye.x << "," << c.eye.z);
        Field f;
        GameObject* soldier = f.bar->gameObject().parent();
        soldier->setRotation(Quat::euler(0, c.yaw, 0));
        GameObject* cam = f.w.createObject("FollowCam");
        cam->setPosition(c.eye);
        cam->addComponent<FollowCamera>()->lookAt = soldier;
        f.w.tick(1.0f / 60);
        SceneOptions allFar;
        allFar.farBelowLines = 10000;
        allFar.distantBelowLines = 0;
        f.view.collect(f.w, cameraOf(f.w, 1280, 720), allFar);
        ASSERT_EQ(f.view.stats.far, 1u);
        const auto& cards = f.view.batches.lists[static_cast<size_t>(Prim::Card)];
        const auto& heads = f.view.batches.lists[static_cast<size_t>(Prim::CardHex)];
        ASSERT_EQ(cards.size(), 2u);
        ASSERT_EQ(heads.size(), 1u);
        const Vec3 toEye = c.eye - soldier->position();
        const Vec3 flatToEye = Vec3{toEye.x, 0, toEye.z}.normalized();
        for (const InstanceData* d : {&cards[0], &cards[1], &heads[0]}) {
            // The card's face is its +z; it stands upright, turned to the camera.
            const Vec3 face = Vec3{d->transform[8], d->transform[9], d->transform[10]}.normalized();
            EXPECT_NEAR(face.y, 0, 1e-4f);
            EXPECT_GT(dot(face, flatToEye), 0.999f);
        }
    }
}

// Health bars on the field stand over a drawn model, their owner, through the first half minute of
// a stage with the commander marching into the fight: no bar floats on its own or apart from its
// owner (a soldier tipped over by a hit from above carried its bar off to one side).
TEST(SceneView, EveryBarOnTheFieldStandsOverItsDrawnOwner) {
    test::ClientTestWorld t("bars");
    ASSERT_TRUE(t.battle(1, "RyuBi"));
    t.world->tick(1.0f / 60);
    GameObject* close = findPath(*t.world, "Canvas/Mission/Close");
    ASSERT_TRUE(close && pressControl(*close));
    t.world->tick(1.0f / 60);
    GameObject* next = findPath(*t.world, "Canvas/MessageText/Next");
    ASSERT_TRUE(next && pressControl(*next));
    Joystick* stick = t.world->findObjectOfType<Joystick>(true);
    ASSERT_TRUE(stick);
    stick->setAxes(1, 0);
    for (int check = 1; check <= 60; ++check) {
        for (int i = 0; i < 30; ++i)
            t.world->tick(1.0f / 60);
        const float at = static_cast<float>(check) * 0.5f;
        t.world->forEachSceneObject([&](GameObject& o) {
            if (!o.activeInHierarchy() || !o.getComponent<Slider>()) return;
            for (const GameObject* p = &o; p; p = p->parent())
                if (auto* c = p->getComponent<Canvas>(); c && !c->worldSpace()) return;
            const GameObject* owner = o.parent();
            const Model* model = owner ? owner->getComponent<Model>() : nullptr;
            ASSERT_TRUE(model && model->enabled())
                << "at " << at << " s the bar " << o.name() << " has no drawn owner";
            const Vec3 d = o.position() - owner->position();
            EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 0.1f)
                << "at " << at << " s the bar of " << owner->name() << " stands apart from it";
        });
    }
}

}  // namespace
}  // namespace hv::client
