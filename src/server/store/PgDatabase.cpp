#include "server/store/PgDatabase.h"

#include <libpq-fe.h>

#include <charconv>
#include <vector>

namespace hv::server {

namespace {

using sql::SqlError;
using sql::SqlErrorKind;

// libpq's type numbers of the integer results (pg_type.oid).
constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kNumeric = 1700;

// One advisory lock number for every write transaction of the stores (ASCII "HvWr").
constexpr int64_t kWriteLock = 0x48765772;

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

std::string firstLine(const char* message) {
    std::string m = message ? message : "";
    while (!m.empty() && (m.back() == '\n' || m.back() == ' '))
        m.pop_back();
    return m;
}

[[noreturn]] void failWith(pg_conn* conn, const PGresult* r) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    std::string code = state ? state : "";
    SqlErrorKind kind = SqlErrorKind::Other;
    if (PQstatus(conn) != CONNECTION_OK || code.rfind("08", 0) == 0 || code.rfind("57P", 0) == 0)
        kind = SqlErrorKind::Connection;
    else if (code.rfind("23", 0) == 0)
        kind = SqlErrorKind::Constraint;
    else if (code == "40P01" || code == "55P03" || code == "40001")
        kind = SqlErrorKind::Busy;
    else if (code == "XX001" || code == "XX002")
        kind = SqlErrorKind::Damaged;
    throw SqlError(kind, firstLine(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)));
}

void check(pg_conn* conn, const Result& r) {
    ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) failWith(conn, r.get());
}

struct OptionsFree {
    void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};

}  // namespace

bool PgDatabase::isConnectionString(const std::string& text) {
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

std::string PgDatabase::redacted(const std::string& uri) {
    char* error = nullptr;
    std::unique_ptr<PQconninfoOption, OptionsFree> options(PQconninfoParse(uri.c_str(), &error));
    if (error) PQfreemem(error);
    if (!options) return {};
    std::string user, host, port, dbname;
    for (PQconninfoOption* o = options.get(); o->keyword; ++o) {
        if (!o->val) continue;
        std::string_view k = o->keyword;
        if (k == "user") user = o->val;
        if (k == "host") host = o->val;
        if (k == "hostaddr" && host.empty()) host = o->val;
        if (k == "port") port = o->val;
        if (k == "dbname") dbname = o->val;
    }
    // A socket folder is shown as the host parameter, as it would be written.
    const bool socket = !host.empty() && host.front() == '/';
    std::string out = "postgresql://";
    if (!user.empty()) out += user + "@";
    if (!socket) out += host;
    if (!port.empty()) out += ":" + port;
    out += "/" + dbname;
    if (socket) out += "?host=" + host;
    return out;
}

std::unique_ptr<PgDatabase> PgDatabase::connect(const std::string& uri) {
    const std::string description = redacted(uri);
    if (description.empty())
        throw SqlError(SqlErrorKind::Connection,
                       "the database address is not a PostgreSQL connection string");
    // Ours first, so that the address's own settings win.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "halvicor-server", uri.c_str(), nullptr};
    pg_conn* conn = PQconnectdbParams(keywords, values, 1);
    if (!conn) throw SqlError(SqlErrorKind::Connection, "out of memory connecting to " + description);
    if (PQstatus(conn) != CONNECTION_OK) {
        // libpq's message names the host and the reason, never the password.
        std::string m = firstLine(PQerrorMessage(conn));
        PQfinish(conn);
        throw SqlError(SqlErrorKind::Connection, "cannot connect to " + description + ": " + m);
    }
    auto db = std::unique_ptr<PgDatabase>(new PgDatabase(conn, description));
    db->script("SET client_min_messages = error");
    return db;
}

PgDatabase::~PgDatabase() {
    PQfinish(conn_);
}

std::string PgDatabase::numberedPlaceholders(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    char quote = 0;
    int n = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote) quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$';
            out += std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

sql::SqlResult PgDatabase::run(std::string_view sql, std::span<const sql::SqlParam> params) {
    std::vector<Oid> types;
    std::vector<std::string> texts;
    std::vector<const char*> values;
    types.reserve(params.size());
    texts.reserve(params.size());
    for (const sql::SqlParam& p : params) {
        if (const auto* i = std::get_if<int64_t>(&p.value)) {
            types.push_back(kInt8);
            texts.push_back(std::to_string(*i));
        } else if (const auto* t = std::get_if<std::string>(&p.value)) {
            types.push_back(kText);
            texts.push_back(*t);
        } else {
            types.push_back(0);
            texts.emplace_back();
        }
    }
    for (size_t i = 0; i < params.size(); ++i)
        values.push_back(std::holds_alternative<std::nullptr_t>(params[i].value) ? nullptr
                                                                                 : texts[i].c_str());

    auto found = prepared_.find(std::string(sql));
    if (found == prepared_.end()) {
        std::string name = "hv" + std::to_string(prepared_.size() + 1);
        Result r(PQprepare(conn_, name.c_str(), numberedPlaceholders(sql).c_str(),
                           static_cast<int>(types.size()), types.data()));
        check(conn_, r);
        found = prepared_.emplace(std::string(sql), std::move(name)).first;
    }
    Result r(PQexecPrepared(conn_, found->second.c_str(), static_cast<int>(values.size()), values.data(),
                            nullptr, nullptr, 0));
    check(conn_, r);
    sql::SqlResult out;
    const int rows = PQntuples(r.get()), columns = PQnfields(r.get());
    out.rows.reserve(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        sql::SqlRow line;
        line.values.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(r.get(), row, c)) {
                line.values.emplace_back(nullptr);
                continue;
            }
            const char* v = PQgetvalue(r.get(), row, c);
            const int length = PQgetlength(r.get(), row, c);
            Oid type = PQftype(r.get(), c);
            int64_t number = 0;
            if (type == kInt8 || type == kInt4 || type == kInt2 || type == kNumeric) {
                auto [end, ec] = std::from_chars(v, v + length, number);
                if (ec == std::errc() && end == v + length) {
                    line.values.emplace_back(number);
                    continue;
                }
            }
            line.values.emplace_back(std::string(v, static_cast<size_t>(length)));
        }
        out.rows.push_back(std::move(line));
    }
    const char* affected = PQcmdTuples(r.get());
    if (affected && *affected)
        std::from_chars(affected, affected + std::char_traits<char>::length(affected), out.changes);
    return out;
}

void PgDatabase::script(std::string_view sql) {
    Result r(PQexec(conn_, std::string(sql).c_str()));
    check(conn_, r);
}

void PgDatabase::beginOutermost(bool write) {
    script(write ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    if (write) {
        try {
            run("SELECT pg_advisory_xact_lock(?)", {kWriteLock});
        } catch (...) {
            Result r(PQexec(conn_, "ROLLBACK"));
            throw;
        }
    }
}

}  // namespace hv::server
