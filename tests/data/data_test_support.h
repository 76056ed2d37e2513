// Shared pieces of the save-data tests: a registry holding the data types, records with every
// field changed, and the one-line-per-field dump that the interop peer prints too.
#pragma once

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "data/DataTypes.h"
#include "data/GameData.h"
#include "platform/core/Random.h"
#include "platform/reflect/Registry.h"

namespace game::testing {

inline const hv::Registry& dataRegistry() {
    static const hv::Registry& registry = *[] {
        auto* r = new hv::Registry();
        registerDataTypes(*r);
        std::string problems = r->finalize();
        if (!problems.empty()) std::fprintf(stderr, "registry: %s\n", problems.c_str());
        return r;
    }();
    return registry;
}

inline const hv::TypeInfo& gameDataType() {
    return *dataRegistry().find<GameData>();
}

inline std::string dumpText(const std::string& s) {
    std::string out = "\"";
    for (unsigned char b : s) {
        if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\') {
            out += static_cast<char>(b);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", b);
            out += buf;
        }
    }
    return out + "\"";
}

// One line per field, "name=value"; lists as "name.count=N" and "name[i].field=value"; floats as
// their bits; strings as bytes, null and empty alike.
inline void dumpFields(const hv::TypeInfo& type, const void* record, const std::string& prefix,
                       std::string& out) {
    std::vector<const hv::FieldInfo*> fields;
    type.allFields(fields);
    for (const hv::FieldInfo* f : fields) {
        if (f->isList()) {
            const size_t n = f->size(record);
            out += prefix + f->name + ".count=" + std::to_string(n) + "\n";
            for (size_t i = 0; i < n; ++i)
                dumpFields(*f->recordType, f->addressAt(const_cast<void*>(record), i),
                           prefix + f->name + "[" + std::to_string(i) + "].", out);
            continue;
        }
        hv::Value v = f->get(record);
        std::string text;
        switch (v.type()) {
            case hv::ValueType::Bool:
                text = v.asBool() ? "true" : "false";
                break;
            case hv::ValueType::Int:
                text = std::to_string(v.asInt());
                break;
            case hv::ValueType::Float: {
                char buf[32];
                std::snprintf(buf, sizeof buf, "bits:%08x", std::bit_cast<uint32_t>(v.asFloat()));
                text = buf;
                break;
            }
            case hv::ValueType::String:
                text = dumpText(v.asString());
                break;
            default:
                text = "?";
        }
        out += prefix + f->name + "=" + text + "\n";
    }
}

inline std::string dump(const GameData& g) {
    std::string out;
    dumpFields(gameDataType(), &g, "", out);
    return out;
}

// Every field away from its default: flags true, the n-th field (from 1) n * 1000 + 7, as the
// peer's "changed" case does.
inline GameData everyFieldChanged() {
    GameData g;
    std::vector<const hv::FieldInfo*> fields;
    gameDataType().allFields(fields);
    int n = 0;
    for (const hv::FieldInfo* f : fields) {
        ++n;
        if (f->valueType == hv::ValueType::Bool && !f->isList()) f->set(&g, hv::Value(true));
        if (f->valueType == hv::ValueType::Int && !f->isList()) f->set(&g, hv::Value(n * 1000 + 7));
    }
    return g;
}

// As everyFieldChanged, with every number moved inside its field's range (as loading keeps it).
inline GameData everyFieldChangedInRange() {
    GameData g = everyFieldChanged();
    std::vector<const hv::FieldInfo*> fields;
    gameDataType().allFields(fields);
    for (const hv::FieldInfo* f : fields) {
        auto range = GameData::rangeOf(f->name);
        if (!range || f->valueType != hv::ValueType::Int || f->isList()) continue;
        const int64_t v = f->get(&g).asInt();
        f->set(&g, hv::Value(static_cast<int32_t>(range->lo + v % (int64_t{range->hi} - range->lo + 1))));
    }
    return g;
}

inline Item sampleItem(int k) {
    Item it;
    it.itemType = static_cast<Item::ItemType>(k % 4);
    it.itemCalc = static_cast<Item::ItemCalc>(k % 3);
    it.name = k % 2 ? "HuJeo" : "Timer";
    it.desc = "item " + std::to_string(k);
    it.desc_korean = "\xEC\x98\x81\xEC\x9B\x85";  // two Hangul syllables
    it.desc_Chinese = k % 2 ? "" : "\xE8\x8B\xB1\xE9\x9B\x84";
    it.value = 0.5f * static_cast<float>(k) - 1.25f;
    it.value_kill = -k;
    it.value_gem = k * 100;
    it.value_gold = 2147483647 - k;
    it.ishave = k % 2 == 0;
    return it;
}

// How hard mutate() edits a stream.
struct Mutation {
    int maxExtraEdits = 3;  // 1 + up to this many edits
    int maxErase = 8;       // an erase removes 1 to this many bytes (exclusive)
    // The last of the four extreme int32 values written over a random place.
    const char* lastExtreme = "\x01\x00\x00\x00";
};

// A few random edits of a stream: a byte replaced or with a bit flipped, a byte inserted, a run
// erased, or an int32 made extreme (lengths, counts and ids).
inline void mutate(hv::Random& random, std::string& bytes, const Mutation& how = {}) {
    const int edits = 1 + random.range(0, how.maxExtraEdits);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const auto at = static_cast<size_t>(random.range(0, static_cast<int32_t>(bytes.size())));
        switch (random.range(0, 5)) {
            case 0:
                bytes[at] = static_cast<char>(random.nextU32());
                break;
            case 1:
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << random.range(0, 8)));
                break;
            case 2:
                bytes.insert(at, 1, static_cast<char>(random.nextU32()));
                break;
            case 3:
                bytes.erase(at, static_cast<size_t>(random.range(1, how.maxErase)));
                break;
            case 4: {
                const char* extremes[] = {"\xff\xff\xff\x7f", "\x00\x00\x00\x80", "\xff\xff\xff\xff",
                                          how.lastExtreme};
                bytes.replace(at, 4, extremes[random.range(0, 4)], 4);
                break;
            }
        }
    }
}

}  // namespace game::testing
