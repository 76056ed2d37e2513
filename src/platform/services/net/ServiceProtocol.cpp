/*
 * Turns messages into length-prefixed frames and back, driven by one schema per message kind. The
 * encoder and the decoder both look up the kind with schemaOf and walk the fields with specAt, so
 * they agree on order, types and size limits. A message's field list is flat: the accessors use
 * the same schema to tell where the fixed fields end and how wide a group entry is. Changing a
 * schema therefore changes the wire format, both checks and the indexes callers read at.
 */
#include "platform/services/net/ServiceProtocol.h"

#include <array>

namespace hv::net {

namespace {

enum class FieldTag : uint8_t { Text = 1, Number = 2 };

// The limit counts bytes, not characters. It has the width of the length prefix on the wire, so no
// limit can exceed what the prefix can express.
struct FieldSpec {
    FieldTag tag = FieldTag::Text;
    uint16_t maxBytes = 0;  // strings only
};

constexpr FieldSpec str(uint16_t maxBytes) {
    return {FieldTag::Text, maxBytes};
}
constexpr FieldSpec num() {
    return {FieldTag::Number, 0};
}

// An empty group means the frame carries no group count at all, while a kind with a group carries
// one even for zero entries. maxGroup counts entries, not fields, and must fit the 16-bit count.
struct Schema {
    std::vector<FieldSpec> fixed;
    std::vector<FieldSpec> group;
    std::size_t maxGroup = 0;
};

constexpr uint16_t kEmail = 512, kPassword = 2048, kToken = 128, kName = 256, kBoard = 64, kData = 256,
                   kMessage = 512, kState = 32, kUserId = 128, kKey = 128, kValue = 8192, kChatApp = 128,
                   kChannel = 64, kLine = 2048,
                   kEventChannel = 2 * kUserId + 1;  // a private message's channel: sender:addressee

// The schemas are built once, on the first call, and live until the program ends, so the returned
// pointer can be kept. Kinds of the same shape share one schema. The result is null for a byte
// that matches no kind, which the decoder relies on because it casts whatever arrived.
const Schema* schemaOf(ServiceKind kind) {
    static const Schema signUp{{str(kEmail), str(kPassword)}, {}, 0};
    static const Schema token{{str(kToken)}, {}, 0};
    static const Schema profile{{str(kToken), str(kName)}, {}, 0};
    static const Schema record{{str(kToken), str(kName), str(kBoard), num(), str(kData)}, {}, 0};
    static const Schema ownRank{{str(kToken), str(kBoard)}, {}, 0};
    static const Schema range{{str(kToken), str(kBoard), num(), num()}, {}, 0};
    static const Schema fetch{{str(kUserId)}, {}, 0};
    static const Schema none{{}, {}, 0};
    static const Schema auth{
        {num(), str(kMessage), str(kUserId), str(kEmail), str(kName), str(kToken)}, {}, 0};
    // A full entry takes 9 + 131 + 259 + 9 + 259 = 667 bytes with tags and lengths, so 1000 of
    // them make 667,000 and stay below the 1 MiB answer limit.
    static const Schema backend{{str(kState), str(kMessage), str(kBoard), num(), num(), str(kData)},
                                {num(), str(kUserId), str(kName), num(), str(kData)},
                                1000};
    // Here the entry limit alone does not keep a message within bounds: 1024 entries of full size
    // would pass 8 MB, so the frame limit is what stops them.
    static const Schema config{{}, {str(kKey), str(kValue)}, 1024};
    static const Schema health{{str(kState)}, {str(kKey), num()}, 64};
    static const Schema failure{{str(kMessage)}, {}, 0};
    static const Schema chatHello{{str(kToken), str(kChatApp), str(kChatApp), str(kUserId)}, {}, 0};
    static const Schema chatSubscribe{{num()}, {str(kChannel)}, kMaxChatNamesPerRequest};
    static const Schema chatChannels{{}, {str(kChannel)}, kMaxChatNamesPerRequest};
    static const Schema chatLine{{str(kUserId), str(kLine)}, {}, 0};
    // 48 user ids of 128 bytes take 48 * 131 = 6288 bytes, which fits the 8 KiB request limit.
    // Raising either number needs this sum done again.
    static const Schema chatUsers{{}, {str(kUserId)}, kMaxChatNamesPerRequest};
    static const Schema chatReply{{num(), str(kMessage)}, {}, 0};
    // A batch holds at most a channel's kept history (100 lines) or a subscription's channels.
    static const Schema chatEvent{{num(), num(), str(kEventChannel), str(kUserId), str(kLine)},
                                  {str(kUserId), str(kLine)},
                                  kMaxChatBatch};
    // There is no default case, so a compiler can warn when a new kind is left out.
    switch (kind) {
        case ServiceKind::SignUp:
        case ServiceKind::SignIn:
            return &signUp;
        case ServiceKind::Resume:
        case ServiceKind::SignOut:
            return &token;
        case ServiceKind::UpdateProfile:
            return &profile;
        case ServiceKind::RecordScore:
            return &record;
        case ServiceKind::OwnRank:
            return &ownRank;
        case ServiceKind::RankRange:
            return &range;
        case ServiceKind::FetchConfig:
            return &fetch;
        case ServiceKind::Health:
            return &none;
        case ServiceKind::AuthAnswer:
            return &auth;
        case ServiceKind::BackendAnswer:
            return &backend;
        case ServiceKind::ConfigAnswer:
            return &config;
        case ServiceKind::HealthAnswer:
            return &health;
        case ServiceKind::Failure:
            return &failure;
        case ServiceKind::ChatHello:
            return &chatHello;
        case ServiceKind::ChatSubscribe:
            return &chatSubscribe;
        case ServiceKind::ChatUnsubscribe:
            return &chatChannels;
        case ServiceKind::ChatPublish:
        case ServiceKind::ChatPrivate:
            return &chatLine;
        case ServiceKind::ChatAddFriends:
        case ServiceKind::ChatRemoveFriends:
            return &chatUsers;
        case ServiceKind::ChatPing:
        case ServiceKind::ChatBye:
            return &none;
        case ServiceKind::ChatReply:
            return &chatReply;
        case ServiceKind::ChatEvent:
            return &chatEvent;
    }
    return nullptr;
}

void put8(std::string& out, uint8_t v) {
    out.push_back(static_cast<char>(v));
}
// Shifting rather than copying memory keeps the byte order the same on every host: 0x0102 goes out
// as 02 then 01.
void put16(std::string& out, uint16_t v) {
    put8(out, static_cast<uint8_t>(v));
    put8(out, static_cast<uint8_t>(v >> 8));
}
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        put8(out, static_cast<uint8_t>(v >> (8 * i)));
}
void put64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        put8(out, static_cast<uint8_t>(v >> (8 * i)));
}

