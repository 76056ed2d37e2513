// The network identity of a scene object: its view id in the room, the device that owns it, and the
// components whose state it streams. Remote calls are addressed to a view and run on the
// components of its object.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/services/MultiplayerService.h"

namespace hv {

class Network;

// Writes the values of a state stream, in order.
class StreamWriter {
public:
    // The value is built in place: anything a Value is made from (bool, int, float, text, vector).
    template <class T>
    void send(T&& v) {
        values_.emplace_back(std::forward<T>(v));
    }
    std::vector<Value>& values() { return values_; }

private:
    std::vector<Value> values_;
};

// Reads the values of a received state stream in the order they were written. Reading past the end
// gives the fallback and marks the packet as short (logged and counted by the network).
class StreamReader {
public:
    explicit StreamReader(const std::vector<Value>& values) : values_(values) {}
    Value next();
    float nextFloat(float fallback = 0);
    int32_t nextInt(int32_t fallback = 0);
    bool nextBool(bool fallback = false);
    std::string nextString(std::string fallback = {});
    Vec3 nextVec3(Vec3 fallback = {});
    bool short_() const { return short_flag_; }
    bool mistyped() const { return mistyped_; }

private:
    const std::vector<Value>& values_;
    size_t pos_ = 0;
    bool short_flag_ = false;
    bool mistyped_ = false;
};

// A component that writes and reads the state stream of its object's view.
class StreamObserver {
public:
    virtual ~StreamObserver() = default;
    // Called on the owning device at the send rate.
    virtual void onStreamWrite(StreamWriter& out) = 0;
    // Called on the other devices with what the owner wrote, in the same order.
    virtual void onStreamRead(StreamReader& in) = 0;
};

class NetworkView : public Behaviour {
public:
    // 0 until the network gives one (scene views when the scene loads, copies when spawned).
    int32_t viewId = 0;
    // Actor number of the owning device; 0 for an object that is not networked yet.
    int32_t ownerActor = 0;
    // The extra values given to the networked spawn that made this copy.
    std::vector<Value> instantiationData;

    // True on the device that owns it, and on every device when there is no room (offline play).
    bool isMine() const;
    int32_t ViewID() const { return viewId; }

    // Sends a remote call by name to the devices of the room (see Network::rpc).
    RemoteCallResult rpc(std::string_view method, RpcTarget target, std::vector<Value> args = {});

    void awake() override;
    void onDestroy() override;

    static void reflect(ClassBuilder<NetworkView>& c);
};

}  // namespace hv
