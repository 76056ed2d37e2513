#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace hv {

namespace {
const char* levelTag(LogLevel l) {
    switch (l) {
        case LogLevel::Debug:
            return "debug: ";
        case LogLevel::Info:
            return "";
        case LogLevel::Warning:
            return "warning: ";
        case LogLevel::Error:
            return "error: ";
    }
    return "";
}
}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    Lines& l = lines_;
    if (l.count_ < capacity_) {
        if (l.head_ + l.count_ == l.ring_.size() && l.ring_.size() < capacity_) {
            l.ring_.push_back({level, std::string(text)});
        } else {
            LogLine& slot = l.ring_[(l.head_ + l.count_) % l.ring_.size()];
            slot.level = level;
            slot.text.assign(text);
        }
        ++l.count_;
    } else {
        LogLine& oldest = l.ring_[l.head_];
        oldest.level = level;
        oldest.text.assign(text);
        l.head_ = (l.head_ + 1) % l.ring_.size();
    }
    ++written_;
    if (level == LogLevel::Error) ++errors_;
    if (echo_ && level >= minEcho_) {
        std::fprintf(stderr, "[%s] %s%.*s\n", device_.c_str(), levelTag(level), static_cast<int>(text.size()),
                     text.data());
    }
}

bool Log::contains(std::string_view needle) const {
    for (auto& l : lines_)
        if (l.text.find(needle) != std::string::npos) return true;
    return false;
}

void Log::setCapacity(size_t lines) {
    capacity_ = std::max<size_t>(lines, 1);
    lines_ = {};
    // A short ring is made whole at once, each place with room for a line of the usual length, so
    // that the lines of a long session are written without allocating from the first one on.
    if (capacity_ <= kPreparedLines) {
        lines_.ring_.resize(capacity_);
        for (LogLine& l : lines_.ring_)
            l.text.reserve(kPreparedLineBytes);
    }
}

void Log::clear() {
    // The ring keeps its memory for the lines to come.
    lines_.head_ = 0;
    lines_.count_ = 0;
}

}  // namespace hv
