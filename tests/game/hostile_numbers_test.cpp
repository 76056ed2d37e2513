// Numbers from outside at their worst: every stored key the game reads, every number of the save
// file and every numeric argument of every remote-callable method, set to the extremes of their
// types. The battles and the lobby run on (under the sanitizers an overflow aborts the test), and
// what the game keeps and saves stays inside the documented ranges.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "battle/GameManager.h"
#include "data/DataManager.h"
#include "data/PrefKeys.h"
#include "data/SaveCodec.h"
#include "data/SaveFile.h"
#include "game/GameProduct.h"
#include "game/GameTypes.h"
#include "platform/PlatformTypes.h"
#include "platform/TestSupport.h"
#include "platform/core/AtomicFile.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Network.h"
#include "rules/GameNames.h"
#include "support/Devices.h"
#include "units/LivingEntity.h"

namespace game {
namespace {

// Picks the record's plain integers for the range check. The pointers refer to field descriptions
// held by the registry, not to a particular GameData.
std::vector<const hv::FieldInfo*> numberFields() {
    std::vector<const hv::FieldInfo*> all, out;
    gameRegistry().find<GameData>()->allFields(all);
    for (const hv::FieldInfo* f : all)
        if (f->valueType == hv::ValueType::Int && !f->isList()) out.push_back(f);
    return out;
}

// A save file with every number of the record at `number` and every flag set.
void writeHostileSave(const std::filesystem::path& dataDir, int32_t number) {
    GameData g;
    std::vector<const hv::FieldInfo*> all;
    gameRegistry().find<GameData>()->allFields(all);
    // The fields are taken from the registry, so a number added to the record is covered here once
    // it is registered.
    for (const hv::FieldInfo* f : all) {
        if (f->isList()) continue;
        if (f->valueType == hv::ValueType::Int) f->set(&g, hv::Value(number));
        if (f->valueType == hv::ValueType::Bool) f->set(&g, hv::Value(true));
    }
    // A fatal assertion needs a function returning void and ends only this helper; the test that
    // called it goes on with the failure recorded.
    ASSERT_TRUE(hv::writeFileAtomically(saveFilePath(dataDir), SaveCodec(gameRegistry()).encode(g)).ok());
}

// Every number of the save file of `dataDir`, as written, is inside its range.
void expectSavedNumbersInRange(const std::filesystem::path& dataDir) {
    // The file must come back as Loaded. Otherwise a missing or unreadable file could pass the
    // range check on default values.
    SaveFileRead r = readSaveFile(SaveCodec(gameRegistry()), saveFilePath(dataDir));
    ASSERT_EQ(r.state, SaveFileState::Loaded) << r.error;
    for (const hv::FieldInfo* f : numberFields()) {
        const auto range = GameData::rangeOf(f->name);
        // A number registered without a range stops the check here, so a new field of the record
        // needs an entry in rangeOf as well.
        ASSERT_TRUE(range) << f->name;
        const int32_t v = f->get(&r.data).asInt();
        EXPECT_GE(v, range->lo) << f->name;
        EXPECT_LE(v, range->hi) << f->name;
    }
}

// A lower bound of 0 is enough to show a wrapped 32-bit total: INT32_MAX + 1 would come out as
// INT32_MIN. The cool times are floats, where the damage to look for is NaN or infinity.
void expectTotalsInRange(const GameManager& gm) {
    EXPECT_GE(gm.level_Count, bounds::kMinLevel);
    EXPECT_LE(gm.level_Count, bounds::kMaxLevel);
    EXPECT_GE(gm.exp_Count, 0);
    EXPECT_GE(gm.gold, 0);
    EXPECT_GE(gm.myoungsung, 0);
    EXPECT_GE(gm.kill_Count, 0);
    EXPECT_GE(gm.win_score, 0);
    EXPECT_GE(gm.remainPilsalCount, 0);
    EXPECT_TRUE(std::isfinite(gm.maxPowerCoolTime));
    EXPECT_TRUE(std::isfinite(gm.maxPilsalCoolTime));
}

// Ordering comparisons with NaN are false, so a unit with NaN health would never count as being at
// or below zero. Objects without a LivingEntity are passed over.
void expectHealthFinite(hv::World& w) {
    w.forEachSceneObject([](hv::GameObject& o) {
        if (auto* life = o.getComponent<LivingEntity>()) {
            EXPECT_TRUE(std::isfinite(life->health())) << o.name();
            EXPECT_TRUE(std::isfinite(life->startingHealth)) << o.name();
        }
    });
}

// The preferences and the save file are two separate sources, so a case gives each its own value;
// the file's numbers are integers and cannot hold the NaN, infinity or text used for the keys.
struct StoredCase {
    const char* what;
    hv::Value stored;  // written under every key of the table
    int32_t saved;     // every number of the save file
    bool singlePlay;   // overrides the mode key so that a whole battle runs
    bool win;
};

// The float 3.4e38 lies just under the largest finite one, so doubling it gives infinity. The
// twenty digits in the last case exceed even a 64-bit integer, so reading them as a number
// overflows.
const StoredCase kStoredCases[] = {
    {"INT_MAX, single-player win", INT32_MAX, INT32_MAX, true, true},
    {"INT_MAX, online loss", INT32_MAX, INT32_MAX, false, false},
    {"INT_MIN, single-player loss", INT32_MIN, INT32_MIN, true, false},
    {"INT_MIN, online win", INT32_MIN, INT32_MIN, false, true},
    {"-1, single-player win", -1, -1, true, true},
    {"-1, online win", -1, -1, false, true},
    {"NaN", NAN, INT32_MAX, true, true},
    {"infinity", INFINITY, INT32_MIN, true, false},
    {"minus infinity", -INFINITY, -1, false, false},
    {"a huge float", 3.4e38f, INT32_MAX, false, true},
    {"a huge negative float", -3.4e38f, INT32_MAX, true, true},
    {"an empty string", "", INT32_MAX, true, true},
    {"a number as text", "99999999999999999999", INT32_MIN, false, true},
};

TEST(HostileNumbers, StoredKeysAndSaveFileAtTheirExtremes) {
    for (const StoredCase& c : kStoredCases) {
        SCOPED_TRACE(c.what);
        // Declared before the world, so the folder is removed only after the world that writes
        // into it is gone.
        hv::test::TempFolder folder;
        hv::WorldConfig cfg = hv::test::quietConfig();
        cfg.assetsDir = HALVICOR_SOURCE_DIR "/assets";
        cfg.dataDir = folder.path();
        cfg.product = gameProduct();
        hv::World w(gameRegistry(), cfg);
        hv::attachPlatformSystems(w);
        // The record and the keys are in place before the scene loads, so the battle starts from
        // them.
        writeHostileSave(folder.path(), c.saved);
        for (std::string_view key : pref::kAllKeys)
            ASSERT_TRUE(w.prefs().set(key, c.stored));
        // Has to follow the loop, which has just put the hostile value under the mode and
        // character keys too.
        if (c.singlePlay) {
            pref::IsSinglePlay.write(w.prefs(), true);
            pref::Selected_PlayerCharacter_Name.write(w.prefs(), "GaunYu");
        }
        ASSERT_TRUE(w.loadSceneNow(scene::stage(1)));
        auto gm = GameManager::instance(w);
        ASSERT_TRUE(gm);
        // Checked before the first frame: the values read at the start must already be in range,
        // not only those brought back by later play.
        expectTotalsInRange(*gm);

        // Three seconds of play. A is pressed at frames 5, 45, 85, 125 and 165, B at 30 and C at
        // 60, and the totals are pushed at frames 0, 50, 100 and 150.
        for (int frame = 0; frame < 180; ++frame) {
            if (frame % 40 == 5) gm->Push_A_Btn();
            if (frame == 30) gm->Push_B_Btn();
            if (frame == 60) gm->Push_C_Btn();
            if (frame % 50 == 0) {
                // Points on top of points, and a kill and a gem on totals the save file may hold at
                // their maximum.
                gm->AddScore(1);
                // With the 1 just added, the plain sum is at least 2147483648, one past INT32_MAX,
                // even when the score started from 0.
                gm->AddScore(INT32_MAX);
                gm->AddKill_Count(1);
                gm->AddMyoungsung(1);
            }
            w.tick(1.0f / 60);
        }
        expectTotalsInRange(*gm);
        gm->Win_VictoryDisplyed(c.win);
        // Two and a half seconds for the result to come up; after a loss winPopUp must still be
        // empty.
        for (int frame = 0; frame < 150; ++frame)
            w.tick(1.0f / 60);
        EXPECT_TRUE(c.win ? gm->winPopUp : !gm->winPopUp);
        expectTotalsInRange(*gm);
        expectHealthFinite(w);
        gm->SaveData();
        expectSavedNumbersInRange(folder.path());

        // The lobby reads the same keys and the same file.
        writeHostileSave(folder.path(), c.saved);
        for (std::string_view key : pref::kAllKeys)
            ASSERT_TRUE(w.prefs().set(key, c.stored));
        ASSERT_TRUE(w.loadSceneNow(scene::Lobby));
        for (int frame = 0; frame < 120; ++frame)
            w.tick(1.0f / 60);
        hv::GameObject* lobby = w.find(object::LobbyManager);
        ASSERT_NE(lobby, nullptr);
        auto* data = lobby->getComponent<DataManager>();
        ASSERT_NE(data, nullptr);
        // Saves exactly what was loaded, with no play between, so the range check is on the load
        // and save path alone.
        data->Save(data->Load());
        expectSavedNumbersInRange(folder.path());
        w.quit();
    }
}

struct OnlineBattle : hv::test::Devices {
    hv::World* master = nullptr;
    hv::World* guest = nullptr;

