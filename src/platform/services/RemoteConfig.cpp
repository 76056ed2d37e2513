/*
 * Layers string settings, with the built-in defaults at the bottom and the cached or freshly
 * fetched values on top. A fetch thread only asks the source and appends its result to done_ under
 * mutex_. pump() later turns each result into values_, the cache file, a note or a handler call.
 * values_, notes_ and handlers_ have no lock, so the thread that pumps must also be the one that
 * reads settings, subscribes and takes notes.
 */
#include "platform/services/RemoteConfig.h"

#include <nlohmann/json.hpp>

#include "platform/core/AtomicFile.h"

namespace hv {

std::string_view configOriginName(ConfigOrigin origin) {
    switch (origin) {
        case ConfigOrigin::Default:
            return "Default";
        case ConfigOrigin::Cached:
            return "Cached";
        case ConfigOrigin::Remote:
            return "Remote";
    }
    return "Unknown";
}

// All or nothing: {"a":"1","b":2} fails at b, and `out` keeps what it held before, without a.
// Empty input counts as invalid JSON, while {} succeeds with no values.
bool CachedRemoteConfig::parseValues(const std::string& bytes, const std::string& source,
                                     std::map<std::string, std::string>& out, std::string& error) {
    if (bytes.size() > kMaxFileBytes) {
        error = source + ": larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    // The last argument turns exceptions off, so bad input comes back as a discarded value and
    // nothing is thrown on the fetch's thread.
    nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
    if (doc.is_discarded()) {
        error = source + ": not valid JSON";
        return false;
    }
    if (!doc.is_object()) {
        error = source + ": the top level must be an object of strings";
        return false;
    }
    std::map<std::string, std::string> values;
    for (auto& [key, value] : doc.items()) {
        if (!value.is_string()) {
            error = source + ": the value of \"" + key + "\" is not a string";
            return false;
        }
        values[key] = value.get<std::string>();
    }
    out = std::move(values);
    return true;
}

FileRemoteConfig::FileRemoteConfig(std::filesystem::path operatorFile, std::filesystem::path cacheFile,
                                   std::map<std::string, std::string> defaults)
    : CachedRemoteConfig(
          [path = std::move(operatorFile)](std::map<std::string, std::string>& values, std::string& error) {
              ReadFileResult file = readWholeFile(path);
              if (!file.ok()) {
                  error = file.error;
                  return false;
              }
              return parseValues(file.bytes, path.string(), values, error);
          },
          std::move(cacheFile), std::move(defaults)) {}

// values_ is copied from defaults_, which works because defaults_ is declared first and members
// are initialised in declaration order.
CachedRemoteConfig::CachedRemoteConfig(Source source, std::filesystem::path cacheFile,
                                       std::map<std::string, std::string> defaults)
    : source_(std::move(source)),
      cacheFile_(std::move(cacheFile)),
      defaults_(std::move(defaults)),
      values_(defaults_) {
    if (cacheFile_.empty()) return;
    ReadFileResult cached = readWholeFile(cacheFile_);
    // No cache file is the normal state of a first run, so it leaves no note.
    if (cached.missing) return;
    std::map<std::string, std::string> values;
    std::string error;
    if (!cached.ok()) {
        notes_.push_back("remote configuration cache: " + cached.error);
    } else if (!parseValues(cached.bytes, cacheFile_.string(), values, error)) {
        notes_.push_back("remote configuration cache ignored: " + error);
        // Only a file that was read but did not parse goes to moveAside; one that could not be
        // read stays where it is.
        moveAside(cacheFile_, "bad");
    } else {
        // Defaults {a:1, b:2} with a cache of {b:3} give a=1 and b=3.
        for (auto& [k, v] : values)
            values_[k] = v;
        haveCache_ = true;
    }
}

// The fetch threads use source_, mutex_ and done_ through `this`, so they must be joined before
// the members go.
CachedRemoteConfig::~CachedRemoteConfig() {
    waitFetches();
}

// Joining delivers nothing: the results stay in done_ until the next pump.
void CachedRemoteConfig::waitFetches() {
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

std::vector<std::string> CachedRemoteConfig::takeNotes() {
    std::vector<std::string> out;
    out.swap(notes_);
    return out;
}

// The lock is taken after the source has answered, so a slow source does not hold up pump().
// Results queue in the order they finish, which may differ from the order they were started.
void CachedRemoteConfig::fetchConfigs(ConfigAttributes, ConfigAttributes) {
    threads_.emplace_back([this] {
        Fetched f;
        f.ok = source_(f.values, f.error);
        std::lock_guard lock(mutex_);
        done_.push_back(std::move(f));
    });
}

int32_t CachedRemoteConfig::subscribeFetchCompleted(FetchHandler handler) {
    int32_t token = nextToken_++;
    handlers_[token] = std::move(handler);
    return token;
}

void CachedRemoteConfig::unsubscribeFetchCompleted(int32_t token) {
    handlers_.erase(token);
}

// A key stored with an empty value is present, so it gives the empty string and not the fallback.
std::string CachedRemoteConfig::getString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(std::string(key));
    return it == values_.end() ? std::string(fallback) : it->second;
}

size_t CachedRemoteConfig::pump() {
    std::vector<Fetched> due;
    {
        // Held only for the swap, so fetches can finish while handlers run; their results wait for
        // the next pump.
        std::lock_guard lock(mutex_);
        due.swap(done_);
    }
    for (auto& f : due) {
        ConfigOrigin origin;
        if (f.ok) {
            // Starting again from the defaults lets a key dropped from the source fall back: with
            // default a=1 and an earlier a=5, a fetch of {} gives a=1.
            values_ = defaults_;
            for (auto& [k, v] : f.values)
                values_[k] = v;
            origin = ConfigOrigin::Remote;
            if (!cacheFile_.empty()) {
                // Only the fetched values are written, so keys the source does not set follow the
                // defaults of the next run.
                IoStatus s = writeFileAtomically(cacheFile_, nlohmann::json(f.values).dump(2) + "\n");
                if (s)
                    haveCache_ = true;
                else
                    notes_.push_back("remote configuration cache not written: " + s.error);
            }
        } else {
            // A failed fetch leaves values_ alone but still sends its event and counts in the
            // result.
            notes_.push_back("remote configuration fetch failed: " + f.error);
            origin = haveCache_ ? ConfigOrigin::Cached : ConfigOrigin::Default;
        }
        // Handlers may subscribe or unsubscribe while being called, hence the copy. The lookup
        // skips one that an earlier handler has just removed.
        auto handlers = handlers_;
        for (auto& [token, handler] : handlers)
            if (handlers_.count(token)) handler(origin);
    }
    return due.size();
}

}  // namespace hv
