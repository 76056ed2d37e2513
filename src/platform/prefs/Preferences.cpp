/*
 * Keeps string, int32 and float preferences in memory under their keys and stores them as
 * versioned JSON. Every setter goes through put, which marks the store dirty only on a real
 * change, and save clears that mark once the file is written. load replaces everything in memory
 * through parse and tries to move an unusable regular file aside. When the path cannot be read and
 * cannot be cleared either, load blocks saving, and save refuses until a later load lifts the
 * block.
 */
#include "platform/prefs/Preferences.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace hv {

using nlohmann::json;

namespace {

// These tags are written to the file and matched by parse, so changing one makes existing entries
// of that type unreadable.
constexpr std::string_view kTypeString = "string";
constexpr std::string_view kTypeInt = "int";
constexpr std::string_view kTypeFloat = "float";
// Halfway between the largest float and 2^128. The tie itself rounds to infinity, so parse accepts
// only magnitudes strictly below it.
constexpr double kFloatRoundsToInfinity = 0x1.ffffffp+127;

// Unlike ==, this tells 0.0 from -0.0 and treats a NaN as equal to itself when the bits match.
// Without it, storing the same NaN again would mark the store dirty each time.
bool sameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// A finite float is written as the shortest decimal that reads back to it, when that decimal also
// survives the reader's detour through double; otherwise as the double equal to the float, which
// always does. Non-finite values have no JSON number, so they keep their bit pattern.
json floatEntry(float f) {
    // For 0.1f the shortest text is "0.1", which survives the round trip, so the file shows 0.1
    // and not 0.10000000149011612.
    json entry = {{"t", kTypeFloat}};
    if (!std::isfinite(f)) {
        char hex[16];
        // Positive infinity becomes "7f800000". parse insists on exactly eight digits.
        std::snprintf(hex, sizeof hex, "%08x", std::bit_cast<uint32_t>(f));
        entry["bits"] = hex;
        return entry;
    }
    char buf[64];
    // to_chars writes no terminator, so one byte is held back for the null that strtod needs.
    auto res = std::to_chars(buf, buf + sizeof buf - 1, f);
    *res.ptr = '\0';
    double shortest = std::strtod(buf, nullptr);
    entry["v"] = sameBits(static_cast<float>(shortest), f) ? shortest : static_cast<double>(f);
    return entry;
}

// Names a spot in the file for error messages. The key is quoted and escaped as JSON, so one
// containing a dot stays readable: key a.b with member t gives values."a.b".t. Bad UTF-8 in a key
// is replaced, since dump would otherwise throw while an error is being reported.
std::string place(const std::string& key, std::string_view member = {}) {
    std::string s = "values." + json(key).dump(-1, ' ', false, json::error_handler_t::replace);
    if (!member.empty()) {
        s += '.';
        s += member;
    }
    return s;
}

// nlohmann's messages start with an "[json.exception...] " tag that says nothing to a player.
std::string plainJsonMessage(const std::exception& e) {
    std::string m = e.what();
    if (!m.empty() && m[0] == '[') {
        size_t close = m.find("] ");
        if (close != std::string::npos) m.erase(0, close + 2);
    }
    return m;
}

}  // namespace

// Inserts or overwrites, and an existing key may change its type. Writing an identical value
// returns early and leaves dirty_ as it was.
void Preferences::put(std::string_view key, Stored value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        const Stored& old = it->second;
        // The type index is compared first, because std::get throws on the wrong alternative. Int
        // 1 replaced by float 1.0 therefore counts as a change.
        bool same =
            old.index() == value.index() &&
            (std::holds_alternative<float>(old) ? sameBits(std::get<float>(old), std::get<float>(value))
                                                : old == value);
        if (same) return;
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    dirty_ = true;
}

void Preferences::setString(std::string_view key, std::string_view value) {
    put(key, std::string(value));
}
void Preferences::setInt(std::string_view key, int32_t value) {
    put(key, value);
}
void Preferences::setFloat(std::string_view key, float value) {
    put(key, value);
}

// Value types other than these three are refused with false, and whatever the key already holds
// stays in place.
bool Preferences::set(std::string_view key, const Value& value) {
    switch (value.type()) {
        case ValueType::String:
            setString(key, value.asString());
            return true;
        case ValueType::Int:
            setInt(key, value.asInt());
            return true;
        case ValueType::Float:
            setFloat(key, value.asFloat());
            return true;
        default:
            return false;
    }
}

