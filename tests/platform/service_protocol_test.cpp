// The services' request/response format: every kind survives a round trip, and the decoder refuses
// what breaks its kind's schema, the direction's limit or the bytes it was given, saying where.
#include <gtest/gtest.h>

#include <string>

#include "platform/services/net/ServiceProtocol.h"

namespace hv::net {
namespace {

// Builds a message from its parts and checks none of them, so a case can also hold fields that the
// encoder must refuse. The cases spell out std::string and int64_t because the type of a field is
// part of what gets checked. The id is 7 unless a case gives its own.
ServiceMessage make(ServiceKind kind, std::vector<ServiceField> fields, uint32_t id = 7) {
    ServiceMessage m;
    m.kind = kind;
    m.id = id;
    m.fields = std::move(fields);
    return m;
}

// Decodes a whole frame by stepping over its length header, since decodeService takes only the
// bytes behind it. The view points into the frame, so the frame has to stay alive during the call.
// On a frame shorter than the header, substr throws std::out_of_range, so callers check first that
// encoding succeeded.
ServiceDecodeResult decodeFrame(const std::string& frame, std::size_t limit = kMaxAnswerBytes) {
    return decodeService(std::string_view(frame).substr(kFrameHeaderBytes), limit);
}

// Encodes each message, reads the length back from the header, then decodes the rest and compares
// whole messages. The cases lean on the edges: empty strings, the largest id, INT64_MIN and
// INT64_MAX, text outside ASCII, kinds with no fields, and a 2048-byte password, the longest one
// accepted.
TEST(ServiceProtocol, EveryKindSurvivesARoundTrip) {
    const ServiceMessage cases[] = {
        make(ServiceKind::SignUp, {std::string("a@example.com"), std::string("pässwörd")}),
        make(ServiceKind::SignIn, {std::string(""), std::string(2048, 'p')}),
        make(ServiceKind::Resume, {std::string(64, 'f')}, 0xffffffffu),
        make(ServiceKind::SignOut, {std::string("t")}),
        make(ServiceKind::UpdateProfile, {std::string("t"), std::string("관우")}),
        make(ServiceKind::RecordScore, {std::string("t"), std::string("nick"), std::string("board"),
                                        int64_t{-5}, std::string("GaunYu")}),
        make(ServiceKind::OwnRank, {std::string("t"), std::string("board")}),
        make(ServiceKind::RankRange,
             {std::string("t"), std::string("board"), int64_t{1}, int64_t{INT64_MAX}}),
        make(ServiceKind::FetchConfig, {std::string("user")}),
        make(ServiceKind::Health, {}),
        make(ServiceKind::AuthAnswer, {int64_t{0}, std::string(), std::string("u"), std::string("e"),
                                       std::string("n"), std::string("tok")}),
        make(ServiceKind::BackendAnswer, {std::string("success"), std::string("m"), std::string("b"),
                                          int64_t{1}, int64_t{2}, std::string("d"), int64_t{1},
                                          std::string("u"), std::string("n"), int64_t{3}, std::string("d")}),
        make(ServiceKind::ConfigAnswer,
             {std::string("k"), std::string("v"), std::string("k2"), std::string()}),
        make(ServiceKind::ConfigAnswer, {}),
        make(ServiceKind::HealthAnswer, {std::string("ok"), std::string("requests"), int64_t{INT64_MIN}}),
        make(ServiceKind::Failure, {std::string("why")}),
        make(ServiceKind::ChatHello,
             {std::string("t"), std::string("app"), std::string("1.0"), std::string("u")}),
        make(ServiceKind::ChatSubscribe, {int64_t{10}, std::string("Channel 001"), std::string("장터")}),
        make(ServiceKind::ChatUnsubscribe, {std::string("Channel 001")}),
        make(ServiceKind::ChatPublish, {std::string("Channel 001"), std::string(2000, 'x')}),
        make(ServiceKind::ChatPrivate, {std::string("b"), std::string("psst")}),
        make(ServiceKind::ChatAddFriends, {std::string("a"), std::string("b")}),
        make(ServiceKind::ChatRemoveFriends, {}),
        make(ServiceKind::ChatPing, {}),
        make(ServiceKind::ChatBye, {}),
        make(ServiceKind::ChatReply, {int64_t{1}, std::string()}, 7),
        make(ServiceKind::ChatEvent,
             {int64_t{2}, int64_t{0}, std::string("Channel 001"), std::string(), std::string(),
              std::string("a"), std::string("hello"), std::string("b"), std::string("안녕")}),
    };
    for (const auto& m : cases) {
        std::string why;
        std::string frame = encodeService(m, &why);
        // An empty frame is how the encoder reports a refusal, with the reason in why. The test
        // stops here because the lines below cut the header off the frame.
        ASSERT_FALSE(frame.empty()) << serviceKindName(m.kind) << ": " << why;
        uint32_t length = 0;
        std::string error;
        ASSERT_TRUE(readFrameLength(frame.substr(0, 4), kMaxAnswerBytes, length, error)) << error;
        // The length in the header counts the bytes after it and leaves out its own four.
        EXPECT_EQ(length, frame.size() - 4);
        ServiceDecodeResult r = decodeFrame(frame);
        ASSERT_TRUE(r.ok()) << serviceKindName(m.kind) << ": at " << r.errorOffset << ": " << r.error;
        EXPECT_EQ(r.message, m) << serviceKindName(m.kind);
    }
    // These two look cases up by position, so a case added or removed before them shifts the
    // indexes. Case 11 is the BackendAnswer with one group; case 12 is the ConfigAnswer whose four
    // strings form two key and value pairs.
    EXPECT_EQ(cases[11].groupCount(), 1u);
    EXPECT_EQ(cases[12].groupCount(), 2u);
}

// Each message breaks one rule of its kind: the number of fields, a field's type, a string's
// length, whole groups, the number of names or the kind itself. The password of 2049 bytes is one
// past the length that the round trip accepts, and the list of channels is likewise one name too
// long.
TEST(ServiceProtocol, TheEncoderRefusesWhatDoesNotFitTheKind) {
    const struct {
        const char* what;
        ServiceMessage message;
    } cases[] = {
        {"missing field", make(ServiceKind::SignIn, {std::string("a@example.com")})},
        {"extra field", make(ServiceKind::Resume, {std::string("t"), std::string("t")})},
        {"number for a string", make(ServiceKind::Resume, {int64_t{1}})},
        {"string for a number",
         make(ServiceKind::RankRange, {std::string("t"), std::string("b"), std::string("1"), int64_t{2}})},
        {"password over its limit", make(ServiceKind::SignIn, {std::string("a"), std::string(2049, 'p')})},
        {"half a group entry", make(ServiceKind::ConfigAnswer, {std::string("k")})},
        {"a publish naming its sender",
         make(ServiceKind::ChatPublish, {std::string("Channel 001"), std::string("hi"), std::string("b")})},
        {"a channel name over its limit", make(ServiceKind::ChatUnsubscribe, {std::string(65, 'c')})},
        {"more channels than one request takes",
         make(ServiceKind::ChatUnsubscribe,
              std::vector<ServiceField>(kMaxChatNamesPerRequest + 1, std::string("c")))},
        {"unknown kind", make(static_cast<ServiceKind>(200), {})},
    };
    for (const auto& c : cases) {
        std::string why;
        // A refusal has two halves: no bytes come back, so nothing half-built could be sent, and
        // the reason is filled in.
        EXPECT_TRUE(encodeService(c.message, &why).empty()) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

// Damages a valid message one way at a time and expects the offset of the part at fault. In the
// bytes used here, the version is at 0, the kind at 1, the first field's tag at 6 and its length
// at 7.
TEST(ServiceProtocol, TheDecoderRefusesBrokenMessagesWithTheirPlace) {
    // The frame header is cut off, so the offsets below count from the version byte. The message
    // is 31 bytes: 6 before the fields, then a tag, a two-byte length and the text for each
    // string, 3 + 13 and 3 + 6.
    const std::string good =
        encodeService(make(ServiceKind::SignIn, {std::string("a@example.com"), std::string("secret")}))
            .substr(kFrameHeaderBytes);
    const std::string config =
        encodeService(make(ServiceKind::ConfigAnswer, {std::string("k"), std::string("v")}))
            .substr(kFrameHeaderBytes);
    // Takes the string by value, so each case changes its own copy and calls can be nested to
    // change two bytes.
    auto with = [](std::string s, std::size_t at, char c) {
        s[at] = c;
        return s;
    };
    const struct {
        const char* what;
        std::string bytes;
        std::size_t limit;
        std::size_t offset;
    } cases[] = {
        {"empty", "", kMaxRequestBytes, 0},
        {"header cut", good.substr(0, 5), kMaxRequestBytes, 0},
        {"other version", with(good, 0, 2), kMaxRequestBytes, 0},
        {"unknown kind", with(good, 1, 99), kMaxRequestBytes, 1},
        {"first field cut", good.substr(0, 6), kMaxRequestBytes, 6},
        {"wrong field tag", with(good, 6, 2), kMaxRequestBytes, 6},
        {"string longer than its limit", with(with(good, 7, '\xff'), 8, '\x7f'), kMaxRequestBytes, 7},
        {"string longer than the bytes", with(good, 7, 100), kMaxRequestBytes, 7},
        {"last string cut", good.substr(0, good.size() - 1), kMaxRequestBytes, good.size() - 8},
        {"trailing byte", good + "x", kMaxRequestBytes, good.size()},
        {"over the limit", good, 10, 0},
        {"group count over the most", with(with(config, 6, '\xff'), 7, '\xff'), kMaxAnswerBytes, 6},
        {"group count past the bytes", with(config, 6, 5), kMaxAnswerBytes, 6},
    };
    // A string that runs out is reported at its length, not where the bytes end: with the last
    // byte of "secret" gone, the offset is 31 - 8 = 23, where that string's length starts. A group
    // count that cannot be met is reported at the count, offset 6.
    for (const auto& c : cases) {
        ServiceDecodeResult r = decodeService(c.bytes, c.limit);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
        EXPECT_EQ(r.errorOffset, c.offset) << c.what << ": " << r.error;
        // The offset may equal the size, as when the message ends right where the first field
        // should begin.
        EXPECT_LE(r.errorOffset, c.bytes.size()) << c.what;
    }
}

// The four header bytes are read with the lowest first, so 00 20 00 00 is 0x2000, or 8192. A
// length of zero is refused, and so is a header of three bytes.
TEST(ServiceProtocol, FrameLengthsAreCheckedBeforeAnythingIsRead) {
    const struct {
        // The strings are built with an explicit size because the headers contain zero bytes;
        // without it, the text would end at the first zero.
        std::string header;
        std::size_t limit;
        bool ok;
    } cases[] = {
        {std::string("\x00\x00\x00\x00", 4), kMaxRequestBytes, false},
        {std::string("\x01\x00\x00\x00", 4), kMaxRequestBytes, true},
        {std::string("\x00\x20\x00\x00", 4), kMaxRequestBytes, true},   // exactly 8 KiB
        {std::string("\x01\x20\x00\x00", 4), kMaxRequestBytes, false},  // one byte more
        {std::string("\xff\xff\xff\xff", 4), kMaxAnswerBytes, false},
        {std::string("\x01\x00\x00", 3), kMaxRequestBytes, false},
    };
    for (const auto& c : cases) {
        uint32_t length = 0;
        std::string error;
        EXPECT_EQ(readFrameLength(c.header, c.limit, length, error), c.ok) << error;
        // The error text has to stay empty on success, so a caller may go by either the result or
        // the text.
        EXPECT_EQ(error.empty(), c.ok);
    }
}

}  // namespace
}  // namespace hv::net
