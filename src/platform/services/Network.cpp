/*
 * Joins the world to its multiplayer client: it maps view ids to live objects, carries spawns,
 * destroys, calls and streams both ways, and passes room events on to scripts. beginFrame() pumps
 * the client, which calls back into the methods here, and then holds sends; endFrame() adds the
 * state streams and releases them. Incoming messages find their object through views_, and
 * currentSender_ tells whose remote call is running. A scene load pauses delivery until endFrame()
 * finds it no longer pending.
 */
#include "platform/services/Network.h"

#include "platform/reflect/Registry.h"

namespace hv {

Network::Network(World& world, std::unique_ptr<MultiplayerService> client)
    : world_(world), client_(std::move(client)) {}

Network::~Network() = default;

// ---- views ----

void Network::registerView(NetworkView& v) {
    // Id 0 marks a view that has no network id, and several views can be in that state, so it is
    // not used as a key.
    if (v.viewId == 0) return;
    views_[v.viewId] = Ref<NetworkView>(&v);
}

void Network::unregisterView(NetworkView& v) {
    auto it = views_.find(v.viewId);
    // The entry goes only if it still points at v: when another view has since been registered
    // under the same id, removing the old one must not take out the new one.
    if (it != views_.end() && it->second.get() == &v) views_.erase(it);
}

NetworkView* Network::view(ViewId id) const {
    auto it = views_.find(id);
    return it == views_.end() ? nullptr : it->second.get();
}

void Network::assignSceneViews() {
    // Ids restart at 1 and follow the order in which the scene's objects are walked, so devices
    // agree on them only if that walk is the same on each. Views that already carry an id keep it.
    client_->resetSceneViewIds();
    std::vector<NetworkView*> sceneViews;
    world_.forEachSceneObject([&](GameObject& o) {
        std::vector<NetworkView*> vs;
        o.getComponents(vs);
        for (NetworkView* v : vs)
            if (v->viewId == 0) sceneViews.push_back(v);
    });
    for (NetworkView* v : sceneViews) {
        v->viewId = client_->allocateSceneViewId();
        registerView(*v);
    }
}

void Network::sceneLoadRequested() {
    pausedForLoad_ = true;
    client_->setMessageQueueRunning(false);
}

void Network::sceneLoaded() {
    assignSceneViews();
}

void Network::sceneUnloading() {
    // Copies this device owns go with the scene; the room must forget them too, or devices that join
    // later would still be sent them.
    if (!client_->inRoom()) return;
    // Ids are gathered first, so the client is not called while views_ is being walked. Scene
    // views (ids below 100000), copies owned by others and objects whose root is kept across
    // scenes are left out. The local objects are not destroyed here.
    std::vector<ViewId> owned;
    for (auto& [id, ref] : views_) {
        NetworkView* v = ref.get();
        if (v && id >= kFirstSpawnedViewId && v->ownerActor == client_->actorNumber() &&
            !v->gameObject().root()->keptAcrossScenes())
            owned.push_back(id);
    }
    for (ViewId id : owned)
        client_->destroy(id);
}

// ---- spawn and destroy ----

GameObject* Network::instantiate(std::string_view templateName, Vec3 position, Quat rotation,
                                 std::vector<Value> data) {
    // The template is checked before an id is asked for, so an unknown name announces nothing.
    // Outside a room the result is a plain local copy with no view id, owner or data set on it.
    GameObject* original = world_.findTemplate(templateName);
    if (!original) return nullptr;
    if (!client_->inRoom()) return world_.instantiate(*original, position, rotation);
    std::vector<Value> copyOfData = data;
    ViewId id = client_->instantiate(templateName, position, rotation, std::move(data));
    if (id == kNoView) {
        world_.log().error("Networked spawn of '" + std::string(templateName) + "' was refused.");
        return nullptr;
    }
    const ActorNumber me = client_->actorNumber();
    return world_.instantiate(*original, position, rotation, nullptr, [&](GameObject& copy) {
        NetworkView* v = copy.getComponent<NetworkView>();
        if (!v) v = copy.addComponent<NetworkView>();
        v->viewId = id;
        v->ownerActor = me;
        v->instantiationData = std::move(copyOfData);
    });
}

void Network::onSpawn(const NetworkSpawn& s) {
    GameObject* original = world_.findTemplate(s.templateName);
    if (!original) {
        ++drops_.badSpawns;
        world_.log().error("A networked spawn names no template: '" + s.templateName + "'.");
        return;
    }
    world_.instantiate(*original, s.position, s.rotation, nullptr, [&](GameObject& copy) {
        NetworkView* v = copy.getComponent<NetworkView>();
        if (!v) v = copy.addComponent<NetworkView>();
        v->viewId = s.viewId;
        v->ownerActor = s.owner;
        v->instantiationData = s.data;
    });
}

// A networked object in a room is announced to the others before it is destroyed here, and a
// device that does not own it changes nothing. Without a view id, or outside a room, the destroy
// is purely local.
void Network::destroy(GameObject& object) {
    NetworkView* v = object.getComponent<NetworkView>();
    if (v && v->viewId != 0 && client_->inRoom()) {
        if (!v->isMine()) {
            world_.log().error("Only the owner destroys the networked object '" + object.name() + "'.");
            return;
        }
        client_->destroy(v->viewId);
    }
    world_.destroy(&object);
}

void Network::onDestroy(ViewId id, ActorNumber) {
    NetworkView* v = view(id);
    if (!v) {
        ++drops_.unknownView;
        return;
    }
    world_.destroy(&v->gameObject());
}

// ---- remote calls ----

bool Network::runCall(NetworkView& view, std::string_view method, const std::vector<Value>& args,
                      ActorNumber sender) {
    GameObject& o = view.gameObject();
    // Every component with a matching remote method is called, not just the first; false means
    // none matched. Targets are collected before any runs because a called method may destroy or
    // add components, and a Ref that has become null is skipped.
    std::vector<Component*> targets;
    std::vector<const MethodInfo*> methods;
    for (auto& c : o.components()) {
        const TypeInfo* t = c->typeInfo();
        if (!t) continue;
        const MethodInfo* m = t->findMethod(method, args);
        if (m && m->remote && !m->returnsRoutine) {
            targets.push_back(c.get());
            methods.push_back(m);
        }
    }
    if (targets.empty()) return false;
    std::vector<Ref<Component>> refs(targets.begin(), targets.end());
    // A method may itself send a call that runs here at once, so the sender is saved and put back.
    // If device 1, running a call from device 2, sends one to All, the inner run sees 1 and the
    // outer sees 2 again afterwards.
    const ActorNumber outer = currentSender_;
    currentSender_ = sender;
    for (size_t i = 0; i < refs.size(); ++i) {
        Component* c = refs[i].get();
        if (!c) continue;
        // Each target converts its own copy, since one component may take a float where another
        // takes an int: 3 becomes 3.0 for the first and stays 3 for the second.
        std::vector<Value> conv = args;
        for (size_t k = 0; k < conv.size(); ++k)
            if (methods[i]->params[k] == ValueType::Float && conv[k].is(ValueType::Int))
                conv[k] = Value(static_cast<float>(conv[k].asInt()));
        methods[i]->invoke(static_cast<Object*>(c), conv);
    }
    currentSender_ = outer;
    return true;
}

RemoteCallResult Network::rpc(NetworkView& v, std::string_view method, RpcTarget target,
                              std::vector<Value> args) {
    // args is moved into the client call, so the local run needs its own copy. A view without an
    // id keeps the default result, NotInRoom, and runs nothing.
    std::vector<Value> local = v.viewId != 0 ? args : std::vector<Value>{};
    RemoteCallResult r =
        v.viewId != 0 ? client_->rpc(v.viewId, method, target, std::move(args)) : RemoteCallResult{};
    if (r.status == SendStatus::BadArguments)
        world_.log().error("Remote call '" + std::string(method) + "' has arguments that cannot travel.");
    if (r.runLocally && !runCall(v, method, local, client_->actorNumber())) {
        ++drops_.unknownMethod;
        world_.log().error("Remote call '" + std::string(method) + "' found no such method on '" +
                           v.gameObject().name() + "'.");
    }
    return r;
}

void Network::onRemoteCall(const RemoteCall& call) {
    NetworkView* v = view(call.viewId);
    if (!v) {
        ++drops_.unknownView;
        world_.log().warning("Remote call '" + call.method + "' for view " + std::to_string(call.viewId) +
                             ", which this device does not have; dropped.");
        return;
    }
    if (!runCall(*v, call.method, call.args, call.sender)) {
        ++drops_.unknownMethod;
        world_.log().warning("Remote call '" + call.method + "' from device " + std::to_string(call.sender) +
                             " matches no method of '" + v->gameObject().name() +
                             "' taking those arguments; dropped.");
    }
}

bool Network::currentCallFromMaster() const {
    // Without the zero test, a sender of 0 would match a master number of 0 and pass as the
    // master.
    return currentSender_ != 0 && currentSender_ == client_->masterActorNumber();
}

void Network::refuseNotFromMaster(std::string_view method) {
    // This only counts and logs, like the two refusals below. It must be called while the remote
    // call is still running, so that currentSender_ names the right device, and the caller has to
    // return by itself.
    ++drops_.notFromMaster;
    world_.log().warning("Remote call '" + std::string(method) + "' from device " +
                         std::to_string(currentSender_) + " refused: only the master client sends it.");
}

void Network::refuseBadArguments(std::string_view method, std::string_view what) {
    ++drops_.badArguments;
    world_.log().warning("Remote call '" + std::string(method) + "' from device " +
                         std::to_string(currentSender_) + " refused: " + std::string(what) + ".");
}

void Network::refuseWrongSender(std::string_view method, std::string_view why) {
    ++drops_.wrongSender;
    world_.log().warning("Remote call '" + std::string(method) + "' from device " +
                         std::to_string(currentSender_) + " refused: " + std::string(why) + ".");
}

void Network::loadLevel(std::string_view sceneName) {
    // In a room the request goes to the client and comes back through onLoadScene() during a pump,
    // so nothing is loaded yet when this returns.
    if (client_->inRoom())
        client_->loadLevel(sceneName);
    else
        world_.loadScene(sceneName);
}

void Network::onLoadScene(const std::string& sceneName) {
    world_.loadScene(sceneName);
}

// ---- streams ----

void Network::sendStreams() {
    const int32_t rate = client_->sendRate();
    if (rate <= 0) return;
    const double now = world_.time().unscaledTime;
    // The small margin absorbs rounding. The next send is counted from now, not from when this one
    // was due, so a late frame causes no burst. At rate 10 with frames every 0.03 s, a send at 0
    // sets the next for 0.10; it goes at 0.12, and the following one at 0.24.
    if (now + 1e-9 < nextSend_) return;
    nextSend_ = now + 1.0 / rate;
    for (auto& [id, ref] : views_) {
        NetworkView* v = ref.get();
        if (!v || !v->isMine() || !v->gameObject().activeInHierarchy()) continue;
        // All observers of one object write into one packet in component order, and onStream()
        // hands them one reader in that same way, so they must be ordered alike on both devices
        // and read what they wrote.
        StreamWriter w;
        bool any = false;
        for (auto& c : v->gameObject().components())
            if (auto* obs = dynamic_cast<StreamObserver*>(c.get())) {
                obs->onStreamWrite(w);
                any = true;
            }
        if (any && !w.values().empty()) client_->sendStream(id, std::move(w.values()));
    }
}

void Network::onStream(const StreamPacket& packet) {
    NetworkView* v = view(packet.viewId);
    if (!v) {
        ++drops_.unknownView;
        return;
    }
    StreamReader r(packet.values);
    for (auto& c : v->gameObject().components())
        if (auto* obs = dynamic_cast<StreamObserver*>(c.get())) obs->onStreamRead(r);
    // Checked after all observers have run, so values they did read have already been handed out;
    // a packet counts once however many observers fell short.
    if (r.short_() || r.mistyped()) {
        ++drops_.shortStreams;
        world_.log().warning("State stream of '" + v->gameObject().name() + "' from device " +
                             std::to_string(packet.sender) + " did not match what its observers read.");
    }
}

// ---- frame ----

void Network::beginFrame() {
    client_->pump(*this);
    client_->holdSends(true);
}

void Network::endFrame() {
    // The frame's scene load has run by now (or failed): what waited reaches the new scene's objects.
    if (pausedForLoad_ && !world_.sceneLoadPending()) {
        pausedForLoad_ = false;
        client_->setMessageQueueRunning(true);
    }
    // Streams go out while the hold is still on, so they leave together with the frame's calls
    // when it is lifted.
    if (client_->inRoom()) sendStreams();
    client_->holdSends(false);
}

// ---- room callbacks ----

template <class F>
void Network::tellListeners(F&& f) {
    // Listeners are gathered before any is told, because a callback may add, disable or destroy
    // behaviours. Added ones miss this event, and those gone or disabled by then are skipped by
    // the second check.
    std::vector<Ref<Behaviour>> listeners;
    world_.forEachBehaviour([&](Behaviour& b) {
        if (b.isActiveAndEnabled() && dynamic_cast<NetworkCallbacks*>(&b)) listeners.emplace_back(&b);
    });
    for (auto& r : listeners)
        if (Behaviour* b = r.get(); b && b->isActiveAndEnabled()) f(*dynamic_cast<NetworkCallbacks*>(b));
}

void Network::onConnectedToMaster() {
    tellListeners([](NetworkCallbacks& l) { l.onConnectedToMaster(); });
}
void Network::onDisconnected(DisconnectCause cause) {
    std::string c(disconnectCauseName(cause));
    tellListeners([&](NetworkCallbacks& l) { l.onDisconnected(c); });
}
void Network::onJoinRandomFailed(JoinError e, const std::string& m) {
    // Scripts get the error as its number, for instance 5 for RoomFull.
    tellListeners([&](NetworkCallbacks& l) { l.onJoinRandomFailed(static_cast<int32_t>(e), m); });
}
void Network::onCreateRoomFailed(JoinError e, const std::string& m) {
    tellListeners([&](NetworkCallbacks& l) { l.onCreateRoomFailed(static_cast<int32_t>(e), m); });
}
void Network::onJoinRoomFailed(JoinError e, const std::string& m) {
    tellListeners([&](NetworkCallbacks& l) { l.onJoinRoomFailed(static_cast<int32_t>(e), m); });
}
void Network::onJoinedRoom() {
    tellListeners([](NetworkCallbacks& l) { l.onJoinedRoom(); });
}
void Network::onLeftRoom() {
    tellListeners([](NetworkCallbacks& l) { l.onLeftRoom(); });
}
void Network::onPlayerEntered(const PlayerInfo& p) {
    tellListeners([&](NetworkCallbacks& l) { l.onPlayerEnteredRoom(p); });
}
void Network::onPlayerLeft(const PlayerInfo& p) {
    tellListeners([&](NetworkCallbacks& l) { l.onPlayerLeftRoom(p); });
}
void Network::onMasterClientSwitched(const PlayerInfo& p) {
    tellListeners([&](NetworkCallbacks& l) { l.onMasterClientSwitched(p); });
}
void Network::onFriendList(const std::vector<FriendInfo>& friends) {
    tellListeners([&](NetworkCallbacks& l) { l.onFriendListUpdate(friends); });
}

}  // namespace hv
