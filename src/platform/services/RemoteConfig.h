// The remote configuration service as the game sees it: a custom user id, an asynchronous fetch, the
// fetch-completed event with the origin of the values (delivered on the main thread at the pump),
// and string values by key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace hv {

enum class ConfigOrigin : int32_t { Default = 0, Cached = 1, Remote = 2 };
std::string_view configOriginName(ConfigOrigin origin);

using ConfigAttributes = std::map<std::string, std::string>;

class RemoteConfigService {
public:
    using FetchHandler = std::function<void(ConfigOrigin)>;

    virtual ~RemoteConfigService() = default;

    virtual void setCustomUserId(std::string id) = 0;
    // Starts a fetch; a fetch-completed event follows at a later pump.
    virtual void fetchConfigs(ConfigAttributes userAttributes, ConfigAttributes appAttributes) = 0;
    virtual int32_t subscribeFetchCompleted(FetchHandler handler) = 0;
    virtual void unsubscribeFetchCompleted(int32_t token) = 0;
    // The value of the current configuration, or `fallback` when the key is absent.
    virtual std::string getString(std::string_view key, std::string_view fallback = {}) const = 0;
    // Delivers the finished fetches (main thread, start of the frame); returns how many.
    virtual size_t pump() = 0;
    // Problems with the configuration's sources, for the device's log.
    virtual std::vector<std::string> takeNotes() { return {}; }
};

// The values of the last good fetch are cached in a file of the device, and are the current values
// from the start of the next run until a fetch answers. Without either, the built-in defaults hold.
// A fetch asks its source on a thread of its own: the operator's file, or halvicor-server.
class CachedRemoteConfig : public RemoteConfigService {
public:
    static constexpr std::string_view kCacheFile = "remote_config_cache.json";
    static constexpr size_t kMaxFileBytes = 1 << 20;
    // Fills `values`, or says why it could not (runs on the fetch's thread).
    using Source = std::function<bool(std::map<std::string, std::string>& values, std::string& error)>;

    CachedRemoteConfig(Source source, std::filesystem::path cacheFile,
                       std::map<std::string, std::string> defaults);
    ~CachedRemoteConfig() override;

    const std::string& customUserId() const { return customUserId_; }
    // Waits until every fetch started so far has asked its source (tests).
    void waitFetches();
    std::vector<std::string> takeNotes() override;

    void setCustomUserId(std::string id) override { customUserId_ = std::move(id); }
    void fetchConfigs(ConfigAttributes userAttributes, ConfigAttributes appAttributes) override;
    int32_t subscribeFetchCompleted(FetchHandler handler) override;
    void unsubscribeFetchCompleted(int32_t token) override;
    std::string getString(std::string_view key, std::string_view fallback = {}) const override;
    size_t pump() override;

    // Reads a JSON object of strings; `error` names the file and the fault.
    static bool parseValues(const std::string& bytes, const std::string& source,
                            std::map<std::string, std::string>& out, std::string& error);

private:
    struct Fetched {
        bool ok = false;
        std::map<std::string, std::string> values;
        std::string error;
    };

    Source source_;
    std::filesystem::path cacheFile_;
    std::map<std::string, std::string> defaults_;
    std::map<std::string, std::string> values_;
    bool haveCache_ = false;
    std::string customUserId_;
    std::map<int32_t, FetchHandler> handlers_;
    int32_t nextToken_ = 1;
    std::vector<std::string> notes_;

    std::mutex mutex_;  // guards done_
    std::vector<Fetched> done_;
    std::vector<std::thread> threads_;
};

// Runs inside the process: the remote values are a JSON object of strings in a file the operator edits.
class FileRemoteConfig final : public CachedRemoteConfig {
public:
    static constexpr std::string_view kOperatorFile = "remote_config.json";

    FileRemoteConfig(std::filesystem::path operatorFile, std::filesystem::path cacheFile,
                     std::map<std::string, std::string> defaults = {});
};

}  // namespace hv
