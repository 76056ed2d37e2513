/*
 * Turns a Message into bytes and back. The fields() overloads list a message's members once, and
 * the same template runs with WireWriter to encode and with WireReader to decode, so both
 * directions agree on order and widths. Encoding goes through encodeWith, which writes the two
 * header bytes, runs the body and empties the output if a limit was broken. Decoding checks the
 * version, lets decodeBody find the variant alternative for the kind byte, and then requires that
 * the input is used up. Both classes carry on after a fault and remember only the first one, so
 * the field lists need no error checks of their own.
 */
#include "platform/services/net/Protocol.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace hv::net {

namespace {

// Compares the three members that player() sends; a member added there has to be added here too,
// or messages that differ would compare equal.
bool samePlayer(const PlayerInfo& a, const PlayerInfo& b) {
    return a.actorNumber == b.actorNumber && a.userId == b.userId && a.nickName == b.nickName;
}
// Covers the same three members as options().
bool sameOptions(const RoomOptions& a, const RoomOptions& b) {
    return a.maxPlayers == b.maxPlayers && a.isOpen == b.isOpen && a.isVisible == b.isVisible;
}

// These numbers are part of the wire format and independent of ValueType's own numbering, so
// changing one breaks peers that use the old one. No tag is 0, so a zero byte is refused as a
// value.
enum class ValueTag : uint8_t { Bool = 1, Int = 2, Float = 3, String = 4, Vec3 = 5 };

// Writes little-endian fields at the end of a buffer the caller owns (so a sender can keep one and
// reuse its capacity); the first limit broken is kept and the output is then worthless.
class WireWriter {
public:
    // Keeps references to both arguments, which must outlive the writer. It appends only;
    // encodeWith is what clears the buffer beforehand.
    WireWriter(const WireLimits& limits, std::string& out) : limits_(limits), out_(out) {}

    void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) {
        // Shifting instead of copying memory gives the low byte first on any host: 0x1234 goes out
        // as 34 12.
        const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
        out_.append(b, 2);
    }
    void u32(uint32_t v) {
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
        out_.append(b, 4);
    }
    // Takes a mutable reference, as do the other field methods, to match WireReader's signatures;
    // one fields() template can then call either class. Negative numbers travel as two's
    // complement, so -1 is four ff bytes.
    void i32(int32_t& v) { u32(static_cast<uint32_t>(v)); }
    void boolean(bool& v) { u8(v ? 1 : 0); }
    void f32(float& v) {
        // The bits are still written after the fault; that does no harm because encodeWith
        // discards the buffer once a reason is set.
        if (!std::isfinite(v)) fail("a float that is not finite");
        uint32_t bits;
        // Copies the bit pattern, since reading a float through an integer pointer would be
        // undefined behaviour.
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void text(const std::string& s, std::size_t maxBytes) {
        // The smaller limit wins, so a field's own maximum can tighten maxStringBytes but never
        // widen it.
        if (s.size() > std::min(maxBytes, limits_.maxStringBytes)) fail("a string longer than allowed");
        // The count and the bytes below are cut at the same 65535, so the 16-bit count cannot wrap
        // round to a small number.
        u16(static_cast<uint16_t>(std::min<std::size_t>(s.size(), 0xffff)));
        out_.append(s.data(), std::min<std::size_t>(s.size(), 0xffff));
    }
    void text(const std::string& s) { text(s, limits_.maxStringBytes); }
    template <class E>
    void enumeration(E& e) {
        u8(static_cast<uint8_t>(e));
    }
    // Four signed bytes, unlike the single byte of the other enumerations; WireReader::joinError
    // reads the same width.
    void joinError(JoinError& e) { u32(static_cast<uint32_t>(static_cast<int32_t>(e))); }
    template <class T, class F>
    void list(std::vector<T>& items, std::size_t max, F&& each) {
        // Elements are written even after this fault, as the result is thrown away in the end.
        if (items.size() > max) fail("a list longer than allowed");
        u16(static_cast<uint16_t>(std::min<std::size_t>(items.size(), 0xffff)));
        for (T& item : items)
            each(item);
    }
    // Writes one tag byte and then the payload, whose size follows from the tag: the integer 5
    // becomes 02 05 00 00 00. The payload is copied to a local first where the field method wants
    // a mutable reference.
    void value(Value& v) {
        switch (v.type()) {
            case ValueType::Bool: {
                bool b = v.asBool();
                u8(static_cast<uint8_t>(ValueTag::Bool));
                boolean(b);
                return;
            }
            case ValueType::Int: {
                int32_t i = v.asInt();
                u8(static_cast<uint8_t>(ValueTag::Int));
                i32(i);
                return;
            }
            case ValueType::Float: {
                float f = v.asFloat();
                u8(static_cast<uint8_t>(ValueTag::Float));
                f32(f);
                return;
            }
            case ValueType::String: {
                u8(static_cast<uint8_t>(ValueTag::String));
                text(v.asString());
                return;
            }
            case ValueType::Vec3: {
                Vec3 p = v.asVec3();
                u8(static_cast<uint8_t>(ValueTag::Vec3));
                vec3(p);
                return;
            }
            default:
                // Nothing is written for such a value, but the reason set here makes the whole
                // message fail.
                fail("a value of a type that does not travel");
        }
    }
    void vec3(Vec3& v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }

    void fail(const char* why) {
        // Later faults often follow from the first, so only the first reason is reported. An empty
        // why_ means success, hence a reason must not be empty text.
        if (why_.empty()) why_ = why;
    }
    const std::string& why() const { return why_; }
    std::string& bytes() { return out_; }

private:
    const WireLimits& limits_;
    std::string& out_;
    std::string why_;
};

// Reads little-endian fields from untrusted bytes. The first fault stops every later read (they
// return zeros) and is kept with its offset.
class WireReader {
public:
    // Holds a view and a reference, not copies: the bytes and the limits must stay alive while the
    // reader is in use.
    WireReader(std::string_view bytes, const WireLimits& limits) : in_(bytes), limits_(limits) {}

