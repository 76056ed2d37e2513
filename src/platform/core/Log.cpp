#include "platform/core/Log.h"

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
    if (lines_.size() >= kCapacity) lines_.pop_front();
    lines_.push_back({level, std::string(text)});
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

}  // namespace hv
