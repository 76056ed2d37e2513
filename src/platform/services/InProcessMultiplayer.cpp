/*
 * Plays a multiplayer server for clients living in one process: rooms, spawned objects, remote
 * calls and streamed state. A client's request runs at once under the hub's mutex, changes the
 * shared rooms and queues events in the inboxes of the peers concerned. Each client later calls
 * pump(), which takes its inbox under the lock, updates the client's own view of the room and
 * calls the listener with the lock released. The view therefore lags behind the hub until pump()
 * catches up, and the order in which events are queued is the order in which a listener hears
 * them.
 */
#include "platform/services/InProcessMultiplayer.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <variant>

namespace hv {

namespace inprocess_mp {

// The room as it stood when one player entered, copied under the lock. The client fills its view
// from it in pump(), by which time the real room may have changed; the events queued behind it
// carry those changes.
struct RoomSnapshot {
    std::string name;
    int32_t maxPlayers = 0;
    ActorNumber actor = 0;
    ActorNumber master = 0;
    std::vector<PlayerInfo> players;
};

// Selects the failure callback. There is no value for join-or-create, whose failures are reported
// as Join.
enum class JoinOp : uint8_t { Random, Create, Join };

struct EvConnected {};
struct EvDisconnected {
    DisconnectCause cause;
};
struct EvJoinFailed {
    JoinOp op;
    JoinError code;
    std::string message;
};
struct EvJoined {
    std::shared_ptr<const RoomSnapshot> room;
};
struct EvLeft {};
struct EvPlayerEntered {
    std::shared_ptr<const PlayerInfo> player;
};
struct EvPlayerLeft {
    std::shared_ptr<const PlayerInfo> player;
};
struct EvMasterSwitched {
    std::shared_ptr<const PlayerInfo> master;
};
struct EvLoadScene {
    std::string scene;
};
struct EvFriends {
    std::shared_ptr<const std::vector<FriendInfo>> friends;
};
struct EvSpawn {
    std::shared_ptr<const NetworkSpawn> spawn;
};
struct EvDestroy {
    ViewId view;
    ActorNumber by;
};
struct EvCall {
    std::shared_ptr<const RemoteCall> call;
};
struct EvStream {
    std::shared_ptr<const StreamPacket> packet;
};

// Heavy messages sit behind shared pointers so one payload serves every receiver and an event stays
// small to queue.
using Event =
    std::variant<EvConnected, EvDisconnected, EvJoinFailed, EvJoined, EvLeft, EvPlayerEntered, EvPlayerLeft,
                 EvMasterSwitched, EvLoadScene, EvFriends, EvSpawn, EvDestroy, EvCall, EvStream>;

// Merges several lambdas into one visitor for std::visit. An Event alternative that no lambda
// accepts stops the build, so a new event type must also be handled in pump().
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace inprocess_mp

using namespace inprocess_mp;

// The hub's side of one client. Other clients' threads write to its inbox, while the client reads
// it only through pump().
struct InProcessMultiplayerHub::Peer {
    // Guarded by the hub's mutex.
    std::vector<Event> inbox;
    // Set and cleared by the hub at the moment of the request, whereas the client's own connected_
    // follows when the matching event is delivered.
    bool connected = false;
    // Fixed at connect() and kept until the next connection; rooms and friends are looked up only
    // among equal realms.
    std::string realm;
    std::string gameVersion;
    std::string userId;
    std::string nickName;
    // Null outside a room. Room objects are held by unique_ptr, so this address stays good while
    // the list of rooms grows or shrinks around it.
    Room* room = nullptr;
    ActorNumber actor = 0;
    std::string sceneInFlight;  // last load order queued and not yet delivered
    MultiplayerCounters counters;
    // Last id this peer proposed for a spawn in its room (instantiateAs); ids only grow.
    ViewId lastProposedId = kNoView;
    // Told, under the hub's lock, whenever an event is queued; it must not call back into the hub.
    std::function<void()> wake;

    // The caller holds the hub's mutex. The event is in the inbox before wake runs, so a thread
    // that is woken and then gets the lock will find it.
    void post(Event e) {
        inbox.push_back(std::move(e));
        if (wake) wake();
    }

    // Touched only by the client's own thread, in pump().
    std::vector<Event> delivering;
    // Index of the next event to hand out. Those before it have been moved from and stay in place
    // until the whole batch is done.
    std::size_t cursor = 0;

    // Copies the names as they are now, so payloads already queued keep the old ones. In exit() it
    // must run before the actor number is reset.
    PlayerInfo info() const { return {actor, userId, nickName}; }
};

// One room with all that a late joiner must be told. It exists only while it has members: exit()
// deletes it with the last one.
struct InProcessMultiplayerHub::Room {
    // A spawned object with what is needed to rebuild it on a device that joins later: the spawn,
    // then the kept calls, then the last stream.
    struct LiveObject {
        ViewId id;
        ActorNumber owner;
        std::shared_ptr<const NetworkSpawn> spawn;
        std::vector<std::shared_ptr<const RemoteCall>> kept;  // buffered calls, in the order sent
        std::shared_ptr<const StreamPacket> lastStream;       // what its owner wrote last
    };