    uint8_t u8() {
        if (!need(1)) return 0;
        return static_cast<uint8_t>(in_[pos_++]);
    }
    uint16_t u16() {
        if (!need(2)) return 0;
        // The cast to uint8_t comes before widening because char may be signed; a byte 0x80 would
        // otherwise extend to 0xffffff80 and spoil the upper bits.
        uint16_t v = static_cast<uint16_t>(static_cast<uint8_t>(in_[pos_]) |
                                           (static_cast<uint8_t>(in_[pos_ + 1]) << 8));
        pos_ += 2;
        return v;
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        uint32_t v = 0;
        // Byte i lands at bit 8 * i, so 05 01 00 00 reads as 5 + 256 = 261.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(in_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return v;
    }
    void i32(int32_t& v) { v = static_cast<int32_t>(u32()); }
    void boolean(bool& v) {
        // The offset is taken before the read so that the error points at the start of the field
        // and not past it.
        const std::size_t at = pos_;
        const uint8_t b = u8();
        // Being strict leaves one encoding per flag value. After a failed read b is 0 and v
        // becomes false.
        if (b > 1) failAt(at, "a flag that is neither 0 nor 1");
        v = b == 1;
    }
    void f32(float& v) {
        const std::size_t at = pos_;
        const uint32_t bits = u32();
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) {
            failAt(at, "a float that is not finite");
            // Callers may look at the value before they notice the fault, so no NaN or infinity is
            // left in it.
            v = 0;
        }
    }
    void text(std::string& s, std::size_t maxBytes) {
        const std::size_t at = pos_;
        const std::size_t n = u16();
        if (failed()) return;
        // The length is held against the limit first and against the remaining bytes next; the
        // string is assigned only after both pass and otherwise keeps its old content.
        if (n > std::min(maxBytes, limits_.maxStringBytes)) return failAt(at, "a string longer than allowed");
        if (!need(n)) return;
        s.assign(in_.data() + pos_, n);
        pos_ += n;
    }
    void text(std::string& s) { text(s, limits_.maxStringBytes); }
    template <class E>
    void enumeration(E& e) {
        const std::size_t at = pos_;
        const uint8_t raw = u8();
        if (failed()) return;
        // Picks the known() overload for E, so each enumeration read this way needs one, and a new
        // enumerator is refused until it is listed there. On failure e keeps its former value.
        if (!known(static_cast<E>(raw))) return failAt(at, "an unknown enumeration value");
        e = static_cast<E>(raw);
    }
    void joinError(JoinError& e) {
        const std::size_t at = pos_;
        int32_t raw = 0;
        i32(raw);
        if (failed()) return;
        // Accepts the whole range between these two codes, which relies on them being the lowest
        // and the highest; a code added outside must move a bound.
        if (raw < static_cast<int32_t>(JoinError::NotConnected) ||
            raw > static_cast<int32_t>(JoinError::AlreadyInRoom))
            return failAt(at, "an unknown join error");
        e = static_cast<JoinError>(raw);
    }
    template <class T, class F>
    void list(std::vector<T>& items, std::size_t max, F&& each) {
        const std::size_t at = pos_;
        const std::size_t n = u16();
        if (failed()) return;
        if (n > max) return failAt(at, "a list longer than allowed");
        // Every element takes at least one byte, so a count beyond the bytes left is a lie.
        if (n > in_.size() - pos_) return failAt(at, "a list longer than the message");
        // Old elements go but the vector's capacity stays, which helps when decodeInto is called
        // again with the same message. The checks above have already bounded n, so the reserve is
        // bounded too.
        items.clear();
        items.reserve(n);
        // Stops at the first bad element; the list is then partly filled, and the caller must go
        // by failed().
        for (std::size_t i = 0; i < n && !failed(); ++i) {
            items.emplace_back();
            each(items.back());
        }
    }
    // Reads the tag and then the payload for it. If the payload is faulty, v may still receive a
    // zero or empty value, while the reader stays failed.
    void value(Value& v) {
        const std::size_t at = pos_;
        const uint8_t tag = u8();
        if (failed()) return;
        switch (static_cast<ValueTag>(tag)) {
            case ValueTag::Bool: {
                bool b = false;
                boolean(b);
                v = Value(b);
                return;
            }
            case ValueTag::Int: {
                int32_t i = 0;
                i32(i);
                v = Value(i);
                return;
            }
            case ValueTag::Float: {
                float f = 0;
                f32(f);
                v = Value(f);
                return;
            }
            case ValueTag::String: {
                std::string s;
                text(s);
                v = Value(std::move(s));
                return;
            }
            case ValueTag::Vec3: {
                Vec3 p;
                vec3(p);
                v = Value(p);
                return;
            }
        }
        // Reached only when no case matched, since each case returns. The offset is that of the
        // tag byte.
        failAt(at, "a value of an unknown type");
    }
    void vec3(Vec3& v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }

