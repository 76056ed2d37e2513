// The log of one world: lines with a level, kept for tests and the console and echoed to standard
// error with the device's name.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

enum class LogLevel : uint8_t { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static constexpr size_t kCapacity = 100000;
    // Rings of at most this many lines are made whole when the capacity is set.
    static constexpr size_t kPreparedLines = 1024;
    static constexpr size_t kPreparedLineBytes = 160;

    explicit Log(std::string deviceName, bool echo = true) : device_(std::move(deviceName)), echo_(echo) {}

    void write(LogLevel level, std::string_view text);
    void debug(std::string_view t) { write(LogLevel::Debug, t); }
    void info(std::string_view t) { write(LogLevel::Info, t); }
    void warning(std::string_view t) { write(LogLevel::Warning, t); }
    void error(std::string_view t) { write(LogLevel::Error, t); }

    void setEcho(bool on) { echo_ = on; }
    void setMinimumEchoLevel(LogLevel l) { minEcho_ = l; }

    // The lines kept, oldest first. They are held in a ring: once it is full, each new line takes
    // the place (and the memory) of the oldest, so a long session writes its lines without
    // allocating.
    class Lines {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = LogLine;
            using difference_type = std::ptrdiff_t;
            using pointer = const LogLine*;
            using reference = const LogLine&;
            iterator(const Lines* lines, size_t i) : lines_(lines), i_(i) {}
            reference operator*() const { return (*lines_)[i_]; }
            pointer operator->() const { return &(*lines_)[i_]; }
            iterator& operator++() {
                ++i_;
                return *this;
            }
            iterator operator++(int) {
                iterator old = *this;
                ++i_;
                return old;
            }
            bool operator==(const iterator& o) const { return i_ == o.i_; }

        private:
            const Lines* lines_;
            size_t i_;
        };
        size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        // The i-th line kept, from the oldest.
        const LogLine& operator[](size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
        const LogLine& back() const { return (*this)[count_ - 1]; }
        iterator begin() const { return {this, 0}; }
        iterator end() const { return {this, count_}; }

    private:
        friend class Log;
        std::vector<LogLine> ring_;
        size_t head_ = 0;  // the oldest line's place in the ring
        size_t count_ = 0;
    };

    const Lines& lines() const { return lines_; }
    // How many lines are kept at most (at least one); the oldest go first. Setting it drops the
    // lines kept so far.
    void setCapacity(size_t lines);
    size_t capacity() const { return capacity_; }
    // Lines written so far, with a running sequence number so readers can ask for what is new
    // since they last looked.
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
    void clear();

private:
    std::string device_;
    bool echo_;
    LogLevel minEcho_ = LogLevel::Debug;
    size_t capacity_ = kCapacity;
    Lines lines_;
    uint64_t written_ = 0;
    size_t errors_ = 0;
};

}  // namespace hv
