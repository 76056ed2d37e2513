#include "server/store/PgNotifications.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

namespace hv::server {

PgNotifications::PgNotifications(std::string uri, std::string channel, Handler handler, Problem problem,
                                 Listening listening)
    : uri_(std::move(uri)),
      channel_(std::move(channel)),
      handler_(std::move(handler)),
      problem_(std::move(problem)),
      onListening_(std::move(listening)) {
    thread_ = std::thread([this] { run(); });
}

PgNotifications::~PgNotifications() {
    stop();
}

void PgNotifications::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void PgNotifications::run() {
    auto pause = std::chrono::milliseconds(250);
    auto sleepWhileRunning = [this](std::chrono::milliseconds d) {
        const auto until = std::chrono::steady_clock::now() + d;
        while (!stopping_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    while (!stopping_) {
        const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
        const char* values[] = {"10", "halvicor-server", uri_.c_str(), nullptr};
        PGconn* conn = PQconnectdbParams(keywords, values, 1);
        bool ok = conn && PQstatus(conn) == CONNECTION_OK;
        if (ok) {
            PGresult* r = PQexec(conn, ("LISTEN " + channel_).c_str());
            ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        }
        if (!ok) {
            // libpq's messages name the server and the reason, never the password.
            if (problem_) problem_(conn ? PQerrorMessage(conn) : "out of memory");
            PQfinish(conn);
            sleepWhileRunning(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(10'000));
            continue;
        }
        listening_ = true;
        pause = std::chrono::milliseconds(250);
        if (onListening_) onListening_();
        while (!stopping_) {
            pollfd fd{PQsocket(conn), POLLIN, 0};
            if (poll(&fd, 1, 100) < 0 && errno != EINTR) break;
            if (!PQconsumeInput(conn)) break;
            while (PGnotify* n = PQnotifies(conn)) {
                std::string payload = n->extra ? n->extra : "";
                PQfreemem(n);
                handler_(payload);
            }
            if (PQstatus(conn) != CONNECTION_OK) break;
        }
        if (!stopping_ && problem_)
            problem_(std::string("lost the notification connection: ") + PQerrorMessage(conn));
        PQfinish(conn);
    }
}

}  // namespace hv::server
