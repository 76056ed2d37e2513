// Where the leaderboard view and the chat read the signed-in player's id (the e-mail, or the guest
// id). The login writes it to the stored `ID` when a player signs in or a guest id is made; until
// then there is none. Both components ask here and nowhere else, so the login screen can become the
// source without touching them.
#pragma once

#include <string>

namespace hv {
class World;
}

namespace game {

// The signed-in player's id, or empty when nobody has signed in and no guest id was made yet.
std::string loginEmail(hv::World& world);

}  // namespace game
