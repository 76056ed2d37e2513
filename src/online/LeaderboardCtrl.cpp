/*
 * Requests the player's own rank and the top places from the game backend and writes the answers
 * into the ranking view. awake() identifies the player and sends both requests; their callbacks
 * lead to OnOwnRank() and OnTopList(), which don't depend on each other's order. OnTopList() hands
 * each entry to fillPlace(), where the running counter itemsNo decides between the three fixed
 * sections and a new row. Values from the service pass through tolerant readers, so missing or
 * malformed fields become empty text or zero.
 */
#include "online/LeaderboardCtrl.h"

#include <charconv>
#include <limits>
#include <optional>

#include "data/PrefKeys.h"
#include "lobby/LobbyManager.h"
#include "online/LoginCtrl.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Services.h"
#include "platform/ui/Text.h"
#include "rules/Ranking.h"

namespace game {
namespace {

constexpr std::string_view kFail = "Fail";

// The answer's value as text: strings as they stand, numbers in decimal, anything else empty.
std::string textOf(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
    return {};
}

// A score from the service, as text or number. Anything that is not a decimal integer in the int
// range reads as 0, so a bad entry shows level 0 rather than overflowing the decoding.
int32_t scoreOf(const nlohmann::json& v) {
    const std::string text = textOf(v);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so the end check is what refuses
    // "120x". Empty text fails through ec.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    // The value is parsed as 64-bit so that this test can see it: "3000000000" parses but exceeds
    // the int range, and "-5" is below zero, so both give 0.
    if (value < 0 || value > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(value);
}

// The rank as a number when the text is a decimal integer in range, else nothing.
std::optional<int32_t> rankOf(const std::string& text) {
    // Negative numbers pass, so "-1" gives -1 and the caller must test the sign. "12a", "+5" and
    // an empty text give nothing.
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A missing name and a value that is no object both give a shared null, so callers can pass the
// result straight to textOf() or scoreOf(). Otherwise the reference points into the given object
// and lives no longer than it.
const nlohmann::json& member(const nlohmann::json& object, const char* name) {
    static const nlohmann::json none;
    if (!object.is_object()) return none;
    auto it = object.find(name);
    return it == object.end() ? none : *it;
}

void show(const hv::Ref<hv::Text>& text, std::string value) {
    if (text) text->setText(std::move(value));
}
// For what players chose themselves: their ids are shown as typed, never read as markup.
void showPlain(hv::Text* text, std::string value) {
    if (text) text->setPlainText(std::move(value));
}

// Null when the row has no such child or the child has no text; showPlain() accepts that and
// leaves the cell alone.
hv::Text* childText(hv::GameObject& row, std::string_view name) {
    hv::GameObject* child = row.findChild(name);
    return child ? child->getComponent<hv::Text>() : nullptr;
}

}  // namespace

void LeaderboardCtrl::awake() {
    hv::World& w = world();
    hv::Preferences& prefs = w.prefs();
    user_id = pref::ID.read(prefs);
    nick_name = pref::NickName.read(prefs);
    auto* services = hv::Services::of(w);
    if (!services) {
        w.log().warning("LeaderboardCtrl: no game backend on this device; the ranking view stays empty");
        return;
    }
    hv::GameBackend& plugin = services->backend();
    // The own-rank request below names no player, so the identity has to be set before it is sent.
    plugin.setPlayer(user_id, nick_name);
    plugin.setLanguage("English");
    // The callbacks hold this reference and test it before use, since an answer may arrive after
    // the controller has been destroyed.
    hv::Ref<LeaderboardCtrl> self(this);
    plugin.requestOwnRank(level_count_key, [self](const std::string& state, const std::string&,
                                                  const std::string&, const nlohmann::json& answer) {
        if (self) self->OnOwnRank(state, answer);
    });
    plugin.requestRankRange(level_count_key, 1, kTopPlaces,
                            [self](const std::string& state, const std::string&, const std::string&,
                                   const nlohmann::json& answer) {
                                if (self) self->OnTopList(state, answer);
                            });
}

void LeaderboardCtrl::OnOwnRank(const std::string& state, const nlohmann::json& answer) {
    hv::World& w = world();
    // On failure only the id label changes, to "None"; the rank, level and experience labels and
    // the stored rank keep their earlier values.
    if (state != hv::BackendState::Success) {
        w.log().info(kFail);
        show(text_userID_me, "None");
        return;
    }
    const nlohmann::json& ranking = member(answer, "ranking");
    // A successful answer without a ranking skips the rank but still fills the player's own line
    // below.
    if (!ranking.is_null()) {
        const std::string r = textOf(ranking);
        w.log().info(r);
        const std::optional<int32_t> rank = rankOf(r);
        // A ranking of 7, as number or text, shows "Ranks." with 7 on the next line and stores
        // ordinal(7). A 0, a negative number or text such as "-" takes the no-rank branch, so
        // label and preference agree.
        if (!rank || *rank <= 0) {
            // No record on the board (or a place the service cannot have meant).
            show(rankingNo, std::string(ranking::kNoRank));
            pref::RakingNo.write(w.prefs(), ranking::kNoRank);
        } else {
            show(rankingNo, "Ranks.\n" + r);
            pref::RakingNo.write(w.prefs(), ranking::ordinal(*rank));
        }
    }
    if (text_userID_me) showPlain(text_userID_me.get(), LoginCtrl::signedInId(w));
    // The player's own level and experience come from the lobby's current values, not from the
    // answer, and read 0 without a lobby manager.
    const LobbyManager* lobby = lobbyManager.get();
    show(level_me, "LV " + std::to_string(lobby ? lobby->level_Count : 0));
    show(exp_me, "Exp " + std::to_string(lobby ? lobby->exp_Count : 0));
}

void LeaderboardCtrl::OnTopList(const std::string& state, const nlohmann::json& answer) {
    hv::World& w = world();
    if (state != hv::BackendState::Success) {
        w.log().info(kFail);
        return;
    }
    const nlohmann::json& items = member(answer, "items");
    if (items.is_array()) {
        // The view has room for the top places only, whatever the answer holds.
        size_t placed = 0;
        for (const nlohmann::json& entry : items) {
            // The comparison uses the count before the increment: with a limit of 3, placed is 0,
            // 1 and 2 for the entries filled, and the fourth entry stops the loop.
            if (placed++ == static_cast<size_t>(kTopPlaces)) break;
            fillPlace(entry);
        }
    }
    w.log().info("총 항목개수 : " + std::to_string(itemsNo));
}

// The place comes from the order of arrival, not from the entry's "ranking" field, which is only
// logged. The answer therefore has to list its entries from the first place down.
void LeaderboardCtrl::fillPlace(const nlohmann::json& entry) {
    hv::World& w = world();
    for (const char* name : {"ranking", "uuid", "nickname", "score", "data"})
        w.log().info(std::string(name) + " " + textOf(member(entry, name)));
    // Raised before the switch, so a counter at 0 makes the first entry place 1. Nothing here
    // resets it: another list handled by the same controller would continue from the last place.
    ++itemsNo;
    // One score number carries both level and experience, and decodeScore() splits it into the
    // two.
    const ranking::LevelAndExperience le = ranking::decodeScore(scoreOf(member(entry, "score")));
    w.log().info(std::to_string(le.level));
    const std::string uuid = textOf(member(entry, "uuid"));
    // The name on display is derived from the "uuid" field; the entry's "nickname" goes only to
    // the log.
    const std::string name(ranking::shownName(uuid));
    w.log().info("nickname=" + name);
    const std::string level = "LV " + std::to_string(le.level);
    const std::string exp = "Exp " + std::to_string(le.experience);

    // Fills one of the fixed sections. Capturing by reference works because the lambda is used
    // only within this call, while name, level and exp are alive.
    auto section = [&](const hv::Ref<hv::GameObject>& list, const hv::Ref<hv::Text>& id,
                       const hv::Ref<hv::Text>& lv, const hv::Ref<hv::Text>& ex) {
        if (list) list->setActive(true);
        showPlain(id.get(), name);
        show(lv, level);
        show(ex, exp);
    };
    // The first three places return from their cases, so only place 4 and later reach the row code
    // below.
    switch (itemsNo) {
        case 1:
            section(List_Gold, text_userID_gold, level_gold, exp_gold);
            return;
        case 2:
            section(List_Silver, text_userID_silver, level_silver, exp_silver);
            return;
        case 3:
            section(List_Bronze, text_userID_bronze, level_bronze, exp_bronze);
            return;
        default:
            break;
    }
    // The place has already been counted, so a missing template leaves the numbering of later
    // entries unchanged.
    if (!List_Normal) {
        w.log().warning("LeaderboardCtrl: no List_Normal row template; place " + std::to_string(itemsNo) +
                        " is not shown");
        return;
    }
    hv::GameObject* row = w.instantiate(*List_Normal, hv::Vec3{}, hv::Quat{}, parent.get());
    if (!row) return;
    // A copy of a template that is kept inactive would otherwise stay hidden.
    row->setActive(true);
    // These child names must match the objects inside the List_Normal template; renaming one there
    // leaves its cell unfilled without a warning.
    showPlain(childText(*row, "Text_4"), std::to_string(itemsNo));
    showPlain(childText(*row, "Text_UserID"), name);
    showPlain(childText(*row, "Text_Level_Value_Lv"), level);
    showPlain(childText(*row, "Text_Level_Value_Exp"), exp);
}

void LeaderboardCtrl::reflect(hv::ClassBuilder<LeaderboardCtrl>& c) {
    c.field("lobbyManager", &LeaderboardCtrl::lobbyManager)
        .field("user_id", &LeaderboardCtrl::user_id)
        .field("nick_name", &LeaderboardCtrl::nick_name)
        .field("level_count_key", &LeaderboardCtrl::level_count_key)
        .field("kill_count_key", &LeaderboardCtrl::kill_count_key)
        .field("gem_count_key", &LeaderboardCtrl::gem_count_key)
        .field("gold_count_key", &LeaderboardCtrl::gold_count_key)
        .field("win_count_key", &LeaderboardCtrl::win_count_key)
        .field("itemsNo", &LeaderboardCtrl::itemsNo)
        .field("parent", &LeaderboardCtrl::parent)
        .field("List_Gold", &LeaderboardCtrl::List_Gold)
        .field("List_Silver", &LeaderboardCtrl::List_Silver)
        .field("List_Bronze", &LeaderboardCtrl::List_Bronze)
        .field("List_Normal", &LeaderboardCtrl::List_Normal)
        .field("rankingNo", &LeaderboardCtrl::rankingNo)
        .field("text_userID_me", &LeaderboardCtrl::text_userID_me)
        .field("level_me", &LeaderboardCtrl::level_me)
        .field("exp_me", &LeaderboardCtrl::exp_me)
        .field("text_userID_gold", &LeaderboardCtrl::text_userID_gold)
        .field("level_gold", &LeaderboardCtrl::level_gold)
        .field("exp_gold", &LeaderboardCtrl::exp_gold)
        .field("text_userID_silver", &LeaderboardCtrl::text_userID_silver)
        .field("level_silver", &LeaderboardCtrl::level_silver)
        .field("exp_silver", &LeaderboardCtrl::exp_silver)
        .field("text_userID_bronze", &LeaderboardCtrl::text_userID_bronze)
        .field("level_bronze", &LeaderboardCtrl::level_bronze)
        .field("exp_bronze", &LeaderboardCtrl::exp_bronze)
        .method("MyRankingOn", &LeaderboardCtrl::MyRankingOn);
}

}  // namespace game