// Does no bounds check: the caller must have made sure that at + bytes lies within the input, with
// bytes at most 8. The inner cast to uint8_t matters where char is signed, since a byte such as
// 0xFF would otherwise widen to a negative value and set all the higher bits.
uint64_t getLE(std::string_view in, std::size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint64_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
    return v;
}

// Past the fixed fields the index wraps around the group. For BackendAnswer, with 6 fixed fields
// and 5 per entry, index 13 gives (13 - 6) % 5 = 2, the name of the second entry. An index past
// the fixed part needs a non-empty group, or the remainder would divide by zero; both callers
// settle the field count first.
const FieldSpec& specAt(const Schema& s, std::size_t index) {
    if (index < s.fixed.size()) return s.fixed[index];
    return s.group[(index - s.fixed.size()) % s.group.size()];
}

}  // namespace

// The views point at string literals, so they stay valid for the whole run.
std::string_view serviceKindName(ServiceKind kind) {
    switch (kind) {
        case ServiceKind::SignUp:
            return "SignUp";
        case ServiceKind::SignIn:
            return "SignIn";
        case ServiceKind::Resume:
            return "Resume";
        case ServiceKind::SignOut:
            return "SignOut";
        case ServiceKind::UpdateProfile:
            return "UpdateProfile";
        case ServiceKind::RecordScore:
            return "RecordScore";
        case ServiceKind::OwnRank:
            return "OwnRank";
        case ServiceKind::RankRange:
            return "RankRange";
        case ServiceKind::FetchConfig:
            return "FetchConfig";
        case ServiceKind::Health:
            return "Health";
        case ServiceKind::AuthAnswer:
            return "AuthAnswer";
        case ServiceKind::BackendAnswer:
            return "BackendAnswer";
        case ServiceKind::ConfigAnswer:
            return "ConfigAnswer";
        case ServiceKind::HealthAnswer:
            return "HealthAnswer";
        case ServiceKind::Failure:
            return "Failure";
        case ServiceKind::ChatHello:
            return "ChatHello";
        case ServiceKind::ChatSubscribe:
            return "ChatSubscribe";
        case ServiceKind::ChatUnsubscribe:
            return "ChatUnsubscribe";
        case ServiceKind::ChatPublish:
            return "ChatPublish";
        case ServiceKind::ChatPrivate:
            return "ChatPrivate";
        case ServiceKind::ChatAddFriends:
            return "ChatAddFriends";
        case ServiceKind::ChatRemoveFriends:
            return "ChatRemoveFriends";
        case ServiceKind::ChatPing:
            return "ChatPing";
        case ServiceKind::ChatBye:
            return "ChatBye";
        case ServiceKind::ChatReply:
            return "ChatReply";
        case ServiceKind::ChatEvent:
            return "ChatEvent";
    }
    return "Unknown";
}