    std::string realm;
    std::string gameVersion;
    std::string name;
    RoomOptions options;
    // New members go to the back with a higher number, which keeps the order; exit() relies on it
    // to take the front as the next master.
    std::vector<Peer*> members;  // by increasing actor number
    // Numbers are not reused within a room: if actors 1 and 2 are in and 1 leaves, the next to
    // enter is 3.
    ActorNumber nextActor = 1;
    // Zero only until the first member enters. ownerOf() returns it for scene views, so a change
    // of master hands those over with no further work.
    ActorNumber master = 0;
    std::string scene;
    ViewId nextViewId = kFirstSpawnedViewId;
    // Creation order. Ids grow in it when the hub numbers the spawns; ids proposed from the actors'
    // own ranges (instantiateAs) do not, so lookups go through objectAt (sorted by id, with each
    // object's place in objects): every call and stream finds its object, and a battle keeps hundreds.
    std::vector<LiveObject> objects;
    std::vector<std::pair<ViewId, uint32_t>> objectAt;
    // Scene views have no entry in objects, so their destruction is remembered here, with the
    // actor who did it, and replayed to later joiners.
    std::vector<std::pair<ViewId, ActorNumber>> destroyedSceneViews;
    std::vector<std::shared_ptr<const RemoteCall>> keptSceneCalls;  // buffered calls on scene views
    std::vector<std::shared_ptr<const StreamPacket>> sceneStreams;  // the last one of each scene view

    // A maximum of zero or less means no limit. With a maximum of 2, the room is full from the
    // second member on.
    bool full() const {
        return options.maxPlayers > 0 && static_cast<int32_t>(members.size()) >= options.maxPlayers;
    }
    Peer* memberByActor(ActorNumber actor) const {
        for (Peer* m : members)
            if (m->actor == actor) return m;
        return nullptr;
    }
    // Gives the first entry whose id is not below `id`, which is the place to insert it when
    // absent. With ids 1000 and 1005, asking for 1003 gives the entry of 1005, so callers that
    // look up must compare the id.
    std::vector<std::pair<ViewId, uint32_t>>::iterator indexOf(ViewId id) {
        return std::lower_bound(objectAt.begin(), objectAt.end(), id,
                                [](const auto& entry, ViewId v) { return entry.first < v; });
    }
    std::vector<LiveObject>::iterator findObject(ViewId id) {
        const auto at = indexOf(id);
        return at == objectAt.end() || at->first != id
                   ? objects.end()
                   : objects.begin() + static_cast<std::ptrdiff_t>(at->second);
    }
    // The index entry is made first because the object's place is the size of the list before the
    // push: the third object is recorded at place 2. The id must not be in the room yet.
    void addObject(LiveObject o) {
        objectAt.insert(indexOf(o.id), {o.id, static_cast<uint32_t>(objects.size())});
        objects.push_back(std::move(o));
    }
    // Removes the objects `gone` picks; the rest keep their creation order, and those that moved are
    // found at their new places.
    template <class Gone>
    void eraseObjects(Gone&& gone) {
        // The predicate is called more than once on the same object, so it must give the same
        // answer each time and change nothing.
        const auto first = std::find_if(objects.begin(), objects.end(), gone);
        if (first == objects.end()) return;
        const auto from = static_cast<std::size_t>(first - objects.begin());
        // Index entries go before the objects move, while each place still holds the id it is
        // listed under; after remove_if the tail would no longer hold the removed ids.
        for (auto it = first; it != objects.end(); ++it)
            if (gone(*it)) objectAt.erase(indexOf(it->id));
        objects.erase(std::remove_if(first, objects.end(), gone), objects.end());
        // Only objects from the first removed one on have shifted. Removing 20 from 10, 20, 30
        // leaves 10 at place 0 and rewrites the place of 30 from 2 to 1.
        for (std::size_t i = from; i < objects.size(); ++i)
            indexOf(objects[i].id)->second = static_cast<uint32_t>(i);
    }
    bool sceneViewDestroyed(ViewId id) const {
        return std::any_of(destroyedSceneViews.begin(), destroyedSceneViews.end(),
                           [id](const auto& d) { return d.first == id; });
    }
    // The owner of a live view, or 0 when the room knows no such view. Scene views belong to the master.
    ActorNumber ownerOf(ViewId id) {
        // Scene views are not registered with the hub: an id between kNoView and
        // kFirstSpawnedViewId, both excluded, counts as live until it is listed as destroyed.
        if (id > kNoView && id < kFirstSpawnedViewId) return sceneViewDestroyed(id) ? 0 : master;
        auto it = findObject(id);
        return it == objects.end() ? 0 : it->owner;
    }
};

// The data of the hub and the steps that change it. None of these methods locks, so each caller
// must already hold the hub's mutex.
struct InProcessMultiplayerHub::State {
    // Not owned: a client adds its peer when constructed and takes it out when destroyed.
    std::vector<Peer*> peers;
    std::vector<std::unique_ptr<Room>> rooms;  // creation order
    uint64_t roomSerial = 0;
    MultiplayerCounters totals;

    // Raises the same counter for the peer and for the hub, so the totals still include clients
    // that have since been destroyed.
    void count(Peer& p, uint64_t MultiplayerCounters::*field) {
        ++(p.counters.*field);
        ++(totals.*field);
    }

    Room* findRoom(const std::string& realm, std::string_view name) const {
        for (const auto& r : rooms)
            if (r->realm == realm && r->name == name) return r.get();
        return nullptr;
    }