    // The error text doubles as the failure flag, so failAt must be given text that is not empty.
    bool failed() const { return !error_.what.empty(); }
    const DecodeError& error() const { return error_; }
    std::size_t position() const { return pos_; }
    bool atEnd() const { return pos_ == in_.size(); }
    void failAt(std::size_t at, std::string what) {
        // Keeps the earliest fault, whose offset is the useful one; what follows it is only zeros
        // from reads that were skipped.
        if (failed()) return;
        error_.offset = at;
        error_.what = std::move(what);
    }

private:
    bool need(std::size_t n) {
        if (failed()) return false;
        // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n could
        // overflow for a huge n. With 10 bytes in all and 8 read, need(4) compares 4 > 2 and
        // fails.
        if (n > in_.size() - pos_) {
            failAt(pos_, "the message ends too soon");
            return false;
        }
        return true;
    }
    // These overloads serve enumeration() and list the accepted enumerators by name, so gaps in
    // the numbering are refused as well.
    static bool known(RpcTarget t) {
        return t == RpcTarget::All || t == RpcTarget::Others || t == RpcTarget::MasterClient ||
               t == RpcTarget::AllBuffered || t == RpcTarget::OthersBuffered;
    }
    static bool known(RoomFlag f) { return f == RoomFlag::Open || f == RoomFlag::Visible; }
    static bool known(JoinRequest r) {
        return r == JoinRequest::Random || r == JoinRequest::Create || r == JoinRequest::Join;
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    const WireLimits& limits_;
    DecodeError error_;
};

// One description of each message's fields, used both to write and to read it.
template <class Io>
void fields(Io& io, const WireLimits&, Hello& m) {
    // The order of these calls is the order on the wire, and no field names or tags are sent.
    // Swapping, adding or removing a call here changes the format for both peers at once.
    io.text(m.appId);
    io.text(m.region);
    io.text(m.gameVersion);
    io.text(m.userId);
    io.text(m.nickName);
}
template <class Io>
void options(Io& io, RoomOptions& o) {
    // Six bytes: four for the player limit and one for each flag, visible before open.
    io.i32(o.maxPlayers);
    io.boolean(o.isVisible);
    io.boolean(o.isOpen);
}
template <class Io>
void player(Io& io, PlayerInfo& p) {
    io.i32(p.actorNumber);
    io.text(p.userId);
    io.text(p.nickName);
}
template <class Io>
void quat(Io& io, Quat& q) {
    io.f32(q.x);
    io.f32(q.y);
    io.f32(q.z);
    io.f32(q.w);
}
template <class Io>
void values(Io& io, const WireLimits& limits, std::vector<Value>& v) {
    // A u16 count, then a tag and payload for each value; maxValues bounds the count in both
    // directions.
    io.list(v, limits.maxValues, [&](Value& x) { io.value(x); });
}
// An empty body, so the whole message is the two header bytes, and the decoder refuses anything
// after them.
template <class Io>
void fields(Io&, const WireLimits&, JoinRandom&) {}
template <class Io>
void fields(Io& io, const WireLimits&, CreateRoom& m) {
    // Room names have their own limit here and in the other messages that carry one.
    io.text(m.name, kMaxRoomNameBytes);
    options(io, m.options);
}
template <class Io>
void fields(Io& io, const WireLimits&, JoinRoom& m) {
    io.text(m.name, kMaxRoomNameBytes);
}
template <class Io>
void fields(Io& io, const WireLimits&, JoinOrCreate& m) {
    io.text(m.name, kMaxRoomNameBytes);
    options(io, m.options);
}
template <class Io>
void fields(Io& io, const WireLimits&, SetRoomFlag& m) {
    io.enumeration(m.flag);
    io.boolean(m.value);
}
template <class Io>
void fields(Io&, const WireLimits&, LeaveRoom&) {}
template <class Io>
void fields(Io& io, const WireLimits&, LoadLevel& m) {
    io.text(m.scene);
}
template <class Io>
void fields(Io& io, const WireLimits& limits, FindFriends& m) {
    io.list(m.userIds, limits.maxFriends, [&](std::string& s) { io.text(s); });
}
template <class Io>
void fields(Io& io, const WireLimits& limits, Instantiate& m) {
    // With a five-letter template name and no data the message takes 43 bytes: 2 header, 4 id, 2 +
    // 5 name, 12 position, 16 rotation and 2 for the empty list's count.
    io.i32(m.viewId);
    io.text(m.templateName);
    io.vec3(m.position);
    quat(io, m.rotation);
    values(io, limits, m.data);
}
template <class Io>
void fields(Io& io, const WireLimits&, Destroy& m) {
    io.i32(m.viewId);
}
template <class Io>
void fields(Io& io, const WireLimits& limits, Rpc& m) {
    io.i32(m.viewId);
    io.enumeration(m.target);
    // The target goes before the method and arguments, and no sender is written; call() below has
    // the sender as an extra field, so the two layouts are not interchangeable.
    io.text(m.method);
    values(io, limits, m.args);
}
template <class Io>
void fields(Io& io, const WireLimits& limits, Stream& m) {
    io.i32(m.viewId);
    values(io, limits, m.values);
}
template <class Io>
void fields(Io&, const WireLimits&, Goodbye&) {}
template <class Io>
void fields(Io& io, const WireLimits&, Ping& m) {
    io.i32(m.token);
}
template <class Io>
void fields(Io& io, const WireLimits&, Pong& m) {
    io.i32(m.token);
}
template <class Io>
void fields(Io& io, const WireLimits&, Resume& m) {
    io.text(m.token);
}
template <class Io>
void fields(Io& io, const WireLimits&, SeatToken& m) {
    io.text(m.token);
}
template <class Io>
void fields(Io& io, const WireLimits&, Resumed& m) {
    io.boolean(m.ok);
}
template <class Io>
void fields(Io& io, const WireLimits&, Redirect& m) {
    io.text(m.address, kMaxServerAddressBytes);
    io.text(m.room, kMaxRoomNameBytes);
}
template <class Io>
void fields(Io&, const WireLimits&, Welcome&) {}
template <class Io>
void fields(Io& io, const WireLimits&, Refused& m) {
    io.text(m.reason);
}
template <class Io>
void fields(Io& io, const WireLimits&, JoinFailed& m) {
    io.enumeration(m.request);
    io.joinError(m.code);
    io.text(m.message);
}
template <class Io>
void fields(Io& io, const WireLimits& limits, Joined& m) {
    io.text(m.roomName, kMaxRoomNameBytes);
    io.i32(m.maxPlayers);
    io.i32(m.actorNumber);
    io.i32(m.masterActorNumber);
    // maxPlayers in the limits bounds the entries of this list; the room's own m.maxPlayers is
    // only a number that is passed on.
    io.list(m.players, limits.maxPlayers, [&](PlayerInfo& p) { player(io, p); });
}
template <class Io>
void fields(Io&, const WireLimits&, LeftRoom&) {}
template <class Io>
void fields(Io& io, const WireLimits&, PlayerEntered& m) {
    player(io, m.player);
}
template <class Io>
void fields(Io& io, const WireLimits&, PlayerLeft& m) {
    player(io, m.player);
}
template <class Io>
void fields(Io& io, const WireLimits&, MasterSwitched& m) {
    player(io, m.master);
}
template <class Io>
void fields(Io& io, const WireLimits&, LoadScene& m) {
    io.text(m.scene);
}
template <class Io>
void fields(Io& io, const WireLimits& limits, FriendList& m) {
    io.list(m.friends, limits.maxFriends, [&](FriendInfo& f) {
        // A friend's entry has no count or length of its own, so these four calls alone mark where
        // the next entry starts.
        io.text(f.userId);
        io.boolean(f.isOnline);
        io.boolean(f.isInRoom);
        io.text(f.roomName, kMaxRoomNameBytes);
    });
}
template <class Io>
void fields(Io& io, const WireLimits& limits, Spawned& m) {
    io.i32(m.spawn.viewId);
    io.i32(m.spawn.owner);
    io.text(m.spawn.templateName);
    io.vec3(m.spawn.position);
    quat(io, m.spawn.rotation);
    values(io, limits, m.spawn.data);
}
template <class Io>
void fields(Io& io, const WireLimits&, Destroyed& m) {
    io.i32(m.viewId);
    io.i32(m.destroyedBy);
}
// Kept apart from fields() so that encodeRemoteCalled can write a bare RemoteCall with the same
// layout as a RemoteCalled message.
template <class Io>
void call(Io& io, const WireLimits& limits, RemoteCall& c) {
    io.i32(c.viewId);
    io.i32(c.sender);
    io.enumeration(c.target);
    io.text(c.method);
    values(io, limits, c.args);
}
template <class Io>
void fields(Io& io, const WireLimits& limits, RemoteCalled& m) {
    call(io, limits, m.call);
}
// Shared in the same way by Streamed and encodeStreamed.
template <class Io>
void stream(Io& io, const WireLimits& limits, StreamPacket& p) {
    io.i32(p.viewId);
    io.i32(p.sender);
    values(io, limits, p.values);
}
template <class Io>
void fields(Io& io, const WireLimits& limits, Streamed& m) {
    stream(io, limits, m.packet);
}

// The general template has no body: a type in Message without an HV_NET_KIND entry below does not
// build, rather than getting a wrong kind.
template <class T>
constexpr MessageKind kindFor();
// Relies on the struct and its MessageKind enumerator having the same name.
#define HV_NET_KIND(T)                   \
    template <>                          \
    constexpr MessageKind kindFor<T>() { \
        return MessageKind::T;           \
    }
HV_NET_KIND(Hello)
HV_NET_KIND(JoinRandom)
HV_NET_KIND(CreateRoom)
HV_NET_KIND(JoinRoom)
HV_NET_KIND(JoinOrCreate)
HV_NET_KIND(SetRoomFlag)
HV_NET_KIND(LeaveRoom)
HV_NET_KIND(LoadLevel)
HV_NET_KIND(FindFriends)
HV_NET_KIND(Instantiate)
HV_NET_KIND(Destroy)
HV_NET_KIND(Rpc)
HV_NET_KIND(Stream)
HV_NET_KIND(Goodbye)
HV_NET_KIND(Welcome)
HV_NET_KIND(Refused)
HV_NET_KIND(JoinFailed)
HV_NET_KIND(Joined)
HV_NET_KIND(LeftRoom)
HV_NET_KIND(PlayerEntered)
HV_NET_KIND(PlayerLeft)
HV_NET_KIND(MasterSwitched)
HV_NET_KIND(LoadScene)
HV_NET_KIND(FriendList)
HV_NET_KIND(Spawned)
HV_NET_KIND(Destroyed)
HV_NET_KIND(RemoteCalled)
HV_NET_KIND(Streamed)
HV_NET_KIND(Ping)
HV_NET_KIND(Pong)
HV_NET_KIND(Resume)
HV_NET_KIND(SeatToken)
HV_NET_KIND(Resumed)
HV_NET_KIND(Redirect)
#undef HV_NET_KIND

// Reads into the message already in `out` when it is of the same kind, so that its strings and lists
// keep their capacity from one message to the next; every field is written.
template <std::size_t I = 0>
bool decodeBody(MessageKind kind, WireReader& in, const WireLimits& limits, Message& out) {
    // The end of the recursion: all alternatives were tried and none has this kind.
    if constexpr (I == std::variant_size_v<Message>) {
        return false;
    } else {
        using T = std::variant_alternative_t<I, Message>;
        // Compares kinds, not positions, so the order inside Message does not affect the wire.
        // Kind 15, for example, is Ping, which sits at index 28 of the variant.
        if (kindFor<T>() != kind) return decodeBody<I + 1>(kind, in, limits, out);
        T* m = std::get_if<T>(&out);
        // Replaces the held message only if it is of another type; its old strings and lists are
        // lost in that case.
        if (!m) m = &out.template emplace<T>();
        fields(in, limits, *m);
        // True means only that the kind is known. Whether the body was sound is recorded in the
        // reader, which the caller must ask.
        return true;
    }
}

// The header, then what `body` writes; the message is checked against the limits at the end.
template <class Body>
bool encodeWith(MessageKind kind, std::string& out, const WireLimits& limits, std::string* why, Body&& body) {
    // Drops the content but not the capacity, which is what lets a sender reuse one buffer.
    out.clear();
    WireWriter writer(limits, out);
    writer.u8(kProtocolVersion);
    writer.u8(static_cast<uint8_t>(kind));
    body(writer);
    // The total includes the two header bytes, and it is checked only if no field failed, so that
    // a more precise reason is not hidden.
    if (writer.why().empty() && out.size() > limits.maxMessageBytes)
        writer.fail("a message longer than allowed");
    if (!writer.why().empty()) {
        if (why) *why = writer.why();
        // A caller that ignores the result gets an empty buffer instead of a broken message. On
        // success *why is left as it was.
        out.clear();
        return false;
    }
    return true;
}

}  // namespace