// Request kinds are numbered below 64 and answers from 64 up. The schema test also rules out
// unassigned numbers such as 0 or 20. encodeService picks its size limit by this, so a request
// numbered 64 or higher would get the answer limit.
bool isServiceRequest(ServiceKind kind) {
    return static_cast<uint8_t>(kind) < 64 && schemaOf(kind) != nullptr;
}

// Works by range, so the chat requests must stay numbered without a foreign kind between ChatHello
// and ChatBye. ChatReply and ChatEvent lie outside it.
bool isChatRequest(ServiceKind kind) {
    const auto k = static_cast<uint8_t>(kind);
    return k >= static_cast<uint8_t>(ServiceKind::ChatHello) &&
           k <= static_cast<uint8_t>(ServiceKind::ChatBye);
}

// The reference points into fields, or at a shared empty string, so it must not be used after the
// fields change or the message is gone.
const std::string& ServiceMessage::text(std::size_t index) const {
    static const std::string empty;
    if (index >= fields.size()) return empty;
    const auto* s = std::get_if<std::string>(&fields[index]);
    return s ? *s : empty;
}

// A 0 that was sent and a missing field look the same here; compare the index with fields.size()
// where that matters.
int64_t ServiceMessage::number(std::size_t index) const {
    if (index >= fields.size()) return 0;
    const auto* n = std::get_if<int64_t>(&fields[index]);
    return n ? *n : 0;
}

std::size_t ServiceMessage::fixedCount() const {
    const Schema* s = schemaOf(kind);
    return s ? s->fixed.size() : 0;
}

// Field f of entry e sits at fixedCount() + e * groupWidth() + f.
std::size_t ServiceMessage::groupWidth() const {
    const Schema* s = schemaOf(kind);
    return s ? s->group.size() : 0;
}

// The width test guards the division. An incomplete last entry is not counted: a BackendAnswer
// with 18 fields gives (18 - 6) / 5 = 2.
std::size_t ServiceMessage::groupCount() const {
    std::size_t width = groupWidth(), fixed = fixedCount();
    if (width == 0 || fields.size() < fixed) return 0;
    return (fields.size() - fixed) / width;
}

// An empty result can only mean failure, because even a message without fields makes a frame of 10
// bytes: 4 of header, then version, kind and id.
std::string encodeService(const ServiceMessage& message, std::string* why) {
    auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return std::string();
    };
    const Schema* schema = schemaOf(message.kind);
    if (!schema) return fail("an unknown kind");
    const std::size_t fixed = schema->fixed.size();
    if (message.fields.size() < fixed) return fail("fewer fields than the kind has");
    const std::size_t rest = message.fields.size() - fixed;
    // Without a group no extra field is allowed; with one, the extras must form whole entries. A
    // ConfigAnswer has 2 fields per entry, so 5 fields are refused.
    if (schema->group.empty()
            ? rest != 0
            : (rest % schema->group.size() != 0 || rest / schema->group.size() > schema->maxGroup))
        return fail("a field count that does not fit the kind");
    // Holds the place of the byte count, which is known only once the fields are written.
    std::string out(kFrameHeaderBytes, '\0');
    put8(out, kServiceProtocolVersion);
    put8(out, static_cast<uint8_t>(message.kind));
    put32(out, message.id);
    if (!schema->group.empty()) put16(out, static_cast<uint16_t>(rest / schema->group.size()));
    for (std::size_t i = 0; i < message.fields.size(); ++i) {
        const FieldSpec& spec = specAt(*schema, i);
        const ServiceField& field = message.fields[i];
        if (spec.tag == FieldTag::Text) {
            const auto* s = std::get_if<std::string>(&field);
            if (!s) return fail("field " + std::to_string(i) + " should be a string");
            // This check also makes the narrowing to 16 bits below lossless.
            if (s->size() > spec.maxBytes)
                return fail("field " + std::to_string(i) + " is longer than allowed");
            put8(out, static_cast<uint8_t>(FieldTag::Text));
            put16(out, static_cast<uint16_t>(s->size()));
            out += *s;
        } else {
            const auto* n = std::get_if<int64_t>(&field);
            if (!n) return fail("field " + std::to_string(i) + " should be a number");
            put8(out, static_cast<uint8_t>(FieldTag::Number));
            // Negative numbers travel as two's complement, so -1 becomes eight 0xFF bytes and the
            // decoder's cast restores it.
            put64(out, static_cast<uint64_t>(*n));
        }
    }
    const std::size_t body = out.size() - kFrameHeaderBytes;
    const std::size_t limit = isServiceRequest(message.kind) ? kMaxRequestBytes : kMaxAnswerBytes;
    if (body > limit) return fail("a message larger than allowed");
    // The count leaves out the header itself. A body of 300 bytes, 0x012C, is written as 2C 01 00
    // 00.
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>(static_cast<uint8_t>(body >> (8 * i)));
    return out;
}