    // The serial is shared by all realms and only grows. The loop is needed because a player may
    // have picked such a name: if "room-1" is taken in this realm, the result is "room-2".
    std::string generateRoomName(const std::string& realm) {
        std::string name;
        do {
            name = "room-" + std::to_string(++roomSerial);
        } while (findRoom(realm, name));
        return name;
    }

    // The room starts empty with no master, so the caller must pass it straight to enter(). The
    // name must already be known to be free in the peer's realm, as it is not checked here.
    Room& createRoom(Peer& p, std::string name, const RoomOptions& options) {
        auto room = std::make_unique<Room>();
        room->realm = p.realm;
        room->gameVersion = p.gameVersion;
        room->name = std::move(name);
        room->options = options;
        rooms.push_back(std::move(room));
        return *rooms.back();
    }

    static void queueLoad(Peer& p, const std::string& scene) {
        // Drops a repeat of the order queued last while it still waits, so the scene is not loaded
        // twice in a row. A, then B, then A queues all three, since each differs from the one
        // before.
        if (p.sceneInFlight == scene) return;
        p.sceneInFlight = scene;
        p.post(EvLoadScene{scene});
    }

    // The joiner hears of the room, then of its scene, then of every live object (with its kept calls
    // and the last state its owner wrote) and destroyed scene object, then of the kept calls and last
    // states of the scene objects, before anything sent to the room after it joined.
    void enter(Peer& p, Room& room) {
        p.room = &room;
        // The actor number must be set before the snapshot and the entered event are built,
        // because info() copies it.
        p.actor = room.nextActor++;
        p.lastProposedId = kNoView;
        // True only for the creator of the room; later joiners leave the master as it is.
        if (room.members.empty()) room.master = p.actor;
        room.members.push_back(&p);

        // Built after the joiner was added, so the list of players includes the joiner, who gets
        // no separate entered event about itself.
        auto snapshot = std::make_shared<RoomSnapshot>();
        snapshot->name = room.name;
        snapshot->maxPlayers = room.options.maxPlayers > 0 ? room.options.maxPlayers : 0;
        snapshot->actor = p.actor;
        snapshot->master = room.master;
        snapshot->players.reserve(room.members.size());
        for (Peer* m : room.members)
            snapshot->players.push_back(m->info());
        p.post(EvJoined{std::move(snapshot)});

        // The load order comes before the objects because pump() stops at it, which holds the
        // spawns back until the next pump, after the listener was told to load.
        if (!room.scene.empty()) queueLoad(p, room.scene);
        for (const auto& o : room.objects) {
            p.post(EvSpawn{o.spawn});
            for (const auto& call : o.kept)
                p.post(EvCall{call});
            if (o.lastStream) p.post(EvStream{o.lastStream});
        }
        // Scene objects come with the scene itself, so the joiner must be told which ones to
        // remove.
        for (const auto& [id, by] : room.destroyedSceneViews)
            p.post(EvDestroy{id, by});
        // Destroying a scene view leaves its kept calls and stream in the lists, so they are
        // filtered here; otherwise the joiner would get calls for an object it was just told to
        // destroy.
        for (const auto& call : room.keptSceneCalls)
            if (!room.sceneViewDestroyed(call->viewId)) p.post(EvCall{call});
        for (const auto& packet : room.sceneStreams)
            if (!room.sceneViewDestroyed(packet->viewId)) p.post(EvStream{packet});

        auto entered = std::make_shared<const PlayerInfo>(p.info());
        for (Peer* m : room.members)
            if (m != &p) m->post(EvPlayerEntered{entered});
    }

    // The others see the leaver's objects destroyed (in creation order), then the leaver leave, then
    // the new master when the leaver was the master.
    void exit(Peer& p) {
        Room& room = *p.room;
        // Taken while the actor number is still set; a few lines below it becomes 0 and the others
        // could not tell who left.
        auto left = std::make_shared<const PlayerInfo>(p.info());
        const ActorNumber leaver = p.actor;
        // Removed before anything is posted, so the leaver hears none of the events below; its own
        // EvLeft is queued by the caller.
        room.members.erase(std::find(room.members.begin(), room.members.end(), &p));
        p.room = nullptr;
        p.actor = 0;
        // Otherwise an order for the same scene in the next room could be taken for a repeat and
        // dropped.
        p.sceneInFlight.clear();

        // The events go out before eraseObjects, which removes the ids they are read from.
        for (const auto& o : room.objects)
            if (o.owner == leaver)
                for (Peer* m : room.members)
                    m->post(EvDestroy{o.id, leaver});
        room.eraseObjects([leaver](const Room::LiveObject& o) { return o.owner == leaver; });
        // Calls kept on scene objects speak for a device that is gone.
        std::erase_if(room.keptSceneCalls, [leaver](const auto& call) { return call->sender == leaver; });
        std::erase_if(room.sceneStreams, [leaver](const auto& packet) { return packet->sender == leaver; });

        for (Peer* m : room.members)
            m->post(EvPlayerLeft{left});

        if (room.members.empty()) {
            // Destroys the room and makes `room` a dangling reference, hence the return right
            // after.
            std::erase_if(rooms, [&room](const std::unique_ptr<Room>& r) { return r.get() == &room; });
            return;
        }
        if (room.master == leaver) {
            // The longest-standing member takes over, as members are in order of arrival: when 1
            // leaves 1, 2 and 3, the new master is 2.
            room.master = room.members.front()->actor;
            auto master = std::make_shared<const PlayerInfo>(room.members.front()->info());
            for (Peer* m : room.members)
                m->post(EvMasterSwitched{master});
        }
    }

