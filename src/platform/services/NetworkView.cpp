/*
 * Reads received stream values in order and ties a view to its world's Network. The typed readers
 * all go through next(), which advances one shared position, so reads must follow the order of the
 * writes. A view registers in awake() and unregisters in onDestroy(); ownership and remote calls
 * look the Network up each time.
 */
#include "platform/services/NetworkView.h"

#include "platform/reflect/Registry.h"
#include "platform/services/Network.h"

namespace hv {

Value StreamReader::next() {
    if (pos_ >= values_.size()) {
        short_flag_ = true;
        return Value();
    }
    return values_[pos_++];
}

float StreamReader::nextFloat(float fallback) {
    Value v = next();
    float f;
    if (v.toFloat(f)) return f;
    // Null gives the fallback without counting as mistyped, so a read past the end marks the
    // packet only as short. A value of the wrong type is still consumed, which keeps later reads
    // aligned.
    if (!v.isNull()) mistyped_ = true;
    return fallback;
}

int32_t StreamReader::nextInt(int32_t fallback) {
    Value v = next();
    // Only an exact Int is accepted; unlike nextFloat(), nothing is converted.
    if (v.is(ValueType::Int)) return v.asInt();
    if (!v.isNull()) mistyped_ = true;
    return fallback;
}

bool StreamReader::nextBool(bool fallback) {
    Value v = next();
    if (v.is(ValueType::Bool)) return v.asBool();
    if (!v.isNull()) mistyped_ = true;
    return fallback;
}

std::string StreamReader::nextString(std::string fallback) {
    Value v = next();
    if (v.is(ValueType::String)) return v.asString();
    if (!v.isNull()) mistyped_ = true;
    return fallback;
}

Vec3 StreamReader::nextVec3(Vec3 fallback) {
    Value v = next();
    if (v.is(ValueType::Vec3)) return v.asVec3();
    if (!v.isNull()) mistyped_ = true;
    return fallback;
}

bool NetworkView::isMine() const {
    Network* n = Network::of(world());
    // Must come first: without a room there is no master or local actor to compare with.
    if (!n || !n->inRoom() || viewId == 0) return true;
    // Objects placed in the scene belong to whoever is master now.
    if (viewId < kFirstSpawnedViewId) return n->isMasterClient();
    return ownerActor == n->localActor();
}

RemoteCallResult NetworkView::rpc(std::string_view method, RpcTarget target, std::vector<Value> args) {
    Network* n = Network::of(world());
    if (!n) return {};
    return n->rpc(*this, method, target, std::move(args));
}

void NetworkView::awake() {
    if (Network* n = Network::of(world())) n->registerView(*this);
}

void NetworkView::onDestroy() {
    if (Network* n = Network::of(world())) n->unregisterView(*this);
}

void NetworkView::reflect(ClassBuilder<NetworkView>& c) {
    c.field("viewId", &NetworkView::viewId)
        .field("ownerActor", &NetworkView::ownerActor)
        .property("isMine", &NetworkView::isMine);
}

}  // namespace hv