// Use length only when this returns true: it is already set when a zero or too large count is
// refused, and left untouched when the header has the wrong size.
bool readFrameLength(std::string_view header, std::size_t maxBytes, uint32_t& length, std::string& error) {
    if (header.size() != kFrameHeaderBytes) {
        error = "a frame header must be 4 bytes";
        return false;
    }
    length = static_cast<uint32_t>(getLE(header, 0, 4));
    if (length == 0) {
        error = "an empty frame";
        return false;
    }
    if (length > maxBytes) {
        error = "a frame of " + std::to_string(length) + " bytes, more than the " + std::to_string(maxBytes) +
                " allowed";
        return false;
    }
    return true;
}

// Reads forward through pos, and each read comes after a check against left(). pos never passes
// the end of the body, so the unsigned subtraction in left() cannot wrap.
ServiceDecodeResult decodeService(std::string_view body, std::size_t maxBytes) {
    ServiceDecodeResult r;
    std::size_t pos = 0;
    // The offset is where reading stood, so pos moves on only after a part has been accepted.
    // Fields read so far are dropped, but a kind and id already read stay in the result; before
    // that they hold their defaults.
    auto fail = [&](std::string what) {
        r.errorOffset = pos;
        r.error = std::move(what);
        r.message.fields.clear();
        return r;
    };
    auto left = [&] { return body.size() - pos; };
    if (body.size() > maxBytes) return fail("a message larger than allowed");
    // Six bytes: one of version, one of kind and four of id.
    if (left() < 6) return fail("a message shorter than its header");
    const uint8_t version = static_cast<uint8_t>(body[0]);
    if (version != kServiceProtocolVersion)
        return fail("protocol version " + std::to_string(version) + ", this side speaks " +
                    std::to_string(kServiceProtocolVersion));
    pos = 1;
    const auto kind = static_cast<ServiceKind>(static_cast<uint8_t>(body[1]));
    const Schema* schema = schemaOf(kind);
    if (!schema) return fail("unknown message kind " + std::to_string(static_cast<uint8_t>(body[1])));
    r.message.kind = kind;
    pos = 2;
    r.message.id = static_cast<uint32_t>(getLE(body, pos, 4));
    pos += 4;
    std::size_t entries = 0;
    if (!schema->group.empty()) {
        if (left() < 2) return fail("a group count past the end");
        // Both checks below come before the reserve, so a tiny frame cannot claim a large
        // allocation. A ConfigAnswer claiming 10 entries needs at least 10 * 2 * 3 = 60 more
        // bytes, three being the tag and length of an empty string. With entries capped first, the
        // product stays small.
        entries = static_cast<std::size_t>(getLE(body, pos, 2));
        if (entries > schema->maxGroup)
            return fail("a group of " + std::to_string(entries) + " entries, more than the " +
                        std::to_string(schema->maxGroup) + " allowed");
        // Each entry takes at least three bytes per field: never reserve more than the bytes could hold.
        if (entries * schema->group.size() * 3 > left() - 2)
            return fail("a group count larger than the bytes left");
        pos += 2;
    }
    const std::size_t count = schema->fixed.size() + entries * schema->group.size();
    r.message.fields.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const FieldSpec& spec = specAt(*schema, i);
        if (left() < 1) return fail("field " + std::to_string(i) + " past the end");
        const auto tag = static_cast<FieldTag>(static_cast<uint8_t>(body[pos]));
        // The tag must match the schema's, so past this line it is either Text or Number.
        if (tag != spec.tag) return fail("field " + std::to_string(i) + " has the wrong type");
        ++pos;
        if (tag == FieldTag::Text) {
            if (left() < 2) return fail("a string length past the end");
            const std::size_t n = static_cast<std::size_t>(getLE(body, pos, 2));
            if (n > spec.maxBytes)
                return fail("a string of " + std::to_string(n) + " bytes, more than the " +
                            std::to_string(spec.maxBytes) + " allowed");
            // Compared with the bytes left after the length prefix; the check for two bytes above
            // keeps the subtraction from wrapping. A length of zero is valid and gives an empty
            // string.
            if (n > left() - 2) return fail("a string longer than the bytes left");
            pos += 2;
            // Copies the bytes, so the message does not depend on the buffer behind body.
            r.message.fields.emplace_back(std::string(body.substr(pos, n)));
            pos += n;
        } else {
            if (left() < 8) return fail("a number past the end");
            r.message.fields.emplace_back(static_cast<int64_t>(getLE(body, pos, 8)));
            pos += 8;
        }
    }
    // The fields must use up the body exactly, so a sender with a longer schema for this kind is
    // refused rather than half understood.
    if (left() != 0) return fail(std::to_string(left()) + " bytes after the message");
    return r;
}

}  // namespace hv::net
