/*
 * Turns each decoded request into one answer message; answer() picks the handler by the request's
 * kind. Requests that act for a player resolve their token with sessionUser(), which tries a
 * short-lived cache before the account store, and the user found there decides whose data is
 * touched. A record is written and the rank index updated under one hold of leaderboardMutex_, and
 * index loads take the same mutex, so a load never sees a record half applied. Ranges, and ranks
 * on shared leaderboards, go through the reader connections, or the writer's when there are none.
 */
#include "server/services/ServiceRequests.h"

#include <chrono>
#include <limits>

#include "platform/services/GameBackend.h"

namespace hv::server {

using net::ServiceField;
using net::ServiceKind;
using net::ServiceMessage;

namespace {

ServiceMessage message(ServiceKind kind, uint32_t id, std::vector<ServiceField> fields) {
    ServiceMessage m;
    m.kind = kind;
    m.id = id;
    m.fields = std::move(fields);
    return m;
}

// The six fields have fixed positions: state, text, board, ranking, score, data. Answers without a
// result leave the last three at 0, 0 and empty, so the layout is the same whatever the state.
ServiceMessage backendAnswer(uint32_t id, std::string_view state, std::string text, std::string board,
                             int64_t ranking = 0, int64_t score = 0, std::string data = {}) {
    return message(ServiceKind::BackendAnswer, id,
                   {std::string(state), std::move(text), std::move(board), ranking, score, std::move(data)});
}

}  // namespace

ServiceRequests::ServiceRequests(std::shared_ptr<AccountStore> accounts,
                                 std::shared_ptr<LeaderboardStore> leaderboards,
                                 std::map<std::string, std::string> config, StructuredLog& log, Clock clock)
    : accounts_(std::move(accounts)),
      leaderboards_(std::move(leaderboards)),
      config_(std::move(config)),
      log_(log),
      clock_(std::move(clock)) {}

// An injected clock must count on the same scale as the store's session expiry, because
// sessionUser() compares the two directly.
int64_t ServiceRequests::now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A hit needs only the shared lock. On a miss the store is asked with no lock held, so a slow
// lookup does not hold up requests answered from the cache, and the exclusive lock is taken
// afterwards just to update it. Two threads may therefore ask the store about the same token at
// once; each then writes its own result.
std::optional<AuthUser> ServiceRequests::sessionUser(const std::string& token) {
    const int64_t t = now();
    {
        // Every request of a signed-in player passes here: the hit takes the lock shared.
        std::shared_lock lock(sessionsMutex_);
        auto it = sessions_.find(token);
        if (it != sessions_.end() && t < it->second.validUntil) return it->second.user;
    }
    // Must be read before the store is asked. If the count is 7 here and 8 once the lock is held,
    // a sign-out came in between: this call still returns the user it read, but caches nothing.
    const uint64_t endsBefore = sessionsEnded_;
    int64_t expiresAt = 0;
    std::optional<AuthUser> user = accounts_->userForSession(token, &expiresAt);
    std::unique_lock lock(sessionsMutex_);
    if (!user) {
        sessions_.erase(token);
    } else if (sessionsEnded_ == endsBefore) {
        // Not kept when a session ended while the store was asked: it may have been this one.
        if (sessions_.size() >= kMaxCachedSessions) sessions_.clear();
        // Kept for 30 seconds or until the session ends, whichever comes first: checked at 1000,
        // an end at 1010 gives 1010 and an end at 5000 gives 1030. At that very second the entry
        // no longer counts. A full cache is emptied as a whole beforehand, which costs only
        // further store lookups.
        sessions_[token] = {*user, std::min(t + kSessionCacheSeconds, expiresAt)};
    }
    return user;
}

// The count rises even when the token is not cached, since a lookup under way may be about to add
// it. Both changes happen under the exclusive lock, so sessionUser() cannot compare the count and
// store an entry in between.
void ServiceRequests::forgetSession(const std::string& token) {
    std::unique_lock lock(sessionsMutex_);
    ++sessionsEnded_;
    sessions_.erase(token);
}

// Counts the refusal and cuts the reason to its first 500 bytes; a shorter one passes whole.
ServiceMessage ServiceRequests::refuse(uint32_t id, const std::string& why) {
    ++counters_.refusals;
    return message(ServiceKind::Failure, id, {why.substr(0, 500)});
}

// Six fields in either case: error code, message, user id, e-mail, display name, token. The last
// four are filled only when there is no error and a user is present, so a failed answer never
// carries a token, even if one was passed in.
ServiceMessage ServiceRequests::auth(uint32_t id, const AccountStore::Answer& a, const std::string& token) {
    if (a.error != AuthError::None || !a.user)
        return message(ServiceKind::AuthAnswer, id,
                       {static_cast<int64_t>(a.error), a.message, std::string(), std::string(), std::string(),
                        std::string()});
    return message(ServiceKind::AuthAnswer, id,
                   {static_cast<int64_t>(AuthError::None), std::string(), a.user->userId, a.user->email,
                    a.user->displayName, token});
}

// Handles both sign-up and sign-in: they differ in the throttle and in the account store call,
// then share the creation of the session. The token is sent to the client but never written to the
// log.
ServiceMessage ServiceRequests::signIn(const ServiceMessage& request, const std::string& address,
                                       bool create) {
    const std::string& email = request.text(0);
    const std::string& password = request.text(1);
    const char* event = create ? "sign_up" : "sign_in";
    if (!create) {
        // Asked before the password is verified, so a throttled address costs no password check.
        // Sign-ups are neither held back nor counted here.
        if (int64_t wait = throttle_.waitFor(address, now()); wait > 0) {
            ++counters_.signInsThrottled;
            log_.warning("sign_in_throttled", {{"address", address}, {"wait_s", std::to_string(wait)}});
            return auth(
                request.id,
                {AuthError::TooManyRequests,
                 "too many failed sign-ins from this address; try again in " + std::to_string(wait) + " s",
                 std::nullopt},
                {});
        }
    }
    AccountStore::Answer a =
        create ? accounts_->createAccount(email, password) : accounts_->verify(email, password);
    if (a.error != AuthError::None) {
        // Only wrong credentials count against the address. A storage error does not, so a failing
        // store cannot get players throttled.
        if (!create && (a.error == AuthError::WrongPassword || a.error == AuthError::UserNotFound)) {
            throttle_.failed(address, now());
            ++counters_.signInsFailed;
        }
        log_.info(event, {{"result", std::string(authErrorName(a.error))}, {"address", address}});
        return auth(request.id, a, {});
    }
    std::string token;
    // The credentials were accepted, but without a stored session there is no token to hand out,
    // so the answer is a storage error. After a sign-up the new account stays in place.
    try {
        token = accounts_->newSession(a.user->userId);
    } catch (const std::exception& e) {
        log_.error("session_failed", {{"user", a.user->userId}, {"why", e.what()}});
        return auth(request.id, {AuthError::Storage, "the session could not be kept", std::nullopt}, {});
    }
    log_.info(event, {{"result", "None"}, {"user", a.user->userId}, {"address", address}});
    return auth(request.id, a, token);
}

// Each reader is allocated on its own because it holds a mutex, which cannot be moved when the
// vector grows. withReader() walks the list without a lock, hence the need to finish adding before
// requests arrive.
void ServiceRequests::addLeaderboardReader(std::shared_ptr<LeaderboardStore> reader) {
    auto r = std::make_unique<Reader>();
    r->store = std::move(reader);
    readers_.push_back(std::move(r));
}

// `f` runs while the store's mutex is held, so it must not keep the reference after returning, nor
// call withReader() again: without readers, that would lock leaderboardMutex_ twice on one thread.
template <class F>
auto ServiceRequests::withReader(F&& f) -> decltype(f(std::declval<LeaderboardStore&>())) {
    if (readers_.empty()) {
        std::lock_guard lock(leaderboardMutex_);
        return f(*leaderboards_);
    }
    // The starting point moves on with each call to spread the load. With 3 readers and a counter
    // at 5, first is 2 and the readers are tried in the order 2, 0, 1.
    const std::size_t first = nextReader_++ % readers_.size();
    for (std::size_t i = 0; i < readers_.size(); ++i) {
        Reader& r = *readers_[(first + i) % readers_.size()];
        std::unique_lock lock(r.mutex, std::try_to_lock);
        if (lock.owns_lock()) return f(*r.store);
    }
    // Every reader was busy, so wait for the one this call started at; as the start rotates,
    // waiting calls are spread over the readers too.
    Reader& r = *readers_[first];
    std::lock_guard lock(r.mutex);
    return f(*r.store);
}

// The session is checked first, then the board, then what the kind needs. RecordScore and OwnRank
// have their own branches and whatever remains is read as a range, so a further kind routed here
// needs a branch before that point.
ServiceMessage ServiceRequests::backend(const ServiceMessage& request) {
    const uint32_t id = request.id;
    std::optional<AuthUser> user;
    try {
        user = sessionUser(request.text(0));
    } catch (const std::exception& e) {
        return backendAnswer(id, BackendState::StorageError, e.what(), {});
    }
    if (!user)
        return backendAnswer(id, BackendState::NoPlayer,
                             "No player is signed in: the session is unknown, expired or ended.", {});
    if (request.kind == ServiceKind::RecordScore) {
        const std::string& nickname = request.text(1);
        const std::string& board = request.text(2);
        const int64_t score = request.number(3);
        const std::string& data = request.text(4);
        if (board.empty())
            return backendAnswer(id, BackendState::BadRequest, "The board code is empty.", board);
        // Checked while still 64 bits wide, because the cast to int32_t below would turn an
        // outside value into a different score.
        if (score < std::numeric_limits<int32_t>::min() || score > std::numeric_limits<int32_t>::max())
            return backendAnswer(id, BackendState::BadRequest, "The score is outside the range of scores.",
                                 board);
        // Held until the answer is built, so the two reads, the write and the index update form
        // one step for other writers and for placeOf(), which loads under this same mutex.
        std::lock_guard lock(leaderboardMutex_);
        // The index needs the player's old order key to remove it from the tree, and after the
        // write the store may no longer have it.
        StoreResult<LeaderboardEntry> before = leaderboards_->entryOf(board, user->userId, false);
        StoreStatus s =
            leaderboards_->record(board, user->userId, nickname, static_cast<int32_t>(score), data);
        if (!s.ok) return backendAnswer(id, BackendState::StorageError, s.message, board);
        // Read back instead of being built from the request: what the store holds after the write
        // is what the index must mirror.
        StoreResult<LeaderboardEntry> after = leaderboards_->entryOf(board, user->userId, false);
        if (!before.ok || !after.ok) {
            // The index can no longer be trusted for this board: it is read again at the next rank.
            ranks_.forget(board);
        } else {
            ranks_.moved(
                board, user->userId,
                before.value.uuid.empty() ? std::nullopt : std::optional<int64_t>(before.value.orderKey),
                {after.value.orderKey, after.value.score, std::move(after.value.data)});
        }
        // Echoes the submitted score and data with ranking 0; the new place is not worked out here
        // and takes an OwnRank request.
        return backendAnswer(id, BackendState::Success, "The score was recorded.", board, 0, score, data);
    }
    const std::string& board = request.text(1);
    if (board.empty()) return backendAnswer(id, BackendState::BadRequest, "The board code is empty.", board);
    if (request.kind == ServiceKind::OwnRank) {
        // Here the store counts the rank on a reader connection, and the index is neither filled
        // nor asked.
        if (sharedLeaderboards_) {
            StoreResult<LeaderboardEntry> r =
                withReader([&](LeaderboardStore& store) { return store.entryOf(board, user->userId, true); });
            if (!r.ok) return backendAnswer(id, BackendState::StorageError, r.message, board);
            // Having no record is a successful answer with ranking -1, which tells it apart from a
            // storage error.
            if (r.value.ranking <= 0)
                return backendAnswer(id, BackendState::Success, "The player has no record on this board.",
                                     board, -1);
            return backendAnswer(id, BackendState::Success, "The player's rank was found.", board,
                                 r.value.ranking, r.value.score, std::move(r.value.data));
        }
        // Answered from memory once the board and the player are known: the database is read only the
        // first time (both loads run on the writer's connection, holding its lock).
        RankIndex::Place p = ranks_.placeOf(
            board, user->userId,
            [&](const std::string& b, std::vector<int64_t>& keys, std::string& error) {
                StoreResult<std::vector<int64_t>> all = leaderboards_->orderKeys(b);
                if (!all.ok) error = all.message;
                // On failure the keys are of no use, but placeOf() gives up on the false result
                // before building a board from them.
                keys = std::move(all.value);
                return all.ok;
            },
            [&](const std::string& b, const std::string& player, std::optional<RankIndex::Entry>& entry,
                std::string& error) {
                StoreResult<LeaderboardEntry> r = leaderboards_->entryOf(b, player, false);
                if (!r.ok) {
                    error = r.message;
                    return false;
                }
                // An empty uuid means the player has no record. The entry then stays empty, and
                // the index remembers that as well, so asking again does not read the database.
                if (!r.value.uuid.empty()) entry = {r.value.orderKey, r.value.score, std::move(r.value.data)};
                return true;
            },
            leaderboardMutex_);
        if (!p.ok) return backendAnswer(id, BackendState::StorageError, p.error, board);
        if (p.rank <= 0)
            return backendAnswer(id, BackendState::Success, "The player has no record on this board.", board,
                                 -1);
        return backendAnswer(id, BackendState::Success, "The player's rank was found.", board, p.rank,
                             p.score, std::move(p.data));
    }
    const int64_t first = request.number(2), last = request.number(3);
    // Both ends must lie between 1 and the int32_t maximum, which also means the subtraction below
    // cannot overflow.
    if (first < 1 || last < first || first > std::numeric_limits<int32_t>::max() ||
        last > std::numeric_limits<int32_t>::max())
        return backendAnswer(id, BackendState::BadRequest,
                             "Places run from 1 and the last must not come before the first (asked for " +
                                 std::to_string(first) + " to " + std::to_string(last) + ").",
                             board);
    // Both ends are included, so places 11 to 20 count as 20 - 11 + 1 = 10.
    if (last - first + 1 > GameBackend::kMaxRangePlaces)
        return backendAnswer(id, BackendState::BadRequest,
                             "At most " + std::to_string(GameBackend::kMaxRangePlaces) +
                                 " places can be asked for at once (asked for " +
                                 std::to_string(last - first + 1) + ").",
                             board);
    auto r = withReader([&](LeaderboardStore& store) { return store.range(board, first, last); });
    if (!r.ok) return backendAnswer(id, BackendState::StorageError, r.message, board);
    // In a range answer the ranking and score positions carry the first and last place asked for,
    // not a player's result.
    ServiceMessage out =
        backendAnswer(id, BackendState::Success, "The places were read.", board, first, last);
    // Five fields follow the six leading ones for each place, so 10 places make 56 fields. A board
    // with fewer entries simply gives fewer groups, and the reader tells their number from the
    // field count. Nickname and data are cut to 256 bytes each to bound the answer's size.
    for (auto& e : r.value) {
        out.fields.emplace_back(e.ranking);
        out.fields.emplace_back(std::move(e.uuid));
        out.fields.emplace_back(e.nickname.substr(0, 256));
        out.fields.emplace_back(int64_t{e.score});
        out.fields.emplace_back(e.data.substr(0, 256));
    }
    return out;
}

// Each counter is read on its own while other threads keep counting, so the values are not a
// snapshot of a single moment.
std::vector<std::pair<std::string, int64_t>> ServiceRequests::counterValues() {
    std::vector<std::pair<std::string, int64_t>> out = {
        {"connections_open", counters_.connectionsOpen},
        {"connections_total", counters_.connectionsTotal},
        {"connections_refused", counters_.connectionsRefused},
        {"requests", counters_.requests},
        {"refusals", counters_.refusals},
        {"sign_ins_failed", counters_.signInsFailed},
        {"sign_ins_throttled", counters_.signInsThrottled},
    };
    // The extra counters are fetched anew on each call, on the caller's thread, and their names
    // are cut to 128 bytes.
    if (extra_)
        for (auto& [name, v] : extra_())
            out.emplace_back(name.substr(0, 128), v);
    return out;
}

// The status text comes first, then name and value alternate, so a counter's name is at an odd
// field index and its value right after it.
ServiceMessage ServiceRequests::health(uint32_t id) {
    ServiceMessage out = message(ServiceKind::HealthAnswer, id, {std::string("ok")});
    for (auto& [name, v] : counterValues()) {
        out.fields.emplace_back(std::move(name));
        out.fields.emplace_back(v);
    }
    return out;
}

ServiceMessage ServiceRequests::answer(const ServiceMessage& request, const std::string& address) {
    // Counts every decoded request, including those refused below for their kind; a direct call to
    // refuse() raises only the refusals.
    ++counters_.requests;
    const uint32_t id = request.id;
    switch (request.kind) {
        case ServiceKind::SignUp:
            return signIn(request, address, true);
        case ServiceKind::SignIn:
            return signIn(request, address, false);
        case ServiceKind::Resume: {
            std::optional<AuthUser> user;
            try {
                user = sessionUser(request.text(0));
            } catch (const std::exception& e) {
                return auth(id, {AuthError::Storage, e.what(), std::nullopt}, {});
            }
            if (!user)
                return auth(
                    id, {AuthError::NoSignedInUser, "the session is unknown, expired or ended", std::nullopt},
                    {});
            // The client gets back the token it sent: resuming creates no new session and does not
            // extend the old one here.
            return auth(id, {AuthError::None, {}, user}, request.text(0));
        }
        case ServiceKind::SignOut:
            // Dropped before the store is asked, so that from here on the token is no longer
            // answered from the cache while the store ends the session.
            forgetSession(request.text(0));
            try {
                accounts_->endSession(request.text(0));
            } catch (const std::exception& e) {
                return auth(id, {AuthError::Storage, e.what(), std::nullopt}, {});
            }
            // Once more after the store: a check that read the session before it ended keeps nothing.
            forgetSession(request.text(0));
            // NoSignedInUser is the normal result of a sign-out: it reports the state the client
            // is now in.
            return auth(id, {AuthError::NoSignedInUser, "signed out", std::nullopt}, {});
        case ServiceKind::UpdateProfile: {
            std::optional<AuthUser> user;
            try {
                user = sessionUser(request.text(0));
            } catch (const std::exception& e) {
                return auth(id, {AuthError::Storage, e.what(), std::nullopt}, {});
            }
            if (!user) return auth(id, {AuthError::NoSignedInUser, "nobody is signed in", std::nullopt}, {});
            // The account to rename comes from the session, so the request cannot name someone
            // else's.
            AccountStore::Answer renamed = accounts_->setDisplayName(user->userId, request.text(1));
            if (renamed.error == AuthError::None) {
                // Every cached session of the user names it anew.
                std::unique_lock lock(sessionsMutex_);
                // The cache is keyed by token and a user may hold several, so all entries are
                // searched. The next request on each erased token reads the user from the store
                // again.
                std::erase_if(sessions_,
                              [&](const auto& entry) { return entry.second.user.userId == user->userId; });
            }
            return auth(id, renamed, request.text(0));
        }
        case ServiceKind::RecordScore:
        case ServiceKind::OwnRank:
        case ServiceKind::RankRange:
            return backend(request);
        case ServiceKind::FetchConfig: {
            // Needs no session. The answer is a flat list of keys and values in key order, and
            // config_ is read without a lock because nothing changes it after construction.
            ServiceMessage out = message(ServiceKind::ConfigAnswer, id, {});
            for (const auto& [k, v] : config_) {
                out.fields.emplace_back(k);
                out.fields.emplace_back(v);
            }
            return out;
        }
        case ServiceKind::Health:
            return health(id);
        default:
            // Kinds that are not requests, such as the answer kinds, end here with a Failure that
            // names the kind.
            return refuse(id, "a " + std::string(net::serviceKindName(request.kind)) + " is not a request");
    }
}

}  // namespace hv::server
