// Listens on one PostgreSQL notification channel on a connection of its own and hands every
// notification's payload to a handler on its thread. A lost connection is opened again after a
// pause that doubles up to 10 s; notifications sent meanwhile are missed, so the owner is told each
// time a LISTEN is in place (before the notifications that follow it) to read what it missed.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace hv::server {

class PgNotifications {
public:
    using Handler = std::function<void(const std::string& payload)>;
    using Problem = std::function<void(const std::string& why)>;
    using Listening = std::function<void()>;

    // `channel` is one of the server's own constant names (it is written into LISTEN as it is).
    // `listening` is called on the listener's thread after every LISTEN, the first one included.
    PgNotifications(std::string uri, std::string channel, Handler handler, Problem problem = {},
                    Listening listening = {});
    ~PgNotifications();
    PgNotifications(const PgNotifications&) = delete;
    PgNotifications& operator=(const PgNotifications&) = delete;

    // True once the first LISTEN is in place.
    bool listening() const { return listening_; }
    void stop();

private:
    void run();

    std::string uri_, channel_;
    Handler handler_;
    Problem problem_;
    Listening onListening_;
    std::atomic<bool> stopping_{false}, listening_{false};
    std::thread thread_;
};

}  // namespace hv::server
