// Who is online on the other chat hubs of a deployment (the other server processes on one shared
// store), for the friends' status. The hub tells it when a user comes online here (its first
// connection) or goes offline here (its last one), and asks it whether a user is online elsewhere; the
// changes it hears of go to `InProcessChatHub::presenceFromElsewhere`. Both calls come with the hub
// locked: an implementation must not call back into the hub from them, and answers from memory.
#pragma once

#include <string>

namespace hv {

class ChatPresence {
public:
    virtual ~ChatPresence() = default;
    virtual void changed(const std::string& realm, const std::string& user, bool online) = 0;
    virtual bool onlineElsewhere(const std::string& realm, const std::string& user) const = 0;
};

}  // namespace hv
