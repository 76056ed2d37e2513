// What a chat hub may stand on besides its memory: a store that keeps each channel's last lines
// across restarts and carries the lines published on this hub to the hubs of other server processes
// (which hand them to `InProcessChatHub::deliverFromElsewhere` and `deliverPrivateFromElsewhere`). Every
// call comes with the hub locked: an implementation must not call back into the hub from them, and should
// not wait long.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hv {

struct ChatLine {
    std::string sender;
    std::string text;
    // The store's number of the line, ascending in the order lines were kept (across the channels of a
    // store); 0 for a line no store has numbered.
    int64_t id = 0;
};

class ChatBackplane {
public:
    virtual ~ChatBackplane() = default;
    // The last `limit` lines of a channel, oldest first; asked once per channel, when it is first
    // subscribed to or published on in this process.
    virtual std::vector<ChatLine> history(const std::string& realm, const std::string& channel,
                                          int limit) = 0;
    // Told once a published line is kept for good (`kept`, with the line's id) or could not be kept.
    using Settled = std::function<void(bool kept, int64_t id)>;
    // A line this hub accepted, to be kept before anyone hears it: `settled` is called later, on a thread
    // of the backplane's and never from inside this call, in the order the lines were published. False
    // when the backplane takes no more lines (it is stopping); `settled` is then never called.
    virtual bool published(const std::string& realm, const std::string& channel, const ChatLine& line,
                           Settled settled) = 0;
    // A private line whose target is not connected to this hub: true when it was passed on to the
    // other hubs (which deliver it to the target where it is connected), false when there are none.
    virtual bool sentPrivately(const std::string& realm, const std::string& target, const ChatLine& line) = 0;
};

}  // namespace hv
