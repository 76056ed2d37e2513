/*
 * Builds each log line as a JSON object, with time, level and event ahead of the caller's fields,
 * and writes it under a lock.
 */
#include "server/services/StructuredLog.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace hv::server {

void StructuredLog::write(std::string_view level, std::string_view event,
                          std::initializer_list<Field> fields) {
    nlohmann::ordered_json line;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    line["ts_ms"] = now;
    line["level"] = level;
    line["event"] = event;
    for (const auto& [key, value] : fields)
        line[std::string(key)] = value;
    // Invalid UTF-8 in a field is replaced, where the default handler would throw. Building the
    // text before locking keeps the lock short.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::lock_guard lock(mutex_);
    if (sink_) {
        sink_(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
}

}  // namespace hv::server