bool CreateRoom::operator==(const CreateRoom& o) const {
    return name == o.name && sameOptions(options, o.options);
}
bool JoinOrCreate::operator==(const JoinOrCreate& o) const {
    return name == o.name && sameOptions(options, o.options);
}
// Positions and rotations are compared with their own operators, without a tolerance added here.
bool Instantiate::operator==(const Instantiate& o) const {
    return viewId == o.viewId && templateName == o.templateName && position == o.position &&
           rotation == o.rotation && data == o.data;
}
bool Joined::operator==(const Joined& o) const {
    // The sizes must match before the loop below, which indexes both lists by the same i.
    if (roomName != o.roomName || maxPlayers != o.maxPlayers || actorNumber != o.actorNumber ||
        masterActorNumber != o.masterActorNumber || players.size() != o.players.size())
        return false;
    for (std::size_t i = 0; i < players.size(); ++i)
        if (!samePlayer(players[i], o.players[i])) return false;
    return true;
}
bool PlayerEntered::operator==(const PlayerEntered& o) const {
    return samePlayer(player, o.player);
}
bool PlayerLeft::operator==(const PlayerLeft& o) const {
    return samePlayer(player, o.player);
}
bool MasterSwitched::operator==(const MasterSwitched& o) const {
    return samePlayer(master, o.master);
}
bool FriendList::operator==(const FriendList& o) const {
    // Guards the indexing below. Order counts: the same friends in another sequence are not equal.
    if (friends.size() != o.friends.size()) return false;
    for (std::size_t i = 0; i < friends.size(); ++i) {
        const FriendInfo& a = friends[i];
        const FriendInfo& b = o.friends[i];
        if (a.userId != b.userId || a.isOnline != b.isOnline || a.isInRoom != b.isInRoom ||
            a.roomName != b.roomName)
            return false;
    }
    return true;
}
bool Spawned::operator==(const Spawned& o) const {
    return spawn.viewId == o.spawn.viewId && spawn.owner == o.spawn.owner &&
           spawn.templateName == o.spawn.templateName && spawn.position == o.spawn.position &&
           spawn.rotation == o.spawn.rotation && spawn.data == o.spawn.data;
}
// Compares the same five members that call() sends, so a member added to one belongs in the other.
bool RemoteCalled::operator==(const RemoteCalled& o) const {
    return call.viewId == o.call.viewId && call.sender == o.call.sender && call.target == o.call.target &&
           call.method == o.call.method && call.args == o.call.args;
}
bool Streamed::operator==(const Streamed& o) const {
    return packet.viewId == o.packet.viewId && packet.sender == o.packet.sender &&
           packet.values == o.packet.values;
}

