// Physics queries re-read the scene only when it changed since their last read: a query made right
// after any change that moves, hides, reshapes, adds or removes a volume must see that change, and a
// volume's closest point every change of that volume.
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "platform/PlatformTypes.h"
#include "platform/physics/Physics.h"

namespace hv::test {
namespace {

constexpr uint32_t kPlayer = 1u << 9;
constexpr uint32_t kAll = 0xffffffffu;

// One registry serves the worlds of these tests. It is built on the first call and never deleted,
// and finalize() is expected to answer with an empty string.
const Registry& registry() {
    static const Registry* r = [] {
        auto* reg = new Registry();
        registerPlatformTypes(*reg);
        EXPECT_EQ(reg->finalize(), "");
        return reg;
    }();
    return *r;
}

// A world with physics attached, plus helpers that set up objects by name and read query results
// back as names, so that a case can state its expected answer as plain strings.
struct QueryWorld {
    World world{registry(), quietConfig()};
    QueryWorld() {
        attachPlatformSystems(world);
        // No fixed steps: only the queries' own re-reading keeps the physics in step.
        world.setTimeScale(0);
    }

    // The position is set after the parent, so it is a place in the world whatever the parent's
    // own; ParentScaleGrows relies on that to put the child right on its holder. The collider
    // comes last, when position and layer are set.
    GameObject* sphere(const std::string& name, Vec3 at, float radius = 0.5f, int layer = 9,
                       GameObject* parent = nullptr) {
        GameObject* o = world.createObject(name, parent);
        o->setPosition(at);
        o->setLayer(layer);
        o->addComponent<SphereCollider>()->setRadius(radius);
        return o;
    }
    GameObject* find(const std::string& name) {
        GameObject* found = nullptr;
        // The first object of that name wins, and null comes back when there is none. Hidden
        // objects have to be visited too, as the ShownAgain case looks one up.
        world.forEachSceneObject([&](GameObject& o) {
            if (!found && o.name() == name) found = &o;
        });
        return found;
    }
    // Names of the objects whose volumes touch the unit sphere at the origin.
    std::vector<std::string> near(uint32_t mask = kAll) {
        std::vector<std::string> out;
        for (Collider* c : Physics::of(world)->overlapSphere({0, 0, 0}, 1, mask))
            out.push_back(c->gameObject().name());
        return out;
    }
    // Names of the objects a ray along +x from (-10, 0, 0) enters, nearest first.
    std::vector<std::string> alongX(uint32_t mask = kAll) {
        std::vector<std::string> out;
        for (const ColliderHit& h : Physics::of(world)->raycastAll({-10, 0, 0}, {1, 0, 0}, 100, mask))
            out.push_back(h.collider->gameObject().name());
        return out;
    }
};

using Names = std::vector<std::string>;

// One scene, one change to it, and the answers expected before and after. The lambdas take the
// world as an argument, so the table holds no scene state and each test builds its own.
struct CacheCase {
    const char* id;
    std::function<void(QueryWorld&)> build;
    std::function<void(QueryWorld&)> change;
    bool frameAfterChange;  // destroys take effect at the end of a frame
    Names before, after;
    uint32_t mask = kAll;
};

// Test names and failures show the case's id.
void PrintTo(const CacheCase& c, std::ostream* os) {
    *os << c.id;
}

// The query is a unit sphere at the origin, so a sphere of radius 0.5 is found while its centre is
// within 1.5. Many cases carry a volume across that limit: at x 2 it begins at 1.5 and is missed,
// and with three times the radius it begins at 0.5 and is found.
const CacheCase kCases[] = {
    {"LayerLeavesTheMask",
     [](QueryWorld& q) { q.sphere("unit", {}); },
     [](QueryWorld& q) { q.find("unit")->setLayer(10); },
     false,
     {"unit"},
     {},
     kPlayer},
    {"LayerEntersTheMask",
     [](QueryWorld& q) { q.sphere("unit", {}, 0.5f, 10); },
     [](QueryWorld& q) { q.find("unit")->setLayer(9); },
     false,
     {},
     {"unit"},
     kPlayer},
    {"ParentFarAway",
     [](QueryWorld& q) {
         q.sphere("unit", {});
         // The new parent stands at x 10, and setParent with false keeps the local position, so
         // the unit is carried there.
         q.world.createObject("far")->setPosition({10, 0, 0});
     },
     [](QueryWorld& q) { q.find("unit")->setParent(q.find("far"), false); },
     false,
     {"unit"},
     {}},
    {"ParentMoves",
     [](QueryWorld& q) { q.sphere("unit", {}, 0.5f, 9, q.world.createObject("holder")); },
     [](QueryWorld& q) {
         q.find("holder")->setPosition({10, 0, 0});
     },
     false,
     {"unit"},
     {}},
    {"ParentLetsGo",
     [](QueryWorld& q) {
         GameObject* holder = q.world.createObject("holder");
         holder->setPosition({10, 0, 0});
         // Local -10 under a holder at 10 puts the unit at the origin. Letting go keeps the local
         // value, which then counts as a world position and places it at x -10.
         q.sphere("unit", {}, 0.5f, 9, holder)->setLocalPosition({-10, 0, 0});
     },
     [](QueryWorld& q) { q.find("unit")->setParent(nullptr, false); },
     false,
     {"unit"},
     {}},
    {"OwnScaleGrows",
     [](QueryWorld& q) {
         q.sphere("unit", {2, 0, 0});
     },
     [](QueryWorld& q) {
         q.find("unit")->setLocalScale({3, 3, 3});
     },
     false,
     {},
     {"unit"}},
    {"ParentScaleGrows",
     [](QueryWorld& q) {
         GameObject* holder = q.world.createObject("holder");
         holder->setPosition({2, 0, 0});
         // Child and holder share one place, so the local offset is zero and scaling the holder
         // enlarges the child without moving it.
         q.sphere("unit", {2, 0, 0}, 0.5f, 9, holder);
     },
     [](QueryWorld& q) {
         q.find("holder")->setLocalScale({3, 3, 3});
     },
     false,
     {},
     {"unit"}},
    {"RadiusGrows",
     [](QueryWorld& q) {
         q.sphere("unit", {2, 0, 0});
     },
     [](QueryWorld& q) { q.find("unit")->getComponent<SphereCollider>()->setRadius(1.5f); },
     false,
     {},
     {"unit"}},
    {"RadiusShrinks",
     [](QueryWorld& q) {
         q.sphere("unit", {1.2f, 0, 0});
     },
     [](QueryWorld& q) { q.find("unit")->getComponent<SphereCollider>()->setRadius(0.1f); },
     false,
     {"unit"},
     {}},
    {"CentreMoves",
     [](QueryWorld& q) {
         q.sphere("unit", {3, 0, 0});
     },
     [](QueryWorld& q) {
         // The object stays at x 3 while its volume's centre goes to the origin, so watching the
         // object's place alone would miss this.
         q.find("unit")->getComponent<SphereCollider>()->setCenter({-3, 0, 0});
     },
     false,
     {},
     {"unit"}},
    {"BoxGrows",
     [](QueryWorld& q) {
         GameObject* o = q.world.createObject("box");
         o->setPosition({3, 0, 0});
         o->addComponent<BoxCollider>();
     },
     [](QueryWorld& q) {
         q.find("box")->getComponent<BoxCollider>()->setSize({5, 1, 1});
     },
     false,
     {},
     {"box"}},
    {"CapsuleTurns",
     [](QueryWorld& q) {
         GameObject* o = q.world.createObject("capsule");
         o->setPosition({3, 0, 0});
         // Height runs along another axis than x by default, so the capsule at x 3 stays away
         // until direction 0 lays it along x and its end reaches 0.5.
         o->addComponent<CapsuleCollider>()->setHeight(5);
     },
     [](QueryWorld& q) { q.find("capsule")->getComponent<CapsuleCollider>()->setDirection(0); },
     false,
     {},
     {"capsule"}},
    {"ObjectAdded",
     [](QueryWorld& q) {
         q.sphere("first", {0.5f, 0, 0});
     },
     [](QueryWorld& q) {
         q.sphere("second", {-0.5f, 0, 0});
     },
     false,
     {"first"},
     {"first", "second"}},
    {"ColliderAddedToAnObject",
     [](QueryWorld& q) { q.world.createObject("bare"); },
     [](QueryWorld& q) { q.find("bare")->addComponent<SphereCollider>(); },
     false,
     {},
     {"bare"}},
    {"CopyMade",
     [](QueryWorld& q) {
         q.sphere("unit", {5, 0, 0});
     },
     [](QueryWorld& q) {
         // The copy goes to the origin while the source stays at x 5, so finding it shows that the
         // new collider was taken in.
         q.world.instantiate(*q.find("unit"), Vec3{0, 0, 0}, Quat::identity());
     },
     false,
     {},
     {"unit(Clone)"}},
    {"ObjectDestroyed",
     [](QueryWorld& q) {
         q.sphere("stays", {0.5f, 0, 0});
         q.sphere("goes", {-0.5f, 0, 0});
     },
     [](QueryWorld& q) { q.world.destroy(q.find("goes")); },
     true,
     {"stays", "goes"},
     {"stays"}},
    {"ParentDestroyed",
     [](QueryWorld& q) { q.sphere("child", {}, 0.5f, 9, q.world.createObject("holder")); },
     [](QueryWorld& q) { q.world.destroy(q.find("holder")); },
     true,
     {"child"},
     {}},
    {"ColliderDestroyed",
     [](QueryWorld& q) { q.sphere("unit", {}); },
     [](QueryWorld& q) { q.world.destroy(q.find("unit")->getComponent<SphereCollider>()); },
     true,
     {"unit"},
     {}},
    {"Hidden",
     [](QueryWorld& q) { q.sphere("unit", {}); },
     [](QueryWorld& q) { q.find("unit")->setActive(false); },
     false,
     {"unit"},
     {}},
    {"ParentHidden",
     [](QueryWorld& q) { q.sphere("unit", {}, 0.5f, 9, q.world.createObject("holder")); },
     [](QueryWorld& q) { q.find("holder")->setActive(false); },
     false,
     {"unit"},
     {}},
    {"ShownAgain",
     [](QueryWorld& q) { q.sphere("unit", {})->setActive(false); },
     [](QueryWorld& q) { q.find("unit")->setActive(true); },
     false,
     {},
     {"unit"}},
    {"ColliderDisabled",
     [](QueryWorld& q) { q.sphere("unit", {}); },
     [](QueryWorld& q) { q.find("unit")->getComponent<SphereCollider>()->setEnabled(false); },
     false,
     {"unit"},
     {}},
    {"BodyMovedByHand",
     [](QueryWorld& q) { q.sphere("rock", {})->addComponent<Rigidbody>(); },
     [](QueryWorld& q) {
         // No fixed step runs to carry the body anywhere, so the volume leaves the origin only by
         // following the object.
         q.find("rock")->setPosition({0, 10, 0});
     },
     false,
     {"rock"},
     {}},
    {"BodyTakenAwayThenMoved",
     [](QueryWorld& q) { q.sphere("rock", {})->addComponent<Rigidbody>(); },
     [](QueryWorld& q) {
         GameObject* rock = q.find("rock");
         q.world.destroy(rock->getComponent<Rigidbody>());
         // The frame carries out the destroy, so the move below happens to an object without a
         // body and the volume must follow the object again.
         q.world.tick(1.0f / 60);
         rock->setPosition({0, 10, 0});
     },
     false,
     {"rock"},
     {}},
    {"BodyAddedUnderAMovedVolume",
     [](QueryWorld& q) { q.sphere("rock", {}); },
     [](QueryWorld& q) {
         GameObject* rock = q.find("rock");
         // Body and move arrive together with no query between them, so one re-read has to handle
         // both.
         rock->addComponent<Rigidbody>();
         rock->setPosition({0, 10, 0});
     },
     false,
     {"rock"},
     {}},
};

class QueryCache : public ::testing::TestWithParam<CacheCase> {};

TEST_P(QueryCache, AQueryRightAfterAChangeSeesIt) {
    const CacheCase& c = GetParam();
    QueryWorld q;
    c.build(q);
    // This query makes the physics read the scene; without it the next one would be a first read
    // and could pass even if the change went unnoticed.
    ASSERT_EQ(q.near(c.mask), c.before) << "before the change";
    c.change(q);
    // Carries out the pending destroy; with time scale 0 it runs no fixed step.
    if (c.frameAfterChange) q.world.tick(1.0f / 60);
    EXPECT_EQ(q.near(c.mask), c.after) << "overlap after the change";
    // A second kind of query, after the first has re-read the scene, agrees.
    Names ray = q.alongX(c.mask);
    // Checked one way: the ray is 100 long and also meets volumes that the unit sphere does not
    // reach, such as the source in CopyMade.
    for (const std::string& name : c.after)
        EXPECT_NE(std::find(ray.begin(), ray.end(), name), ray.end()) << name << " not hit by the ray";
}

INSTANTIATE_TEST_SUITE_P(Physics, QueryCache, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CacheCase>& info) {
                             // gtest takes letters, digits and underscores in these names and
                             // needs them unique, so an id must keep to that.
                             return std::string(info.param.id);
                         });

TEST(QueryCacheSequence, EveryChangeInTurnShowsInTheNextQuery) {
    // One volume changed over and over, a query after each: a stale cache shows as the answer of
    // the change before.
    QueryWorld q;
    GameObject* unit = q.sphere("unit", {});
    // Stays valid throughout, as the steps disable and hide the collider but never destroy it.
    auto* col = unit->getComponent<SphereCollider>();
    struct Step {
        std::function<void()> change;
        Names seen;
    } steps[] = {
        {[&] { unit->setLayer(10); }, {}},
        {[&] { unit->setLayer(9); }, {"unit"}},
        {[&] {
             unit->setPosition({3, 0, 0});
         },
         {}},
        {[&] { col->setRadius(2.5f); }, {"unit"}},
        {[&] {
             // Radius 2.5 at scale 0.1 is 0.25, so the volume at x 3 is out of reach until the
             // scale returns to 1.
             unit->setLocalScale({0.1f, 0.1f, 0.1f});
         },
         {}},
        {[&] {
             unit->setLocalScale({1, 1, 1});
         },
         {"unit"}},
        {[&] { col->setEnabled(false); }, {}},
        {[&] { col->setEnabled(true); }, {"unit"}},
        {[&] { unit->setActive(false); }, {}},
        {[&] { unit->setActive(true); }, {"unit"}},
        {[&] {
             unit->setPosition({5, 0, 0});
         },
         {}},
        {[&] {
             unit->setPosition({0, 0, 0});
         },
         {"unit"}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].change();
        // The steps build on each other, so their order matters: the radius of 2.5 set early is
        // what the scale and position steps count on.
        EXPECT_EQ(q.near(kPlayer), steps[i].seen) << "after step " << i;
    }
}

// A volume's closest point is asked for on its own (the battle asks it for every hit): it must see
// every change of that volume since the last read of the scene.
struct ClosestCase {
    const char* id;
    std::function<GameObject*(QueryWorld&)> build;  // returns the object whose collider is asked
    std::function<void(GameObject&)> change;
    Vec3 closestToFarRight;  // the closest point to (10, 0, 0) after the change
};

void PrintTo(const ClosestCase& c, std::ostream* os) {
    *os << c.id;
}

Collider* colliderOf(GameObject& o) {
    return o.getComponent<Collider>();
}

// Seen from (10, 0, 0) the closest point is the volume's right end, centre plus radius: moved to x
// 3 with radius 0.5 gives 3.5.
const ClosestCase kClosestCases[] = {
    {"Moved",
     [](QueryWorld& q) { return q.sphere("unit", {}); },
     [](GameObject& o) {
         o.setPosition({3, 0, 0});
     },
     {3.5f, 0, 0}},
    {"ParentMoved",
     [](QueryWorld& q) {
         q.sphere("unit", {}, 0.5f, 9, q.world.createObject("holder"));
         return q.find("unit");
     },
     [](GameObject& o) {
         o.parent()->setPosition({3, 0, 0});
     },
     {3.5f, 0, 0}},
    {"TurnedWithAnOffCentreVolume",
     [](QueryWorld& q) {
         GameObject* o = q.sphere("unit", {});
         // The quarter turn swings the centre from z 2 to x 2 while the object stays put, so the
         // right end is at 2.5.
         o->getComponent<SphereCollider>()->setCenter({0, 0, 2});
         return o;
     },
     [](GameObject& o) { o.setRotation(Quat::euler(0, 90, 0)); },
     {2.5f, 0, 0}},
    {"RadiusGrown",
     [](QueryWorld& q) { return q.sphere("unit", {}); },
     [](GameObject& o) { o.getComponent<SphereCollider>()->setRadius(2); },
     {2, 0, 0}},
    {"CentreMoved",
     [](QueryWorld& q) { return q.sphere("unit", {}); },
     [](GameObject& o) {
         o.getComponent<SphereCollider>()->setCenter({3, 0, 0});
     },
     {3.5f, 0, 0}},
    {"OtherLayerAndMoved",
     [](QueryWorld& q) { return q.sphere("unit", {}); },
     [](GameObject& o) {
         // Two changes before one read: taking up the layer must not make the move go unseen.
         o.setLayer(10);
         o.setPosition({3, 0, 0});
     },
     {3.5f, 0, 0}},
    {"BodyMovedByHand",
     [](QueryWorld& q) {
         GameObject* o = q.sphere("rock", {});
         o->addComponent<Rigidbody>();
         return o;
     },
     [](GameObject& o) {
         o.setPosition({3, 0, 0});
     },
     {3.5f, 0, 0}},
    {"BodyAddedAndMoved",
     [](QueryWorld& q) { return q.sphere("rock", {}); },
     [](GameObject& o) {
         o.addComponent<Rigidbody>();
         o.setPosition({3, 0, 0});
     },
     {3.5f, 0, 0}},
};

class ClosestPointCache : public ::testing::TestWithParam<ClosestCase> {};

TEST_P(ClosestPointCache, TheClosestPointRightAfterAChangeSeesIt) {
    const ClosestCase& c = GetParam();
    QueryWorld q;
    GameObject* o = c.build(q);
    Physics::of(q.world)->syncScene();  // the physics has read the scene before the change
    c.change(*o);
    // Asked of the collider itself with no scene query after the change, so bringing the volume up
    // to date is up to this call.
    const Vec3 p = colliderOf(*o)->closestPoint({10, 0, 0});
    EXPECT_NEAR(p.x, c.closestToFarRight.x, 1e-4f);
    EXPECT_NEAR(p.y, c.closestToFarRight.y, 1e-4f);
    EXPECT_NEAR(p.z, c.closestToFarRight.z, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Physics, ClosestPointCache, ::testing::ValuesIn(kClosestCases),
                         [](const ::testing::TestParamInfo<ClosestCase>& info) {
                             return std::string(info.param.id);
                         });

TEST(ClosestPointCacheOthers, AClosestPointLeavesTheOtherChangesForTheNextQuery) {
    // One volume's closest point brings only that volume up to date: a query after it still sees
    // what moved elsewhere.
    QueryWorld q;
    GameObject* asked = q.sphere("asked", {});
    GameObject* other = q.sphere("other", {5, 0, 0});
    ASSERT_EQ(q.near(), Names{"asked"});
    asked->setPosition({3, 0, 0});
    other->setPosition({0, 0, 0});
    EXPECT_NEAR(colliderOf(*asked)->closestPoint({10, 0, 0}).x, 3.5f, 1e-4f);
    // Had the closest point marked the whole scene as read, the move of the other object to the
    // origin would be missed here.
    EXPECT_EQ(q.near(), Names{"other"});
    EXPECT_NEAR(colliderOf(*other)->closestPoint({10, 0, 0}).x, 0.5f, 1e-4f);
}

TEST(ClosestPointCacheOthers, AVolumeMovedForAClosestPointFollowsItsObjectBack) {
    // The closest point moves the volume to where its object went; when the object returns to where
    // the scene last placed it, the next query finds the volume back there too.
    QueryWorld q;
    GameObject* unit = q.sphere("unit", {});
    ASSERT_EQ(q.near(), Names{"unit"});
    unit->setPosition({3, 0, 0});
    EXPECT_NEAR(colliderOf(*unit)->closestPoint({10, 0, 0}).x, 3.5f, 1e-4f);
    unit->setPosition({0, 0, 0});
    // The object is where the last scene read found it, so comparing places alone would see no
    // change, while the volume still stands at x 3; the query has to put it back.
    EXPECT_EQ(q.near(), Names{"unit"});
}

}  // namespace
}  // namespace hv::test
