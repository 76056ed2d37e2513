// Turns the progress record into the bytes of the save file and back, through the registry's
// description of GameData and Item. One codec serves any number of saves and loads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/GameData.h"
#include "data/nrbf/LayoutDecoder.h"
#include "data/nrbf/RecordDecoder.h"
#include "data/nrbf/RecordEncoder.h"

namespace hv {
class Registry;
}

namespace game {

// The library the save file's classes belong to, as its library record names it.
inline constexpr std::string_view kGameLibrary =
    "Halvicor, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

struct SaveDecodeResult {
    bool ok = false;
    GameData data;                   // the defaults, with every member the stream held
    std::vector<std::string> notes;  // members skipped, fields missing
    hv::nrbf::ReadError error;       // when not ok
};

class SaveCodec {
public:
    // `registry` must hold the data types (registerDataTypes) and be finalised.
    explicit SaveCodec(const hv::Registry& registry);
    // The layout decoder refers to the encoder it lays streams out by.
    SaveCodec(const SaveCodec&) = delete;
    SaveCodec& operator=(const SaveCodec&) = delete;

    // False when the registry lacks the data types; `error()` says what is wrong.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    std::string encode(const GameData& data) const;
    void encode(const GameData& data, std::string& out) const;
    // Streams laid out as encode lays them out are read straight into the record; any other is
    // read as an object graph first (decodeByGraph). Both give the same results.
    SaveDecodeResult decode(std::string_view bytes) const;
    SaveDecodeResult decodeByGraph(std::string_view bytes) const;

    // The game's own classes, which the reader takes as known (so tests can compare its two paths).
    const hv::nrbf::KnownClasses& knownClasses() const { return known_; }
    // The direct reader of encode's own layout, null when the codec is not ok (for the same tests).
    const hv::nrbf::LayoutDecoder* layoutDecoder() const { return layout_ ? &*layout_ : nullptr; }

    // What the reader allows a save file: far more than any real one needs, little enough that no
    // file can make it allocate much.
    static hv::nrbf::ReadLimits limits();

private:
    hv::nrbf::KnownClasses known_;
    std::optional<hv::nrbf::RecordEncoder> encoder_;
    std::optional<hv::nrbf::RecordDecoder> decoder_;
    std::optional<hv::nrbf::LayoutDecoder> layout_;
    std::string error_;
};

}  // namespace game