    // Leaves the room first, so the client hears EvLeft and then EvDisconnected. The caller must
    // have checked that the peer is connected, or a second disconnection would be reported.
    void dropConnection(Peer& p, DisconnectCause cause) {
        if (p.room) {
            exit(p);
            p.post(EvLeft{});
        }
        p.connected = false;
        p.post(EvDisconnected{cause});
    }
};

InProcessMultiplayerHub::InProcessMultiplayerHub() : state_(std::make_unique<State>()) {}
InProcessMultiplayerHub::~InProcessMultiplayerHub() = default;

// Lists the rooms of all realms, closed and invisible ones included, in creation order. An
// unlimited room shows a maximum of 0.
std::vector<RoomListing> InProcessMultiplayerHub::rooms() const {
    std::lock_guard lock(mutex_);
    std::vector<RoomListing> out;
    out.reserve(state_->rooms.size());
    for (const auto& r : state_->rooms)
        out.push_back({r->name, r->gameVersion, static_cast<int32_t>(r->members.size()),
                       r->options.maxPlayers > 0 ? r->options.maxPlayers : 0, r->options.isOpen,
                       r->options.isVisible, r->scene});
    return out;
}

MultiplayerCounters InProcessMultiplayerHub::totals() const {
    std::lock_guard lock(mutex_);
    return state_->totals;
}

namespace {

// The game version is part of the key, so clients with different versions do not find each other's
// rooms or see each other as friends online.
std::string realmKey(const ConnectionSettings& settings, const std::string& gameVersion) {
    // Separated by a byte no setting contains in practice, so ("a","bc") and ("ab","c") differ.
    std::string key = settings.appId;
    key += '\x1f';
    key += settings.region;
    key += '\x1f';
    key += gameVersion;
    return key;
}

std::string quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    out += s;
    out += '"';
    return out;
}

}  // namespace

InProcessMultiplayerClient::InProcessMultiplayerClient(std::shared_ptr<InProcessMultiplayerHub> hub)
    : hub_(std::move(hub)), peer_(std::make_unique<Peer>()) {
    // The hub can reach the peer from here on, but nothing is posted to it by other clients before
    // it has connected and entered a room.
    std::lock_guard lock(hub_->mutex_);
    hub_->state_->peers.push_back(peer_.get());
}

InProcessMultiplayerClient::~InProcessMultiplayerClient() {
    std::lock_guard lock(hub_->mutex_);
    auto& state = *hub_->state_;
    auto& p = *peer_;
    // Counted before the connection is dropped, so the closing events queued below are not taken
    // for lost ones. A batch of 5 with 2 delivered and an inbox of 4 gives 3 + 4 = 7.
    const auto undelivered = p.inbox.size() + (p.delivering.size() - p.cursor);
    p.counters.eventsDiscarded += undelivered;
    state.totals.eventsDiscarded += undelivered;
    // Tells the rest of the room and clears the pointers to this peer from it; without this the
    // room would post into freed memory.
    if (p.connected) state.dropConnection(p, DisconnectCause::ClientRequest);
    std::erase(state.peers, &p);
}

// Kept twice: the client's copy belongs to its own thread, and the peer's copy is read under the
// lock by other clients, for instance in findFriends().
void InProcessMultiplayerClient::setUserId(std::string userId) {
    userId_ = std::move(userId);
    std::lock_guard lock(hub_->mutex_);
    peer_->userId = userId_;
}

void InProcessMultiplayerClient::setNickName(std::string nickName) {
    nickName_ = std::move(nickName);
    std::lock_guard lock(hub_->mutex_);
    peer_->nickName = nickName_;
}

bool InProcessMultiplayerClient::connect(const ConnectionSettings& settings, std::string gameVersion) {
    std::lock_guard lock(hub_->mutex_);
    auto& p = *peer_;
    // Refused in a room, because the realm may not change under a peer whose room belongs to the
    // old one.
    if (p.room) return false;
    // A repeated connect keeps the first realm and ignores the new settings, yet still queues the
    // event, so a caller waiting for the callback gets it.
    if (!p.connected) {
        p.connected = true;
        p.realm = realmKey(settings, gameVersion);
        p.gameVersion = std::move(gameVersion);
    }
    p.post(EvConnected{});
    return true;
}

bool InProcessMultiplayerClient::disconnect() {
    std::lock_guard lock(hub_->mutex_);
    if (!peer_->connected) return false;
    hub_->state_->dropConnection(*peer_, DisconnectCause::ClientRequest);
    return true;
}

void InProcessMultiplayerClient::dropConnection(DisconnectCause cause) {
    std::lock_guard lock(hub_->mutex_);
    if (peer_->connected) hub_->state_->dropConnection(*peer_, cause);
}

void InProcessMultiplayerClient::joinRandomRoom() {
    requestJoin(JoinKind::Random, {}, {});
}
void InProcessMultiplayerClient::createRoom(std::string_view name, const RoomOptions& options) {
    requestJoin(JoinKind::Create, name, options);
}
void InProcessMultiplayerClient::joinRoom(std::string_view name) {
    requestJoin(JoinKind::Join, name, {});
}
void InProcessMultiplayerClient::joinOrCreateRoom(std::string_view name, const RoomOptions& options) {
    requestJoin(JoinKind::JoinOrCreate, name, options);
}

// All four ways to join end here. The outcome always comes as an event: enter() queues EvJoined,
// and each failure queues EvJoinFailed with the reason.
void InProcessMultiplayerClient::requestJoin(JoinKind kind, std::string_view name,
                                             const RoomOptions& options) {
    std::lock_guard lock(hub_->mutex_);
    auto& state = *hub_->state_;
    auto& p = *peer_;
    const JoinOp op = kind == JoinKind::Random   ? JoinOp::Random
                      : kind == JoinKind::Create ? JoinOp::Create
                                                 : JoinOp::Join;
    auto fail = [&](JoinError code, std::string message) {
        p.post(EvJoinFailed{op, code, std::move(message)});
    };

    // The order of the checks decides which error is reported when several apply: connection
    // first, then the current room, the name, and last the state of the room found.
    if (!p.connected) return fail(JoinError::NotConnected, "Not connected to the master server.");
    if (p.room) return fail(JoinError::AlreadyInRoom, "Already in room " + quoted(p.room->name) + ".");

    if (kind == JoinKind::Random) {
        // Takes the oldest room that fits, since the list is in creation order. Players thus
        // gather in one room until it is full or closed. No room is created when none fits.
        for (const auto& r : state.rooms)
            if (r->realm == p.realm && r->options.isVisible && r->options.isOpen && !r->full())
                return state.enter(p, *r);
        return fail(JoinError::NoMatchingRoom, "No open room with a free place.");
    }

    // Only a plain create may leave the name empty. Generated names skip the checks below, being
    // neither empty nor taken.
    if (kind == JoinKind::Create && name.empty())
        return state.enter(p, state.createRoom(p, state.generateRoomName(p.realm), options));
    if (name.empty()) return fail(JoinError::InvalidRoomName, "The room name is empty.");
    // The limit counts bytes, not characters, so a name with accented letters reaches it sooner.
    if (name.size() > kMaxRoomNameBytes)
        return fail(JoinError::InvalidRoomName,
                    "The room name is longer than " + std::to_string(kMaxRoomNameBytes) + " bytes.");

    Room* room = state.findRoom(p.realm, name);
    if (kind == JoinKind::Create) {
        if (room) return fail(JoinError::RoomNameTaken, "A room named " + quoted(name) + " already exists.");
        return state.enter(p, state.createRoom(p, std::string(name), options));
    }
    // The search and the creation happen under one lock, so two clients asking for the same new
    // name at once end up in the same room.
    if (!room) {
        if (kind == JoinKind::JoinOrCreate)
            return state.enter(p, state.createRoom(p, std::string(name), options));
        return fail(JoinError::RoomNotFound, "No room named " + quoted(name) + ".");
    }
    // Visibility is not checked here: a hidden room can be joined by anyone who knows its name.
    if (!room->options.isOpen) return fail(JoinError::RoomClosed, "Room " + quoted(name) + " is closed.");
    if (room->full()) return fail(JoinError::RoomFull, "Room " + quoted(name) + " is full.");
    state.enter(p, *room);
}

// Master only. A closed room keeps its members but refuses newcomers, whether they come at random
// or by name.
bool InProcessMultiplayerClient::setRoomOpen(bool open) {
    std::lock_guard lock(hub_->mutex_);
    auto& p = *peer_;
    if (!p.room || p.room->master != p.actor) {
        hub_->state_->count(p, &MultiplayerCounters::roomChangesRefused);
        return false;
    }
    p.room->options.isOpen = open;
    return true;
}

// Master only. Affects the random search alone; joinRoom() still finds the room.
bool InProcessMultiplayerClient::setRoomVisible(bool visible) {
    std::lock_guard lock(hub_->mutex_);
    auto& p = *peer_;
    if (!p.room || p.room->master != p.actor) {
        hub_->state_->count(p, &MultiplayerCounters::roomChangesRefused);
        return false;
    }
    p.room->options.isVisible = visible;
    return true;
}

bool InProcessMultiplayerClient::leaveRoom() {
    std::lock_guard lock(hub_->mutex_);
    auto& p = *peer_;
    if (!p.room) return false;
    hub_->state_->exit(p);
    // EvConnected follows because the peer is still connected and may join again; a lost
    // connection ends with EvDisconnected instead.
    p.post(EvLeft{});
    p.post(EvConnected{});
    return true;
}

bool InProcessMultiplayerClient::loadLevel(std::string_view sceneName) {
    if (sceneName.empty()) return false;
    std::string scene(sceneName);
    std::lock_guard lock(hub_->mutex_);
    auto& p = *peer_;
    // From the master the order goes to the whole room and is recorded for later joiners. From
    // another member, or outside a room, it reaches only the caller and leaves the room's scene
    // unchanged.
    if (p.room && p.room->master == p.actor) {
        Room& room = *p.room;
        // Scene objects destroyed in the previous scene do not exist in the new one.
        room.destroyedSceneViews.clear();
        // Scene view ids may name different objects in the new scene, so old calls and streams
        // must not be replayed there. Spawned objects are kept.
        room.keptSceneCalls.clear();
        room.sceneStreams.clear();
        room.scene = scene;
        for (auto* m : room.members)
            State::queueLoad(*m, scene);
    } else {
        State::queueLoad(p, scene);
    }
    return true;
}

bool InProcessMultiplayerClient::findFriends(const std::vector<std::string>& userIds) {
    std::lock_guard lock(hub_->mutex_);
    auto& state = *hub_->state_;
    auto& p = *peer_;
    // One search at a time: the flag is set below and cleared when pump() delivers the list or a
    // disconnection.
    if (!p.connected || friendSearchWaiting_) return false;
    auto found = std::make_shared<std::vector<FriendInfo>>();
    found->reserve(userIds.size());
    for (const auto& id : userIds) {
        // One answer per requested id, in the order asked, duplicates included. It stays offline
        // when no peer matches.
        FriendInfo info{id};
        for (const auto* other : state.peers) {
            // An empty id matches nobody; otherwise it would match each peer that has not set one.
            if (id.empty() || !other->connected || other->realm != p.realm || other->userId != id) continue;
            info.isOnline = true;
            if (other->room) {
                info.isInRoom = true;
                info.roomName = other->room->name;
            }
            break;
        }
        found->push_back(std::move(info));
    }
    p.post(EvFriends{std::move(found)});
    friendSearchWaiting_ = true;
    return true;
}

ViewId InProcessMultiplayerClient::instantiate(std::string_view templateName, Vec3 position, Quat rotation,
                                               std::vector<Value> data) {
    // Depends on the arguments alone, so it is worked out before the lock to hold up the other
    // clients less.
    const bool valid = !templateName.empty() && areNetworkValues(data);
    std::lock_guard lock(hub_->mutex_);
    auto& p = *peer_;
    // The last value is not handed out, so the increment below cannot overflow.
    if (!p.room || !valid || p.room->nextViewId == INT32_MAX) {
        hub_->state_->count(p, &MultiplayerCounters::spawnsRefused);
        return kNoView;
    }
    Room& room = *p.room;
    const ViewId id = room.nextViewId++;
    auto spawn = std::make_shared<const NetworkSpawn>(
        NetworkSpawn{id, p.actor, std::string(templateName), position, rotation, std::move(data)});
    // The caller gets no event: it learns the id from the return value, while the others learn it
    // from the spawn. One payload serves them all and later joiners too.
    for (auto* m : room.members)
        if (m != &p) m->post(EvSpawn{spawn});
    room.addObject({id, p.actor, std::move(spawn), {}});
    return id;
}

// Lets a client choose the id itself, from a range that belongs to its actor number, instead of
// taking the hub's next one.
ViewId InProcessMultiplayerClient::instantiateAs(ViewId proposed, std::string_view templateName,
                                                 Vec3 position, Quat rotation, std::vector<Value> data) {
    const bool valid = !templateName.empty() && areNetworkValues(data);
    std::lock_guard lock(hub_->mutex_);
    auto& p = *peer_;
    const ViewId first = p.room ? firstViewIdOf(p.actor) : kNoView;
    // Comparing with `first` before subtracting keeps the difference from going negative. If the
    // range were 100 ids from 5000, 5000 to 5099 would fit; after 5010 was used, 5010 is refused
    // and 5011 accepted, even if the object is gone.
    const bool inRange = first != kNoView && proposed >= first && proposed - first < kViewIdsPerActor &&
                         proposed > p.lastProposedId;
    // Without a room inRange is false, so the test ends before p.room is used.
    if (!valid || !inRange || p.room->findObject(proposed) != p.room->objects.end()) {
        hub_->state_->count(p, &MultiplayerCounters::spawnsRefused);
        return kNoView;
    }
    Room& room = *p.room;
    p.lastProposedId = proposed;
    auto spawn = std::make_shared<const NetworkSpawn>(
        NetworkSpawn{proposed, p.actor, std::string(templateName), position, rotation, std::move(data)});
    for (auto* m : room.members)
        if (m != &p) m->post(EvSpawn{spawn});
    room.addObject({proposed, p.actor, std::move(spawn), {}});
    return proposed;
}

// The function runs on the thread of whichever client posts the event, with the hub locked. An
// empty one turns waking off.
void InProcessMultiplayerClient::setWakeup(std::function<void()> wake) {
    std::lock_guard lock(hub_->mutex_);
    peer_->wake = std::move(wake);
}

// Counts within this client and asks the hub nothing, so no lock is taken. Gives kNoView once the
// ids below kFirstSpawnedViewId are used up.
ViewId InProcessMultiplayerClient::allocateSceneViewId() {
    if (nextSceneViewId_ >= kFirstSpawnedViewId) return kNoView;
    return nextSceneViewId_++;
}

SendStatus InProcessMultiplayerClient::destroy(ViewId viewId) {
    std::lock_guard lock(hub_->mutex_);
    auto& state = *hub_->state_;
    auto& p = *peer_;
    if (!p.room) {
        state.count(p, &MultiplayerCounters::destroysRefused);
        return SendStatus::NotInRoom;
    }
    Room& room = *p.room;
    const ActorNumber owner = room.ownerOf(viewId);
    // Covers ids never used and views already destroyed, so a second destroy of the same view is
    // refused and the others hear of it once.
    if (owner == 0) {
        state.count(p, &MultiplayerCounters::destroysRefused);
        return SendStatus::UnknownView;
    }
    if (owner != p.actor) {
        state.count(p, &MultiplayerCounters::destroysNotOwner);
        return SendStatus::NotOwner;
    }
    // A scene view is added to the destroyed list, a spawned object is simply forgotten: either
    // way a later joiner does not end up with it.
    if (viewId < kFirstSpawnedViewId)
        room.destroyedSceneViews.emplace_back(viewId, p.actor);
    else
        room.eraseObjects([viewId](const Room::LiveObject& o) { return o.id == viewId; });
    // The caller is left out and has to remove its own copy.
    for (auto* m : room.members)
        if (m != &p) m->post(EvDestroy{viewId, p.actor});
    return SendStatus::Sent;
}

RemoteCallResult InProcessMultiplayerClient::rpc(ViewId viewId, std::string_view method, RpcTarget target,
                                                 std::vector<Value> args) {
    const bool valid = !method.empty() && areNetworkValues(args);
    std::lock_guard lock(hub_->mutex_);
    auto& state = *hub_->state_;
    auto& p = *peer_;
    RemoteCallResult result;
    if (!p.room) {
        state.count(p, &MultiplayerCounters::callsWithoutRoom);
        return result;
    }
    if (!valid) {
        state.count(p, &MultiplayerCounters::callsRefused);
        result.status = SendStatus::BadArguments;
        return result;
    }
    Room& room = *p.room;
    // The view must exist, but the sender need not own it: any member may call a method on it,
    // unlike destroy() and sendStream().
    if (room.ownerOf(viewId) == 0) {
        state.count(p, &MultiplayerCounters::callsRefused);
        result.status = SendStatus::UnknownView;
        return result;
    }

    result.status = SendStatus::Sent;
    state.count(p, &MultiplayerCounters::callsSent);
    std::shared_ptr<const RemoteCall> call;
    // Builds the message for the first receiver and shares it with the rest. The arguments are
    // moved into it, so it must be built only once, which the null check ensures.
    auto deliver = [&](Peer& to) {
        if (!call)
            call = std::make_shared<const RemoteCall>(
                RemoteCall{viewId, p.actor, target, std::string(method), std::move(args)});
        to.post(EvCall{call});
        ++result.recipients;
    };
    switch (target) {
        case RpcTarget::All:
        case RpcTarget::Others:
        case RpcTarget::AllBuffered:
        case RpcTarget::OthersBuffered:
            // The hub does not send the call back to the sender but asks it to run the method
            // itself. For All in a room of three, recipients is 2 and runLocally is true.
            result.runLocally = target == RpcTarget::All || target == RpcTarget::AllBuffered;
            for (auto* m : room.members)
                if (m != &p) deliver(*m);
            if (target == RpcTarget::AllBuffered || target == RpcTarget::OthersBuffered) {
                // Alone in the room, deliver() has not run, but the call must still be built for
                // those who join later.
                if (!call)
                    call = std::make_shared<const RemoteCall>(
                        RemoteCall{viewId, p.actor, target, std::string(method), std::move(args)});
                if (viewId < kFirstSpawnedViewId)
                    room.keptSceneCalls.push_back(call);
                else if (auto it = room.findObject(viewId); it != room.objects.end())
                    it->kept.push_back(call);
            }
            break;
        case RpcTarget::MasterClient:
            // The master calling itself runs the method locally, with no recipients; otherwise
            // exactly one peer gets the call.
            if (room.master == p.actor)
                result.runLocally = true;
            else if (Peer* master = room.memberByActor(room.master))
                deliver(*master);
            break;
    }
    return result;
}

SendStatus InProcessMultiplayerClient::sendStream(ViewId viewId, std::vector<Value> values) {
    const bool valid = areNetworkValues(values);
    std::lock_guard lock(hub_->mutex_);
    auto& state = *hub_->state_;
    auto& p = *peer_;
    if (!p.room) {
        state.count(p, &MultiplayerCounters::streamsWithoutRoom);
        return SendStatus::NotInRoom;
    }
    if (!valid) {
        state.count(p, &MultiplayerCounters::streamsRefused);
        return SendStatus::BadArguments;
    }
    Room& room = *p.room;
    const ActorNumber owner = room.ownerOf(viewId);
    if (owner == 0) {
        state.count(p, &MultiplayerCounters::streamsRefused);
        return SendStatus::UnknownView;
    }
    // Only the owner may write state; for scene views that is the master of the moment.
    if (owner != p.actor) {
        state.count(p, &MultiplayerCounters::streamsNotOwner);
        return SendStatus::NotOwner;
    }
    state.count(p, &MultiplayerCounters::streamsSent);
    auto packet = std::make_shared<const StreamPacket>(StreamPacket{viewId, p.actor, std::move(values)});
    for (auto* m : room.members)
        if (m != &p) m->post(EvStream{packet});
    // Kept for devices that join later: they start from the latest state, not the first one.
    if (viewId < kFirstSpawnedViewId) {
        // One packet per scene view: a newer one replaces the old in place, so the list grows with
        // the number of views and not with the number of sends.
        auto kept = std::find_if(room.sceneStreams.begin(), room.sceneStreams.end(),
                                 [viewId](const auto& s) { return s->viewId == viewId; });
        if (kept != room.sceneStreams.end())
            *kept = std::move(packet);
        else
            room.sceneStreams.push_back(std::move(packet));
    } else if (auto it = room.findObject(viewId); it != room.objects.end()) {
        it->lastStream = std::move(packet);
    }
    return SendStatus::Sent;
}

MultiplayerCounters InProcessMultiplayerClient::counters() const {
    std::lock_guard lock(hub_->mutex_);
    return peer_->counters;
}

// Called when leaving or losing the room. Touches only the client's own view, so it needs no lock.
void InProcessMultiplayerClient::clearRoomView() {
    roomName_.clear();
    maxPlayers_ = 0;
    actorNumber_ = 0;
    masterActorNumber_ = 0;
    players_.clear();
}

// Must be called from the client's own thread. Returns how many events this call handed to the
// listener, not counting those a nested pump delivered.
std::size_t InProcessMultiplayerClient::pump(MultiplayerListener& listener) {
    auto& p = *peer_;
    if (!queueRunning_) return 0;
    {
        std::lock_guard lock(hub_->mutex_);
        if (p.cursor == p.delivering.size()) {
            // Swapping keeps both buffers' capacity, so a steady stream queues without allocating.
            p.delivering.clear();
            p.cursor = 0;
            std::swap(p.delivering, p.inbox);
        } else {
            // Events are left from a pump that stopped early, and newer ones must go behind them.
            // With 10 taken and a stop after the third, the inbox is added after the remaining 7.
            std::move(p.inbox.begin(), p.inbox.end(), std::back_inserter(p.delivering));
            p.inbox.clear();
        }
    }

    std::size_t delivered = 0;
    bool stop = false;
    // Index-based, and each event moved out before its callback, so a listener that pumps again from
    // inside a callback continues the same queue instead of corrupting it.
    while (!stop && queueRunning_ && p.cursor < p.delivering.size()) {
        // The cursor moves on before the callback, so a nested pump starts with the next event. It
        // may also clear or grow the vector, which is why no reference into it is kept.
        Event event = std::move(p.delivering[p.cursor++]);
        ++delivered;
        std::visit(Overloaded{
                       [&](EvConnected&) {
                           // In each handler the client's view changes before the callback, so a
                           // listener that asks the client sees the new state.
                           connected_ = true;
                           listener.onConnectedToMaster();
                       },
                       [&](EvDisconnected& e) {
                           connected_ = false;
                           // Allows a new search after reconnecting, without waiting for an answer
                           // from before.
                           friendSearchWaiting_ = false;
                           clearRoomView();
                           listener.onDisconnected(e.cause);
                       },
                       [&](EvJoinFailed& e) {
                           switch (e.op) {
                               case JoinOp::Random:
                                   listener.onJoinRandomFailed(e.code, e.message);
                                   break;
                               case JoinOp::Create:
                                   listener.onCreateRoomFailed(e.code, e.message);
                                   break;
                               case JoinOp::Join:
                                   listener.onJoinRoomFailed(e.code, e.message);
                                   break;
                           }
                       },
                       [&](EvJoined& e) {
                           roomName_ = e.room->name;
                           maxPlayers_ = e.room->maxPlayers;
                           actorNumber_ = e.room->actor;
                           masterActorNumber_ = e.room->master;
                           players_ = e.room->players;
                           listener.onJoinedRoom();
                       },
                       [&](EvLeft&) {
                           clearRoomView();
                           listener.onLeftRoom();
                       },
                       [&](EvPlayerEntered& e) {
                           players_.push_back(*e.player);
                           listener.onPlayerEntered(*e.player);
                       },
                       [&](EvPlayerLeft& e) {
                           const ActorNumber actor = e.player->actorNumber;
                           std::erase_if(players_,
                                         [actor](const PlayerInfo& pl) { return pl.actorNumber == actor; });
                           listener.onPlayerLeft(*e.player);
                       },
                       [&](EvMasterSwitched& e) {
                           masterActorNumber_ = e.master->actorNumber;
                           listener.onMasterClientSwitched(*e.master);
                       },
                       [&](EvLoadScene& e) {
                           {
                               std::lock_guard lock(hub_->mutex_);
                               // Cleared only if no later order took its place: with A and B
                               // queued, delivering A leaves B marked as waiting. From here on the
                               // same scene can be ordered again.
                               if (p.sceneInFlight == e.scene) p.sceneInFlight.clear();
                           }
                           // Ends this pump so that the listener can load the scene before the
                           // events behind it, such as spawns meant for that scene, are delivered
                           // by the next one.
                           stop = true;
                           listener.onLoadScene(e.scene);
                       },
                       [&](EvFriends& e) {
                           friendSearchWaiting_ = false;
                           listener.onFriendList(*e.friends);
                       },
                       [&](EvSpawn& e) { listener.onSpawn(*e.spawn); },
                       [&](EvDestroy& e) { listener.onDestroy(e.view, e.by); },
                       [&](EvCall& e) { listener.onRemoteCall(*e.call); },
                       [&](EvStream& e) { listener.onStream(*e.packet); },
                   },
                   event);
    }
    // Drops the used-up entries at once but keeps the capacity. After a nested pump has already
    // cleared them, both values are 0 and this changes nothing.
    if (p.cursor == p.delivering.size()) {
        p.delivering.clear();
        p.cursor = 0;
    }
    return delivered;
}

}  // namespace hv
