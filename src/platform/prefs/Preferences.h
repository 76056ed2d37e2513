// The stored preferences of one device: small string, int32 and float32 values by key, kept in one
// file of the device's data folder and written whole and atomically when they have changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/AtomicFile.h"
#include "platform/core/Value.h"

namespace hv {

class Preferences {
public:
    // Receives the messages about a preferences file that could not be used.
    using Reporter = std::function<void(std::string_view message)>;

    enum class LoadOutcome : uint8_t {
        Loaded,      // the file was read
        Missing,     // no file yet: an empty store
        Damaged,     // unusable content, moved aside: an empty store
        Unreadable,  // the file could not be read, moved aside: an empty store; or no regular file
                     // is there (a folder, a named pipe, a link...), left alone: an empty store that
                     // is not saved
    };
    struct LoadResult {
        LoadOutcome outcome = LoadOutcome::Missing;
        std::string message;  // for Damaged and Unreadable: what was wrong and where the file went
    };

    static constexpr std::string_view kFileName = "preferences.json";
    static constexpr int kFormatVersion = 1;

    Preferences() = default;  // no file: save() fails, everything else works in memory
    explicit Preferences(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& file() const { return file_; }
    void setFile(std::filesystem::path file) { file_ = std::move(file); }
    void setReporter(Reporter r) { reporter_ = std::move(r); }

    void setString(std::string_view key, std::string_view value);
    void setInt(std::string_view key, int32_t value);
    void setFloat(std::string_view key, float value);
    // String, Int and Float values only; false (and nothing stored) for any other type.
    bool set(std::string_view key, const Value& value);

    // Reads return `fallback` when the key is missing or holds a value of another type.
    std::string getString(std::string_view key, std::string_view fallback = {}) const;
    int32_t getInt(std::string_view key, int32_t fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    // The stored value with its type, or null when the key is missing.
    Value get(std::string_view key) const;

    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();
    std::vector<std::string> keys() const;
    size_t size() const { return values_.size(); }

    // Changed since the last successful save or load.
    bool dirty() const { return dirty_; }

    // Writes the whole store to the file; the dirty flag clears only when the write succeeded.
    IoStatus save();
    // Replaces the store with the file's content (see LoadOutcome). Temporaries left by a writer
    // that died mid-save are removed; they never hold the only copy of anything.
    LoadResult load();

    // The file's text for the current values, and the reverse (false with a message naming the
    // place of the fault, leaving `out` untouched).
    std::string serialize() const;
    static bool parse(std::string_view text, Preferences& out, std::string& error);

private:
    using Stored = std::variant<std::string, int32_t, float>;
    void put(std::string_view key, Stored value);
    void report(std::string_view message) const;

    std::filesystem::path file_;
    Reporter reporter_;
    std::map<std::string, Stored, std::less<>> values_;
    bool dirty_ = false;
    // Set when a bad file could not be moved aside, or what stands at the path is no regular file:
    // saving would overwrite it, so it waits.
    bool saveBlocked_ = false;
    std::string blockedBy_;  // what stands at the path when it is no regular file
};

}  // namespace hv