std::string_view messageKindName(MessageKind kind) {
    switch (kind) {
// The case label and the text both come from T, so a name cannot drift from its enumerator. The
// text is a string literal, so the returned view stays valid.
#define HV_NET_NAME(T)   \
    case MessageKind::T: \
        return #T;
        HV_NET_NAME(Hello)
        HV_NET_NAME(JoinRandom)
        HV_NET_NAME(CreateRoom)
        HV_NET_NAME(JoinRoom)
        HV_NET_NAME(JoinOrCreate)
        HV_NET_NAME(SetRoomFlag)
        HV_NET_NAME(LeaveRoom)
        HV_NET_NAME(LoadLevel)
        HV_NET_NAME(FindFriends)
        HV_NET_NAME(Instantiate)
        HV_NET_NAME(Destroy)
        HV_NET_NAME(Rpc)
        HV_NET_NAME(Stream)
        HV_NET_NAME(Goodbye)
        HV_NET_NAME(Welcome)
        HV_NET_NAME(Refused)
        HV_NET_NAME(JoinFailed)
        HV_NET_NAME(Joined)
        HV_NET_NAME(LeftRoom)
        HV_NET_NAME(PlayerEntered)
        HV_NET_NAME(PlayerLeft)
        HV_NET_NAME(MasterSwitched)
        HV_NET_NAME(LoadScene)
        HV_NET_NAME(FriendList)
        HV_NET_NAME(Spawned)
        HV_NET_NAME(Destroyed)
        HV_NET_NAME(RemoteCalled)
        HV_NET_NAME(Streamed)
        HV_NET_NAME(Ping)
        HV_NET_NAME(Pong)
        HV_NET_NAME(Resume)
        HV_NET_NAME(SeatToken)
        HV_NET_NAME(Resumed)
        HV_NET_NAME(Redirect)
#undef HV_NET_NAME
    }
    // Reached for a number without an enumerator, such as 40 cast to MessageKind.
    return "?";
}

