// The spawner of a battlefield: regular waves of soldiers for both sides from their spawn points, the
// gold each soldier costs, the headquarters when a side has none, the horn item's extra wave, and the
// stage heroes shown in single-player battles. Online it runs on the master client and creates the
// soldiers of both players by networked spawn.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/services/NetworkView.h"

namespace game {

class EnemyMulti;

class EnemySpawner : public hv::Behaviour, public hv::StreamObserver {
public:
    // The opposing side's and the own side's templates; index 1 is the headquarters.
    std::vector<hv::Ref<hv::GameObject>> enemyTemplates;
    std::vector<hv::Ref<hv::GameObject>> ourTemplates;
    std::vector<hv::Ref<hv::GameObject>> bossPlayers;
    // Index 0 is the own side's spawn point, index 1 the opposing side's.
    std::vector<hv::Ref<hv::GameObject>> spawnPoints;
    float damageMax = 1;
    float damageMin = 2;
    float healthMax = 40;
    float healthMin = 60;
    float speedMax = 1.5f;
    float speedMin = 1;
    float delta_Make_Enemy_start_Time = 0;
    std::vector<hv::Ref<EnemyMulti>> enemyMultis;
    std::vector<hv::Ref<EnemyMulti>> OurMultis;
    int32_t enemyCount = 0;
    int32_t wave = 1;
    int32_t spawnCount = 2;

    void SpawnWave_Enemy();
    void Spawn_By_Godong(int32_t spawnCountEnemy, int32_t spawnCountOur);
    void Spawn_By_Godong_by_Item(bool isMaster);
    void CreatEnemy(float intensity, int32_t count);
    void CreatOur(float intensity, int32_t count);
    void UpdateUI();
    void DisplayUI_SpwanCenter();
    void DisplayUI_SpwanFail();
    // Puts the soldier on the list of the own side (OurMultis) or of the opposing side (enemyMultis),
    // which it leaves when it dies. Also used for the mercenaries the building menu buys.
    void JoinSide(EnemyMulti& soldier, bool ours);

    void awake() override;
    void start() override;
    void update() override;
    void onStreamWrite(hv::StreamWriter& out) override;
    void onStreamRead(hv::StreamReader& in) override;

    static void reflect(hv::ClassBuilder<EnemySpawner>& c);

private:
    bool onlineBattle();
    bool onMaster();
    bool singlePlay();
    // A copy of the template at the spawn point: plain in single-player, networked online.
    hv::GameObject* createAt(const hv::Ref<hv::GameObject>& original, size_t spawnPoint);
    void watchDeath(EnemyMulti& soldier, bool ours);
    void sendToSpawner(std::string_view method, hv::RpcTarget target);
    bool acceptFromMaster(std::string_view method);
    void remoteDisplayUI_SpwanCenter();
    void remoteDisplayUI_SpwanFail();
    std::vector<hv::GameObject*> centers_;
};

}  // namespace game
