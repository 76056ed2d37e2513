// The wire format between the network multiplayer client and the server: every message travels and
// comes back equal, and every malformed message is refused with the byte where it goes wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/services/net/Protocol.h"

namespace hv::net {
namespace {

// Samples shared by the round-trip, truncation, kept-buffer and direction tests, so a kind left
// out here is covered by none of them. The values lean towards the edges: empty strings and lists,
// text outside ASCII, negative integers, the largest int32, and values of mixed types in one list.
std::vector<Message> everyKind() {
    return {
        Hello{"halvicor", "eu", "1.2", "u-1", "조조"},
        JoinRandom{},
        CreateRoom{"", {.maxPlayers = 2, .isVisible = false, .isOpen = true}},
        JoinRoom{"room 1"},
        JoinOrCreate{"r", {.maxPlayers = -1, .isVisible = true, .isOpen = false}},
        SetRoomFlag{RoomFlag::Visible, false},
        LeaveRoom{},
        LoadLevel{"battlefield_original_2"},
        FindFriends{{"a", "", "c"}},
        Instantiate{
            100000, "Soldier", {1, -2, 3.5f}, {0, 0.7f, 0, 0.7f}, {true, 7, 2.5f, "x", Vec3{1, 2, 3}}},
        Destroy{100001},
        Rpc{5, RpcTarget::MasterClient, "Hit", {-1, "s"}},
        Rpc{6, RpcTarget::OthersBuffered, "SetupLayer", {"Enemy"}},
        Stream{5, {Vec3{0, 1, 0}, 0.25f}},
        Goodbye{},
        Welcome{},
        Refused{"game version 1.1 is not served here"},
        JoinFailed{JoinRequest::Create, JoinError::RoomNameTaken, "taken"},
        Joined{"r", 2, 2, 1, {{1, "u-1", "A"}, {2, "u-2", "B"}}},
        LeftRoom{},
        PlayerEntered{{3, "u-3", "C"}},
        PlayerLeft{{2, "u-2", "B"}},
        MasterSwitched{{2, "u-2", "B"}},
        LoadScene{"lobby"},
        FriendList{{{"a", true, true, "r"}, {"b", false, false, ""}}},
        Spawned{{100000, 2, "Archer", {1, 2, 3}, {0, 0, 0, 1}, {}}},
        Destroyed{100000, 2},
        RemoteCalled{{7, 1, RpcTarget::Others, "Setup", {1, 2}}},
        RemoteCalled{{8, 2, RpcTarget::AllBuffered, "Setup", {1.5f}}},
        Streamed{{7, 1, {false}}},
        Ping{-7},
        Pong{2147483647},
        Resume{"0123456789abcdef0123456789abcdef"},
        SeatToken{"0123456789abcdef0123456789abcdef"},
        Resumed{true},
        Redirect{"[::1]:27016", "room-7"},
    };
}

// Compares the decoded message with the one that went in, so a field that encode and decode both
// skip shows up as a difference unless the sample holds that field's default.
TEST(NetProtocol, EveryKindTravelsAndComesBackEqual) {
    for (const Message& m : everyKind()) {
        SCOPED_TRACE(std::string(messageKindName(kindOf(m))));
        std::string why;
        // An empty string is how encode reports a refusal, with the reason in why; even a message
        // without fields has its two header bytes.
        const std::string bytes = encode(m, {}, &why);
        ASSERT_FALSE(bytes.empty()) << why;
        // The header is byte 0 for the protocol version and byte 1 for the kind; the hand-built
        // messages further down rely on this layout.
        EXPECT_EQ(static_cast<uint8_t>(bytes[0]), kProtocolVersion);
        EXPECT_EQ(static_cast<uint8_t>(bytes[1]), static_cast<uint8_t>(kindOf(m)));
        const DecodeResult r = decode(bytes);
        ASSERT_TRUE(r) << r.error.text();
        EXPECT_TRUE(r.message == m);
    }
}

// A round trip alone would pass with either byte order as long as both ends agreed, so this test
// pins the actual bytes.
TEST(NetProtocol, IntegersAndFloatsAreLittleEndian) {
    // Two header bytes and two int32 fields make 10. 0x01020304 goes out as 04 03 02 01, and -2,
    // which is 0xfffffffe in two's complement, as fe ff ff ff.
    const std::string bytes = encode(Destroyed{0x01020304, -2});
    ASSERT_EQ(bytes.size(), 10u);
    EXPECT_EQ(bytes.substr(2), std::string("\x04\x03\x02\x01\xfe\xff\xff\xff", 8));
    // 2 header bytes, 4 for the view id, 2 for the count, 1 for the tag and 4 for the float make
    // 13, so the float is the last four. The expected string is given its length because its first
    // byte is zero, which would otherwise end the literal.
    const std::string stream = encode(Stream{1, {1.0f}});
    // header, view id, count, tag, then 1.0f as 0x3f800000.
    EXPECT_EQ(stream.substr(stream.size() - 4), std::string("\x00\x00\x80\x3f", 4));
}

// Cuts each sample at every length from 0 to one byte short of whole. None of these prefixes may
// pass for a complete message, so a decoder has to notice missing bytes in whichever field the cut
// falls.
TEST(NetProtocol, EveryShortenedMessageIsRefusedAtItsEnd) {
    for (const Message& m : everyKind()) {
        const std::string bytes = encode(m);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            SCOPED_TRACE(std::string(messageKindName(kindOf(m))) + " cut to " + std::to_string(n));
            const DecodeResult r = decode(std::string_view(bytes).substr(0, n));
            ASSERT_FALSE(r);
            // The offset can lie before the cut, so this is not an equality. JoinRoom "room 1" cut
            // to 7 bytes still announces 6 bytes of text but has 3, and is refused at offset 4,
            // where the text starts.
            EXPECT_LE(r.error.offset, n);
            EXPECT_FALSE(r.error.what.empty());
        }
    }
}

// Low byte first: 10 becomes 0a 00 and 257 becomes 01 01. These helpers build messages by hand
// because encode refuses to write values that break the limits.
std::string u16le(uint16_t v) {
    return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
}
// The shifts work on the unsigned copy, so a negative number yields its two's complement bytes: -2
// gives fe ff ff ff.
std::string i32le(int32_t v) {
    std::string s(4, '\0');
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((u >> (8 * i)) & 0xff);
    return s;
}
// Copies the bit pattern instead of converting the number, so NaN and infinity reach the decoder
// unchanged; 1.0f has the bits 0x3f800000 and gives 00 00 80 3f.
std::string f32le(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return i32le(static_cast<int32_t>(bits));
}
std::string head(MessageKind kind) {
    return {static_cast<char>(kProtocolVersion), static_cast<char>(kind)};
}
// The prefix counts bytes, not characters, and the cast would wrap above 65535; the longest text
// passed in here has 260 bytes.
std::string text(const std::string& s) {
    return u16le(static_cast<uint16_t>(s.size())) + s;
}

// Each case is well formed up to one fault, so the reported offset can be worked out by adding the
// sizes of the fields before it.
TEST(NetProtocol, MalformedMessagesAreRefusedWhereTheyGoWrong) {
    // One byte more than a room name may have, so the check is tested right at its edge.
    const std::string room65(65, 'r');
    const std::string long257(257, 's');
    // The offset counts from the start of the message, so the first byte after the header is 2.
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t offset;
        const char* what;  // part of the reason
    };
    // Text over its limit is reported at its length prefix, but text running past the end at its
    // first byte: offset 2 against 4 for a first field. Bad counts are reported at the count,
    // before any element is read. For the redirect, 2 header bytes, 2 for the length and 15 for
    // the address put the room name at 19; for the infinite y, 2 + 4 + 3 + 4 gives 13.
    const std::vector<Case> cases = {
        {"empty", "", 0, "ends too soon"},
        {"newer protocol", std::string("\x02\x02", 2), 0, "protocol version 2"},
        {"unknown kind", std::string("\x01\x63", 2), 1, "unknown message kind 99"},
        {"kind zero", std::string("\x01\x00", 2), 1, "unknown message kind 0"},
        {"trailing byte", head(MessageKind::JoinRandom) + "x", 2, "bytes left"},
        {"string longer than the message", head(MessageKind::JoinRoom) + u16le(10) + "abc", 4,
         "ends too soon"},
        {"room name over 64 bytes", head(MessageKind::JoinRoom) + text(room65), 2, "string longer"},
        {"redirect to a room name over 64 bytes",
         head(MessageKind::Redirect) + text("127.0.0.1:27016") + text(room65), 19, "string longer"},
        {"redirect to an address over its bound", head(MessageKind::Redirect) + text(long257 + "abc"), 2,
         "string longer"},
        {"string over the limit", head(MessageKind::LoadLevel) + text(long257), 2, "string longer"},
        {"flag that is not 0 or 1",
         head(MessageKind::CreateRoom) + text("r") + i32le(2) + std::string("\x02\x01", 2), 9,
         "neither 0 nor 1"},
        {"unknown room flag", head(MessageKind::SetRoomFlag) + std::string("\x03\x01", 2), 2,
         "unknown enumeration"},
        {"unknown call target", head(MessageKind::Rpc) + i32le(1) + "\x05" + text("m") + u16le(0), 6,
         "unknown enumeration"},
        {"value count over the limit", head(MessageKind::Stream) + i32le(1) + u16le(33), 6,
         "list longer than allowed"},
        {"value count beyond the bytes", head(MessageKind::Stream) + i32le(1) + u16le(5) + "\x02", 6,
         "list longer than the message"},
        {"unknown value type", head(MessageKind::Stream) + i32le(1) + u16le(1) + "\x09", 8, "unknown type"},
        {"not-a-number value",
         head(MessageKind::Stream) + i32le(1) + u16le(1) + "\x03" +
             f32le(std::numeric_limits<float>::quiet_NaN()),
         9, "not finite"},
        {"infinite position",
         head(MessageKind::Instantiate) + i32le(100000) + text("T") + f32le(0) +
             f32le(std::numeric_limits<float>::infinity()) + f32le(0) + f32le(0) + f32le(0) + f32le(0) +
             f32le(1) + u16le(0),
         13, "not finite"},
        {"friend count over the limit", head(MessageKind::FindFriends) + u16le(65), 2,
         "list longer than allowed"},
        {"unknown join error", head(MessageKind::JoinFailed) + "\x01" + i32le(99) + text(""), 3,
         "unknown join error"},
        {"player count over the limit",
         head(MessageKind::Joined) + text("r") + i32le(2) + i32le(1) + i32le(1) + u16le(65), 17,
         "list longer than allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeResult r = decode(c.bytes);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error.offset, c.offset) << r.error.text();
        // Looks for a part of the reason only, so the rest of the wording may change without
        // breaking the table.
        EXPECT_NE(r.error.what.find(c.what), std::string::npos) << r.error.text();
    }
}

TEST(NetProtocol, OversizedMessagesAreRefusedBeforeTheyAreRead) {
    // Only decode gets the smaller bound. The message takes 2 + 2 + 100 = 104 bytes, which encode
    // accepts under its default limits, so the refusal comes from the receiving side.
    WireLimits limits;
    limits.maxMessageBytes = 64;
    const std::string big = encode(LoadLevel{std::string(100, 'x')});
    ASSERT_FALSE(big.empty());
    const DecodeResult r = decode(big, limits);
    ASSERT_FALSE(r);
    // Offset 0 shows that the total length is judged before the header or any field.
    EXPECT_EQ(r.error.offset, 0u);
    EXPECT_NE(r.error.what.find("message longer"), std::string::npos);
}

// The sending side applies the limits too, returning no bytes and a reason, so a caller learns of
// the problem before anything is sent.
TEST(NetProtocol, TheSenderIsToldWhatBreaksTheLimits) {
    struct Case {
        const char* name;
        Message message;
        const char* why;
    };
    // Most cases go just past one limit: 65 bytes of room name, 33 values. The whole-message case
    // keeps within the count and string limits, yet its 32 strings of 256 bytes already add up to
    // 8192 bytes of text. Color is a type that Value can hold but the wire cannot carry.
    const std::vector<Case> cases = {
        {"room name", JoinRoom{std::string(65, 'r')}, "string longer"},
        {"too many values", Stream{1, std::vector<Value>(33, Value(1))}, "list longer"},
        {"value that does not travel", Rpc{1, RpcTarget::All, "m", {Value(Color{1, 0, 0, 1})}},
         "does not travel"},
        {"not-a-number", Stream{1, {std::nanf("")}}, "not finite"},
        {"whole message", Rpc{1, RpcTarget::All, "m", std::vector<Value>(32, Value(std::string(256, 'v')))},
         "message longer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_TRUE(encode(c.message, {}, &why).empty());
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

// A sender and a receiver that keep their buffers (the server does) read and write each message as
// if the buffers were new: nothing of a longer message of the same kind stays behind, and a refused
// message leaves nothing that spoils the next one.
TEST(NetProtocol, KeptBuffersHoldOnlyTheLastMessage) {
    // In each pair the second message has fewer list entries or shorter text than the first, so
    // anything not cleared would show up as extra arguments, names, players or trailing bytes.
    const std::vector<std::pair<Message, Message>> longThenShort = {
        {Rpc{5, RpcTarget::All, "ApplyUpdatedHealth", {1, 2.5f, "a long string argument", Vec3{1, 2, 3}}},
         Rpc{6, RpcTarget::Others, "Hit", {}}},
        {FindFriends{{"a", "bb", "ccc"}}, FindFriends{{}}},
        {Joined{"a room", 4, 3, 1, {{1, "u-1", "A"}, {2, "u-2", "B"}, {3, "u-3", "C"}}},
         Joined{"r", 2, 1, 1, {}}},
        {Hello{"halvicor", "eu", "1.2", "a long user id", "조조"}, Hello{"h", "", "1", "", ""}},
        {Stream{5, {Vec3{0, 1, 0}, 0.25f, true}}, Stream{7, {false}}},
    };
    // Declared outside the loops on purpose: what these three still hold from the previous round
    // is what the test is about.
    std::string out;
    Message in;
    DecodeError error;
    for (const auto& [first, second] : longThenShort) {
        SCOPED_TRACE(std::string(messageKindName(kindOf(first))));
        ASSERT_TRUE(encodeInto(first, out));
        ASSERT_TRUE(decodeInto(out, in, error)) << error.text();
        ASSERT_TRUE(encodeInto(second, out));
        // encode builds its result in a new string, which makes it the reference for the kept
        // buffer.
        EXPECT_EQ(out, encode(second));
        ASSERT_TRUE(decodeInto(out, in, error)) << error.text();
        EXPECT_TRUE(in == second);
    }
    // Every kind after every other, with a refused message between them.
    const std::string refused = encode(Rpc{1, RpcTarget::All, "m", {1, 2}}).substr(0, 9);
    // The refused bytes are an Rpc cut after 9: header 2, view id 4, target 1, name length 2. The
    // decoder has therefore read several fields before it finds the name missing, and the next
    // sample must still decode as if into a new message.
    for (const Message& m : everyKind()) {
        SCOPED_TRACE(std::string(messageKindName(kindOf(m))));
        EXPECT_FALSE(decodeInto(refused, in, error));
        EXPECT_FALSE(error.what.empty());
        ASSERT_TRUE(encodeInto(m, out));
        ASSERT_TRUE(decodeInto(out, in, error)) << error.text();
        EXPECT_TRUE(in == m);
    }
}

// The server writes what it relays straight from the hub's call or packet: the same bytes as the
// message would be, and the same refusals.
TEST(NetProtocol, RelayedCallsAndStreamsEncodeAsTheirMessages) {
    const RemoteCall call{7, 2, RpcTarget::OthersBuffered, "SetupLayer", {"Enemy", 3, 0.5f}};
    const StreamPacket packet{100001, 2, {Vec3{1, 2, 3}, 80.0f, false}};
    // Starts out filled, so an encoder that appended instead of replacing would fail the first
    // comparison.
    std::string out = "what was there before";
    ASSERT_TRUE(encodeRemoteCalled(call, out));
    EXPECT_EQ(out, encode(RemoteCalled{call}));
    ASSERT_TRUE(encodeStreamed(packet, out));
    EXPECT_EQ(out, encode(Streamed{packet}));

    std::string why;
    const RemoteCall unsendable{7, 2, RpcTarget::All, "m", {Value(Color{1, 0, 0, 1})}};
    EXPECT_FALSE(encodeRemoteCalled(unsendable, out, {}, &why));
    // The buffer held a good packet just before; a refusal empties it, so the earlier bytes cannot
    // be sent by mistake.
    EXPECT_TRUE(out.empty());
    EXPECT_NE(why.find("does not travel"), std::string::npos) << why;
    const StreamPacket tooLong{1, 1, std::vector<Value>(33, Value(1))};
    EXPECT_FALSE(encodeStreamed(tooLong, out, {}, &why));
    EXPECT_NE(why.find("list longer"), std::string::npos) << why;
}

// Checks that the kinds a server may accept are told apart from those it only sends.
TEST(NetProtocol, OnlyClientKindsAreClientMessages) {
    for (const Message& m : everyKind()) {
        const MessageKind k = kindOf(m);
        // Lists the server's kinds by hand; whatever is not listed is expected to come from a
        // client. A new server kind added to the samples must therefore be added here as well.
        const bool fromServer =
            std::holds_alternative<Welcome>(m) || std::holds_alternative<Refused>(m) ||
            std::holds_alternative<JoinFailed>(m) || std::holds_alternative<Joined>(m) ||
            std::holds_alternative<LeftRoom>(m) || std::holds_alternative<PlayerEntered>(m) ||
            std::holds_alternative<PlayerLeft>(m) || std::holds_alternative<MasterSwitched>(m) ||
            std::holds_alternative<LoadScene>(m) || std::holds_alternative<FriendList>(m) ||
            std::holds_alternative<Spawned>(m) || std::holds_alternative<Destroyed>(m) ||
            std::holds_alternative<RemoteCalled>(m) || std::holds_alternative<Streamed>(m) ||
            std::holds_alternative<Pong>(m) || std::holds_alternative<SeatToken>(m) ||
            std::holds_alternative<Resumed>(m) || std::holds_alternative<Redirect>(m);
        EXPECT_EQ(isClientMessage(k), !fromServer) << messageKindName(k);
    }
}

}  // namespace
}  // namespace hv::net
