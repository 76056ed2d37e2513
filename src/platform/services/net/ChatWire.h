// The chat's events as ChatEvent frames carry them (pushed by the server with request id 0), and the
// helpers both ends use to build them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/net/ServiceProtocol.h"

namespace hv::net {

enum class ChatEventType : int32_t {
    Debug = 0,         // number: level, text
    Disconnected = 1,  // number: cause
    Messages = 2,      // channel; group: sender, line
    Private = 3,       // channel, user: sender, text
    Subscribed = 4,    // group: channel, ""
    Unsubscribed = 5,  // group: channel, ""
    Status = 6,        // user, number: status
    UserSubscribed = 7,
    UserUnsubscribed = 8,  // channel, user
};

ServiceMessage chatEvent(ChatEventType type, int32_t number, std::string channel, std::string user,
                         std::string text);
ServiceMessage chatNames(ChatEventType type, const std::vector<std::string>& names);
// One or more Messages events (each at most kMaxChatBatch lines) for one batch of a channel.
void appendChatBatch(std::vector<ServiceMessage>& out, const std::string& channel,
                     const std::vector<std::string>& senders, const std::vector<std::string>& lines);

}  // namespace hv::net