// A key holding another type is treated like a missing one. The typed getters never convert: an
// int 3 read through getFloat yields the fallback.
std::string Preferences::getString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it != values_.end())
        if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(fallback);
}

int32_t Preferences::getInt(std::string_view key, int32_t fallback) const {
    auto it = values_.find(key);
    if (it != values_.end())
        if (auto* i = std::get_if<int32_t>(&it->second)) return *i;
    return fallback;
}

float Preferences::getFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it != values_.end())
        if (auto* f = std::get_if<float>(&it->second)) return *f;
    return fallback;
}

// Returns the value in its stored type, or a default Value when the key is absent, so unlike the
// typed getters it needs no fallback.
Value Preferences::get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    return std::visit([](const auto& v) { return Value(v); }, it->second);
}

bool Preferences::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Preferences::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    // Deleting a missing key is not a change, so it does not make a save due.
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void Preferences::deleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

// Returns copies, so a caller can delete entries while going through the result.
std::vector<std::string> Preferences::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (auto& [k, v] : values_)
        out.push_back(k);
    return out;
}

std::string Preferences::serialize() const {
    // Starts as an object so that an empty store is written as {}. A default json would be null,
    // which parse rejects.
    json values = json::object();
    for (auto& [key, stored] : values_) {
        if (auto* s = std::get_if<std::string>(&stored)) {
            values[key] = {{"t", kTypeString}, {"v", *s}};
        } else if (auto* i = std::get_if<int32_t>(&stored)) {
            values[key] = {{"t", kTypeInt}, {"v", *i}};
        } else {
            values[key] = floatEntry(std::get<float>(stored));
        }
    }
    json root = {{"version", kFormatVersion}, {"values", std::move(values)}};
    // Text that is not valid UTF-8 cannot be written as JSON; its bad bytes become U+FFFD rather than
    // failing the whole save.
    return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Reads into a local map and moves it to out only at the end, so a false return leaves out's
// values untouched, with error naming the first problem found. It does not touch dirty_; that is
// left to the caller.
bool Preferences::parse(std::string_view text, Preferences& out, std::string& error) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        error = "not valid JSON: " + plainJsonMessage(e);
        return false;
    }
    if (!root.is_object()) {
        error = "the top level is not an object";
        return false;
    }
    auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer()) {
        error = "version: missing or not an integer";
        return false;
    }
    // Only this exact version is accepted; older and newer numbers are both refused.
    if (*version != kFormatVersion) {
        error = "version: " + version->dump() + " is not a version this build reads";
        return false;
    }
    auto values = root.find("values");
    if (values == root.end() || !values->is_object()) {
        error = "values: missing or not an object";
        return false;
    }

    std::map<std::string, Stored, std::less<>> parsed;
    for (auto& [key, entry] : values->items()) {
        if (!entry.is_object()) {
            error = place(key) + ": not an object";
            return false;
        }
        auto t = entry.find("t");
        if (t == entry.end() || !t->is_string()) {
            error = place(key, "t") + ": missing or not a string";
            return false;
        }
        const std::string& type = t->get_ref<const std::string&>();
        auto v = entry.find("v");
        if (type == kTypeString) {
            if (v == entry.end() || !v->is_string()) {
                error = place(key, "v") + ": expected a string";
                return false;
            }
            parsed.emplace(key, v->get<std::string>());
        } else if (type == kTypeInt) {
            // Non-negative integers are parsed as unsigned and need their own check:
            // 18446744073709551615 read as int64_t would turn into -1 and pass. A value such as
            // 3.0 is not an integer here and is rejected.
            bool fits =
                v != entry.end() && v->is_number_integer() &&
                (v->is_number_unsigned() ? v->get<uint64_t>() <= uint64_t(INT32_MAX)
                                         : v->get<int64_t>() >= INT32_MIN && v->get<int64_t>() <= INT32_MAX);
            if (!fits) {
                error = place(key, "v") + ": expected an integer in the int32 range";
                return false;
            }
            parsed.emplace(key, static_cast<int32_t>(v->get<int64_t>()));
        } else if (type == kTypeFloat) {
            // When "bits" is present it decides the value, and "v" is not looked at.
            if (auto bits = entry.find("bits"); bits != entry.end()) {
                const std::string* hex = bits->is_string() ? &bits->get_ref<const std::string&>() : nullptr;
                uint32_t pattern = 0;
                auto res = hex ? std::from_chars(hex->data(), hex->data() + hex->size(), pattern, 16)
                               : std::from_chars_result{nullptr, std::errc::invalid_argument};
                // from_chars stops quietly at the first bad character, so the end pointer is
                // checked too: "7f80000g" parses seven digits and is refused. The size check
                // rejects shorter and longer text.
                if (!hex || hex->size() != 8 || res.ec != std::errc() ||
                    res.ptr != hex->data() + hex->size()) {
                    error = place(key, "bits") + ": expected 8 hexadecimal digits";
                    return false;
                }
                parsed.emplace(key, std::bit_cast<float>(pattern));
                continue;
            }
            if (v == entry.end() || !v->is_number()) {
                error = place(key, "v") + ": expected a number";
                return false;
            }
            // Integers are accepted too, so a hand-written 3 works as a float.
            double d = v->get<double>();
            // Numbers up to half a step above the largest float still round to it.
            if (!(std::fabs(d) < kFloatRoundsToInfinity)) {
                error = place(key, "v") + ": " + v->dump() + " is out of the float range";
                return false;
            }
            parsed.emplace(key, static_cast<float>(d));
        } else {
            error = place(key, "t") + ": unknown type \"" + type + "\" (string, int or float)";
            return false;
        }
    }
    out.values_ = std::move(parsed);
    return true;
}

