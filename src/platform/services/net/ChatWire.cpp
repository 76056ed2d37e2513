/*
 * Builds ChatEvent frames. A frame starts with five fixed fields (type, number, channel, user,
 * text); chatNames and appendChatBatch take that prefix from chatEvent and append pairs of
 * strings, so the first pair begins at field index 5.
 */
#include "platform/services/net/ChatWire.h"

#include <algorithm>

namespace hv::net {

namespace {
// What a peer should never be sent longer than the frame allows (a debug text is only for the log).
std::string clip(std::string text, std::size_t bytes) {
    if (text.size() > bytes) text.resize(bytes);
    return text;
}
}  // namespace

ServiceMessage chatEvent(ChatEventType type, int32_t number, std::string channel, std::string user,
                         std::string text) {
    ServiceMessage m;
    m.kind = ServiceKind::ChatEvent;
    m.fields = {int64_t{static_cast<int32_t>(type)}, int64_t{number}, std::move(channel), std::move(user),
                type == ChatEventType::Debug ? clip(std::move(text), 2048) : std::move(text)};
    return m;
}

ServiceMessage chatNames(ChatEventType type, const std::vector<std::string>& names) {
    ServiceMessage m = chatEvent(type, 0, {}, {}, {});
    // Names past kMaxChatBatch are dropped, not moved to a second event.
    for (std::size_t i = 0; i < names.size() && i < kMaxChatBatch; ++i) {
        m.fields.emplace_back(names[i]);
        // The empty string keeps the two-field group that sender and line also use.
        m.fields.emplace_back(std::string());
    }
    return m;
}

void appendChatBatch(std::vector<ServiceMessage>& out, const std::string& channel,
                     const std::vector<std::string>& senders, const std::vector<std::string>& lines) {
    // Entries without a partner in the other list are left out.
    const std::size_t count = std::min(senders.size(), lines.size());
    // 2 * kMaxChatBatch + 1 pairs make three events, the last with one pair; no pairs make none.
    for (std::size_t first = 0; first < count; first += kMaxChatBatch) {
        ServiceMessage m = chatEvent(ChatEventType::Messages, 0, channel, {}, {});
        for (std::size_t i = first; i < count && i < first + kMaxChatBatch; ++i) {
            m.fields.emplace_back(senders[i]);
            m.fields.emplace_back(lines[i]);
        }
        out.push_back(std::move(m));
    }
}

}  // namespace hv::net
