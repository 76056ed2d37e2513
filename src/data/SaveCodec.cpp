/*
 * Converts the progress record to save bytes and back. The constructor builds an encoder, then a
 * graph decoder and a layout decoder, and records an error if the registry or the encoder is not
 * usable. Decoding tries the layout decoder first and falls back to reading an object graph.
 */
#include "data/SaveCodec.h"

#include "data/DataTypes.h"
#include "platform/reflect/Registry.h"

namespace game {

namespace {

// Supplies the class names of Item's two enums; any other field gets an empty string.
std::string enumClassOf(const hv::TypeInfo& owner, const hv::FieldInfo& field) {
    if (owner.name() == kItemClass) {
        if (field.name == "itemType") return std::string(kItemTypeClass);
        if (field.name == "itemCalc") return std::string(kItemCalcClass);
    }
    return {};
}

}  // namespace

SaveCodec::SaveCodec(const hv::Registry& registry) {
    const hv::TypeInfo* type = registry.find<GameData>();
    if (!type || type->name() != kGameDataClass || !registry.find<Item>()) {
        error_ = "the registry does not hold the save data's classes (registerDataTypes was not called)";
        return;
    }
    encoder_.emplace(*type, hv::nrbf::StreamNaming{std::string(kGameLibrary), enumClassOf});
    if (!encoder_->ok()) {
        error_ = encoder_->error();
        return;
    }
    // Must run before the decoder is built and any graph is read, as both are handed known_.
    encoder_->addKnownClasses(known_);
    decoder_.emplace(*type, hv::nrbf::DecodeLimits{}, &known_);
    layout_.emplace(*encoder_, limits(), hv::nrbf::DecodeLimits{});
}

hv::nrbf::ReadLimits SaveCodec::limits() {
    hv::nrbf::ReadLimits l;
    // 16 shifted left by 20 is 16,777,216 bytes; readSaveFile applies the same limit to the file's
    // size.
    l.maxBytes = size_t{16} << 20;
    l.maxRecords = 1u << 18;
    l.maxSlots = 1u << 20;
    l.maxDepth = 16;
    return l;
}

void SaveCodec::encode(const GameData& data, std::string& out) const {
    // A codec that is not ok leaves `out` untouched, so the overload below returns an empty
    // string.
    if (encoder_ && ok()) encoder_->encode(&data, out);
}

std::string SaveCodec::encode(const GameData& data) const {
    std::string out;
    out.reserve(4096);
    encode(data, out);
    return out;
}

SaveDecodeResult SaveCodec::decode(std::string_view bytes) const {
    if (ok() && layout_) {
        SaveDecodeResult r;
        // On failure this result is dropped with anything partly filled in, and the graph path
        // starts from fresh defaults.
        if (layout_->decode(bytes, &r.data)) {
            r.ok = true;
            return r;
        }
    }
    return decodeByGraph(bytes);
}

SaveDecodeResult SaveCodec::decodeByGraph(std::string_view bytes) const {
    SaveDecodeResult r;
    if (!ok()) {
        r.error.what = error_;
        return r;
    }
    hv::nrbf::ReadResult read = hv::nrbf::readGraph(bytes, limits(), &known_);
    if (!read) {
        r.error = std::move(read.error);
        return r;
    }
    r.ok = decoder_->decode(read.graph, &r.data, r.notes, r.error);
    // A failed decode may have set some fields already, so the record goes back to its defaults.
    if (!r.ok) r.data = GameData();
    return r;
}

}  // namespace game