// The reporter is optional. load also returns the message in its result, so it is not lost without
// one.
void Preferences::report(std::string_view message) const {
    if (reporter_) reporter_(message);
}

IoStatus Preferences::save() {
    if (file_.empty()) return {"cannot save preferences: no preferences file is set"};
    // blockedBy_ is filled only when the path is not a regular file. An empty one means the block
    // came from a failed move, which the next message covers.
    if (saveBlocked_ && !blockedBy_.empty()) return {"not saving preferences: " + blockedBy_};
    if (saveBlocked_) {
        return {"not saving preferences to " + file_.string() +
                ": the unusable file there could not be moved aside and would be overwritten"};
    }
    IoStatus st = writeFileAtomically(file_, serialize());
    // After a failed write the store stays dirty, so the changes still count as unsaved.
    if (st) dirty_ = false;
    return st;
}

// Drops everything in memory first, unsaved changes included, and lifts any earlier save block.
// With no file set, or none on disk, the store stays empty, nothing is reported and saving is not
// blocked.
Preferences::LoadResult Preferences::load() {
    values_.clear();
    dirty_ = false;
    saveBlocked_ = false;
    blockedBy_.clear();
    LoadResult result;
    if (file_.empty()) return result;

    removeLeftoverTemporaries(file_);
    ReadFileResult read = readWholeFile(file_);
    if (read.missing) return result;

    std::string fault;
    std::string tag;
    // Must be tested before the general read failure below, which would try to move the path
    // aside.
    if (read.notRegular) {
        // A folder, a pipe, a device or a link is not ours to move or replace: leave it and keep
        // everything in memory.
        result.outcome = LoadOutcome::Unreadable;
        saveBlocked_ = true;
        blockedBy_ = checkRegularOrMissing(file_).error;
        // save picks its message by whether this text is empty, so the read error stands in when
        // the check gives none.
        if (blockedBy_.empty()) blockedBy_ = read.error;
        result.message =
            read.error +
            "; it is left as it is; starting with no stored preferences, which will not be saved";
        report(result.message);
        return result;
    }
    if (!read) {
        result.outcome = LoadOutcome::Unreadable;
        fault = read.error;
        tag = "unreadable";
    } else if (!parse(read.bytes, *this, fault)) {
        result.outcome = LoadOutcome::Damaged;
        // parse reports only the spot inside the file, so the path is added here.
        fault = "preferences file " + file_.string() + " is damaged: " + fault;
        tag = "damaged";
    } else {
        result.outcome = LoadOutcome::Loaded;
        return result;
    }

    values_.clear();
    // Moving the file away keeps its contents for the user and frees the name, so later saves can
    // go ahead.
    MoveAsideResult moved = moveAside(file_, tag);
    if (moved) {
        result.message =
            fault + "; moved it to " + moved.newPath.string() + "; starting with no stored preferences";
    } else {
        // The file is still in place, so a save would destroy it. blockedBy_ stays empty, which
        // makes save explain this case in its own words.
        saveBlocked_ = true;
        result.message =
            fault + "; " + moved.error + "; starting with no stored preferences, which will not be saved";
    }
    report(result.message);
    return result;
}

}  // namespace hv