MessageKind kindOf(const Message& message) {
    // The visitor uses the alternative's static type alone; the message's content is not read.
    return std::visit([](const auto& m) { return kindFor<std::decay_t<decltype(m)>>(); }, message);
}

bool isClientMessage(MessageKind kind) {
    // Tests the number range only: Resume (16) passes and Pong (78) does not. A new kind must
    // therefore be numbered on its sender's side of Welcome (64).
    return static_cast<uint8_t>(kind) < static_cast<uint8_t>(MessageKind::Welcome);
}

std::string DecodeError::text() const {
    // Gives, for instance, "at byte 1: an unknown message kind 99".
    return "at byte " + std::to_string(offset) + ": " + what;
}

bool encodeInto(const Message& message, std::string& out, const WireLimits& limits, std::string* why) {
    // The writer only reads the fields; it shares the readers' field lists, which take them mutable.
    return encodeWith(kindOf(message), out, limits, why, [&](WireWriter& w) {
        std::visit([&](const auto& m) { fields(w, limits, const_cast<std::decay_t<decltype(m)>&>(m)); },
                   message);
    });
}

// Yields the same bytes as encodeInto with a RemoteCalled holding this call, because both run
// call() under the same kind.
bool encodeRemoteCalled(const RemoteCall& c, std::string& out, const WireLimits& limits, std::string* why) {
    return encodeWith(MessageKind::RemoteCalled, out, limits, why,
                      [&](WireWriter& w) { call(w, limits, const_cast<RemoteCall&>(c)); });
}

