// What a chat hub may stand on besides its memory: a store that keeps each channel's last lines
// across restarts and carries the lines published on this hub to the hubs of other server processes
// (which hand them to `InProcessChatHub::deliverFromElsewhere` and `deliverPrivateFromElsewhere`). Both calls
// come with the hub locked: an implementation must not call back into the hub from them, and should not wait
// long.
#pragma once

#include <string>
#include <vector>

namespace hv {

struct ChatLine {
    std::string sender;
    std::string text;
};

class ChatBackplane {
public:
    virtual ~ChatBackplane() = default;
    // The last `limit` lines of a channel, oldest first; asked once per channel, when it is first
    // subscribed to or published on in this process.
    virtual std::vector<ChatLine> history(const std::string& realm, const std::string& channel,
                                          int limit) = 0;
    // A line this hub accepted.
    virtual void published(const std::string& realm, const std::string& channel, const ChatLine& line) = 0;
    // A private line whose target is not connected to this hub: true when it was passed on to the
    // other hubs (which deliver it to the target where it is connected), false when there are none.
    virtual bool sentPrivately(const std::string& realm, const std::string& target, const ChatLine& line) = 0;
};

}  // namespace hv