    void SetUp() override {
        master = &addDevice(gameRegistry(), "M", HALVICOR_SOURCE_DIR "/assets");
        guest = &addDevice(gameRegistry(), "G", HALVICOR_SOURCE_DIR "/assets");
        // Set on both devices before the online scene loads, so neither of them starts a
        // single-player battle.
        for (hv::World* w : {master, guest})
            pref::IsSinglePlay.write(w->prefs(), false);
        joinRoom(*master, *guest);
        for (hv::World* w : {master, guest})
            ASSERT_TRUE(w->loadSceneNow(scene::Online));
        frames(5);
        // A spawned soldier, so the soldiers' own remote calls have a receiver on both devices.
        ASSERT_TRUE(hv::Network::of(*master)->instantiate("Multi_Sword", {0, 0, 0}, hv::Quat{}));
        // Gives the spawn time to reach the guest, where receiverOf() must find the soldier as
        // well.
        frames(2);
    }
};

// Fills the arguments that are not under test. A type not listed gets an empty value.
hv::Value ordinary(hv::ValueType t) {
    switch (t) {
        case hv::ValueType::Bool:
            return false;
        case hv::ValueType::Int:
            return 1;
        case hv::ValueType::Float:
            return 1.0f;
        case hv::ValueType::String:
            return "Normal";
        case hv::ValueType::Vec3:
            return hv::Vec3{};
        default:
            return {};
    }
}

// Bool and String arguments have no extremes here: the empty list makes the caller's loop send
// nothing for them.
std::vector<hv::Value> extremes(hv::ValueType t) {
    constexpr float inf = INFINITY;
    switch (t) {
        case hv::ValueType::Int:
            return {INT32_MAX, INT32_MIN, -1};
        case hv::ValueType::Float:
            return {NAN, inf, -inf, 3.4e38f, -3.4e38f, -1.0f};
        case hv::ValueType::Vec3:
            return {hv::Vec3{NAN, 0, 0}, hv::Vec3{inf, -inf, 0}, hv::Vec3{3.4e38f, -3.4e38f, 3.4e38f}};
        default:
            return {};
    }
}

// The first scene object of `w` with a component of `type` and a network identity.
hv::NetworkView* receiverOf(hv::World& w, const hv::TypeInfo& type) {
    hv::NetworkView* found = nullptr;
    w.forEachSceneObject([&](hv::GameObject& o) {
        // The walk goes on over the remaining objects, and this return keeps the first match.
        if (found) return;
        auto* view = o.getComponent<hv::NetworkView>();
        if (!view) return;
        for (auto& c : o.components())
            if (c->typeInfo() && c->typeInfo()->isA(&type)) found = view;
    });
    return found;
}

TEST_F(OnlineBattle, EveryNumericArgumentOfEveryRemoteCallAtItsExtremes) {
    int sent = 0;
    for (const auto& type : gameRegistry().types()) {
        for (const hv::MethodInfo& m : type->ownMethods()) {
            if (!m.remote) continue;
            SCOPED_TRACE(type->name() + "." + m.name);
            hv::NetworkView* onMaster = receiverOf(*master, *type);
            hv::NetworkView* onGuest = receiverOf(*guest, *type);
            // A remote method added to a type that has no networked object in this scene fails
            // here until SetUp() provides a receiver.
            ASSERT_TRUE(onMaster && onGuest) << "no receiver in the online battle";
            for (size_t i = 0; i < m.params.size(); ++i) {
                for (const hv::Value& x : extremes(m.params[i])) {
                    std::vector<hv::Value> args;
                    for (hv::ValueType p : m.params)
                        args.push_back(ordinary(p));
                    // One argument at a time is extreme and the others are ordinary, so a failure
                    // points to a single value. A method taking an Int and a Float gets 3 + 6 = 9
                    // rounds.
                    args[i] = x;
                    // Both directions are needed, since a call from the guest to the master and
                    // one from the master to the guest arrive on different devices.
                    onMaster->rpc(m.name, hv::RpcTarget::Others, args);
                    onGuest->rpc(m.name, hv::RpcTarget::MasterClient, args);
                    ++sent;
                    // A frame after each pair lets its effects show before the next extreme
                    // arrives.
                    frames(1);
                }
            }
        }
    }
    EXPECT_GT(sent, 0);
    frames(120);
    for (hv::World* w : {master, guest}) {
        SCOPED_TRACE(w->deviceName());
        EXPECT_EQ(net(*w).drops().unknownMethod, 0u) << "every call reached its method";
        // Some extremes have to be turned away as bad arguments. With unknownMethod at 0, a
        // misspelled or unregistered name cannot be the reason for a missing effect.
        EXPECT_GT(net(*w).drops().badArguments, 0u);
        auto gm = GameManager::instance(*w);
        ASSERT_TRUE(gm);
        expectTotalsInRange(*gm);
        expectHealthFinite(*w);
        gm->SaveData();
        expectSavedNumbersInRange(w->dataDir());
    }
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// Every number field of every component of a battle scene at an extreme, as a scene file or a
// console line could set it: the battle runs on and saves numbers in range.
TEST(HostileNumbers, SceneNumbersAtTheirExtremes) {
    struct Case {
        int32_t whole;
        float real;
    };
    for (const Case k : {Case{INT32_MAX, NAN}, Case{INT32_MIN, INFINITY}, Case{-1, -3.4e38f}}) {
        SCOPED_TRACE(k.whole);
        hv::test::TempFolder folder;
        hv::WorldConfig cfg = hv::test::quietConfig();
        cfg.assetsDir = HALVICOR_SOURCE_DIR "/assets";
        cfg.dataDir = folder.path();
        cfg.product = gameProduct();
        hv::World w(gameRegistry(), cfg);
        hv::attachPlatformSystems(w);
        pref::IsSinglePlay.write(w.prefs(), true);
        pref::Selected_PlayerCharacter_Name.write(w.prefs(), "GaunYu");
        ASSERT_TRUE(w.loadSceneNow(scene::stage(1)));
        int changed = 0;
        // The fields are changed after the scene has loaded, so these values reach live components
        // without passing through the reading of keys or of the save file.
        w.forEachSceneObject([&](hv::GameObject& o) {
            for (auto& c : o.components()) {
                const hv::TypeInfo* type = c->typeInfo();
                if (!type) continue;
                std::vector<const hv::FieldInfo*> fields;
                type->allFields(fields);
                for (const hv::FieldInfo* f : fields) {
                    // Leaves plain numbers only: an enum is stored as a number too, but its
                    // extremes are not the subject here.
                    if (f->kind != hv::FieldKind::Value || f->isEnum || f->readOnly) continue;
                    // The setter takes a void*, which carries no type. Converting to hv::Object*
                    // first fixes which address is passed, as base parts of one object may lie at
                    // different addresses.
                    void* self = static_cast<hv::Object*>(c.get());
                    // Counted only when the setter reports success, so the check on changed below
                    // shows that the extremes really went in.
                    if (f->valueType == hv::ValueType::Int && f->set(self, hv::Value(k.whole))) ++changed;
                    if (f->valueType == hv::ValueType::Float && f->set(self, hv::Value(k.real))) ++changed;
                }
            }
        });
        EXPECT_GT(changed, 0);
        auto gm = GameManager::instance(w);
        ASSERT_TRUE(gm);
        for (int frame = 0; frame < 120; ++frame) {
            if (frame % 30 == 5) gm->Push_A_Btn();
            if (frame == 20) gm->Push_B_Btn();
            if (frame == 40) gm->Push_C_Btn();
            w.tick(1.0f / 60);
        }
        gm->Win_VictoryDisplyed(true);
        for (int frame = 0; frame < 150; ++frame)
            w.tick(1.0f / 60);
        // Only the file is checked in this test. The live fields were overwritten directly, so
        // their ranges are not asked about.
        gm->SaveData();
        expectSavedNumbersInRange(folder.path());
    }
}

}  // namespace
}  // namespace game