bool encodeStreamed(const StreamPacket& p, std::string& out, const WireLimits& limits, std::string* why) {
    return encodeWith(MessageKind::Streamed, out, limits, why,
                      [&](WireWriter& w) { stream(w, limits, const_cast<StreamPacket&>(p)); });
}

std::string encode(const Message& message, const WireLimits& limits, std::string* why) {
    std::string out;
    // The boolean can be dropped: a successful message has at least its two header bytes, so an
    // empty string means failure.
    encodeInto(message, out, limits, why);
    return out;
}

bool decodeInto(std::string_view bytes, Message& out, DecodeError& error, const WireLimits& limits) {
    // Checked before any reading, so an oversized message leaves out untouched.
    if (bytes.size() > limits.maxMessageBytes) {
        error = {0, "a message longer than allowed"};
        return false;
    }
    WireReader in(bytes, limits);
    // The version comes first because the rest has a known layout only for this version. Empty
    // input fails here with "the message ends too soon" at byte 0.
    const uint8_t version = in.u8();
    if (!in.failed() && version != kProtocolVersion)
        in.failAt(
            0, "protocol version " + std::to_string(version) + " is not " + std::to_string(kProtocolVersion));
    // After an earlier fault this returns 0, and the guard below keeps that 0 from being reported
    // as an unknown kind.
    const uint8_t kind = in.u8();
    if (!in.failed() && !decodeBody(static_cast<MessageKind>(kind), in, limits, out))
        in.failAt(1, "an unknown message kind " + std::to_string(kind));
    // A body that parses but leaves bytes over is refused, as it does not match the layout this
    // side expects.
    if (!in.failed() && !in.atEnd()) in.failAt(in.position(), "bytes left after the end of the message");
    if (in.failed()) {
        // Set only on failure; after success error still holds whatever the caller had in it.
        error = in.error();
        return false;
    }
    return true;
}

DecodeResult decode(std::string_view bytes, const WireLimits& limits) {
    DecodeResult result;
    result.ok = decodeInto(bytes, result.message, result.error, limits);
    // A failed decode can leave a half-filled message, so it is replaced by a default one, which
    // is an empty Hello. Callers must test ok and not the message's kind.
    if (!result.ok) result.message = Message{};
    return result;
}

}  // namespace hv::net
