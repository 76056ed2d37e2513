// The server's log: one JSON object per line on standard error (or a test's sink), with the time, the
// level, the event and its fields. Nothing secret is ever a field: no password, token or key.
#pragma once

#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace hv::server {

class StructuredLog {
public:
    using Sink = std::function<void(const std::string& line)>;
    using Field = std::pair<std::string_view, std::string>;

    // Without a sink the lines go to standard error.
    explicit StructuredLog(Sink sink = {}) : sink_(std::move(sink)) {}

    void info(std::string_view event, std::initializer_list<Field> fields = {}) {
        write("info", event, fields);
    }
    void warning(std::string_view event, std::initializer_list<Field> fields = {}) {
        write("warning", event, fields);
    }
    void error(std::string_view event, std::initializer_list<Field> fields = {}) {
        write("error", event, fields);
    }

private:
    void write(std::string_view level, std::string_view event, std::initializer_list<Field> fields);

    Sink sink_;
    std::mutex mutex_;
};

}  // namespace hv::server
