// The log of one world: lines with a level, kept for tests and the console and echoed to standard
// error with the device's name.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace hv {

enum class LogLevel : uint8_t { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    explicit Log(std::string deviceName, bool echo = true) : device_(std::move(deviceName)), echo_(echo) {}

    void write(LogLevel level, std::string_view text);
    void debug(std::string_view t) { write(LogLevel::Debug, t); }
    void info(std::string_view t) { write(LogLevel::Info, t); }
    void warning(std::string_view t) { write(LogLevel::Warning, t); }
    void error(std::string_view t) { write(LogLevel::Error, t); }

    void setEcho(bool on) { echo_ = on; }
    void setMinimumEchoLevel(LogLevel l) { minEcho_ = l; }

    // Lines kept so far (the oldest are dropped past the capacity), with a running sequence number
    // so readers can ask for what is new since they last looked.
    const std::deque<LogLine>& lines() const { return lines_; }
    uint64_t written() const { return written_; }
    // Lines written after sequence number `since` (those still kept).
    template <class F>
    void forEachSince(uint64_t since, F&& f) const {
        uint64_t first = written_ - lines_.size();
        for (uint64_t i = std::max(since, first); i < written_; ++i)
            f(lines_[i - first]);
    }
    bool contains(std::string_view needle) const;
    size_t countErrors() const { return errors_; }
    void clear() { lines_.clear(); }

    static constexpr size_t kCapacity = 100000;

private:
    std::string device_;
    bool echo_;
    LogLevel minEcho_ = LogLevel::Debug;
    std::deque<LogLine> lines_;
    uint64_t written_ = 0;
    size_t errors_ = 0;
};

}  // namespace hv
