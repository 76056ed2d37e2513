/*
 * Tests the reader that turns a binary object stream into a Graph of objects, classes and slots.
 * Stream assembles hand-made bytes through Writer, for a table of malformed streams with their
 * expected fault and byte offset, and for one valid stream mixing many record kinds. seedStreams()
 * supplies whole saves, which are then cut at each length or mutated and put through SaveCodec.
 * expectKnownClassesChangeNothing() reads the same bytes with and without the codec's known
 * classes and demands the same graph or error. Offsets count from byte 0 of the stream.
 */
#include "data/nrbf/Reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "data/SaveCodec.h"
#include "data/nrbf/Writer.h"
#include "data_test_support.h"
#include "platform/core/Random.h"

namespace hv::nrbf {
namespace {

// Builds streams record by record, for shapes no encoder of ours writes.
struct Stream {
    std::string bytes;
    // Makes a fresh Writer on `bytes` for each append. One kept as a member would go on pointing
    // at the old object's string once a Stream is copied, as happens when the header lambda of the
    // malformed table returns one.
    Writer w() { return Writer(bytes); }
    // The header takes 17 bytes: the kind byte, then four int32 values (root id, header id, major
    // and minor version) at bytes 1, 5, 9 and 13. The first record after it starts at byte 17,
    // which many expected offsets below build on.
    Stream& header(int32_t root = 1) {
        w().header(root);
        return *this;
    }
    Stream& u8(uint8_t v) {
        w().u8(v);
        return *this;
    }
    Stream& i32(int32_t v) {
        w().i32(v);
        return *this;
    }
    Stream& str(std::string_view s) {
        w().string(s);
        return *this;
    }
    // Appends bytes with no length prefix, so a test can write a broken length or half a value.
    // Data holding a zero byte needs a string_view with an explicit length, since a plain literal
    // would end at the first zero.
    Stream& raw(std::string_view s) {
        bytes.append(s);
        return *this;
    }
    Stream& record(RecordType t) { return u8(static_cast<uint8_t>(t)); }
    Stream& end() { return record(RecordType::MessageEnd); }
    // A class record "C" of library 2 with one Int32 member "v".
    Stream& intClass(int32_t id, int32_t value, int32_t library = 2) {
        // Takes 23 bytes: 1 kind, 4 id, 2 name, 4 member count, 2 member name, 1 member kind, 1
        // primitive type, 4 library id and 4 value. Started at byte 24 it ends before byte 47;
        // started at 17, its library id lies at byte 32.
        record(RecordType::ClassWithMembersAndTypes).i32(id).str("C").i32(1).str("v");
        u8(static_cast<uint8_t>(BinaryType::Primitive)).u8(static_cast<uint8_t>(PrimitiveType::Int32));
        return i32(library).i32(value);
    }
    // Takes 7 bytes: 1 kind, 4 id and the string "L" with its length byte. Right after the header
    // it fills bytes 17 to 23, so a class that follows starts at 24.
    Stream& library(int32_t id = 2) {
        w().library(id, "L");
        return *this;
    }
    // A class record "Box" with one Object member "o", whose value record the caller appends.
    Stream& boxClass(int32_t id) {
        // Takes 20 bytes, so after a header and a library the member's value record starts at byte
        // 44. Unlike the Int32 member of intClass(), an Object member has no extra type byte.
        record(RecordType::ClassWithMembersAndTypes).i32(id).str("Box").i32(1).str("o");
        return u8(static_cast<uint8_t>(BinaryType::Object)).i32(2);
    }
};

std::string nestedArrays(int depth) {
    Stream s;
    s.header();
    // Each array has a single element, the next array, and takes 9 bytes (kind, id, length). With
    // nesting limited to 32, the 34th array is the one refused: 33 stand before it, so the fault
    // is at 17 + 33 * 9 = byte 314.
    for (int i = 0; i < depth; ++i)
        s.record(RecordType::ArraySingleObject).i32(i + 1).i32(1);
    s.record(RecordType::ObjectNull);
    return s.end().bytes;
}

std::string manyStrings(int n) {
    Stream s;
    s.header();
    // Each string record takes 7 bytes. The header counts as a record, so under a limit of 10 the
    // tenth string is refused, at 17 + 9 * 7 = byte 80. Two strings make 17 + 14 + 1 = 32 bytes in
    // all.
    for (int i = 0; i < n; ++i)
        s.record(RecordType::BinaryObjectString).i32(i + 1).str("x");
    return s.end().bytes;
}

struct BadStream {
    const char* name;
    std::string bytes;
    const char* fault;
    // Where the faulty record or field starts, which need not be where the bytes ran out: an Int32
    // with one byte left is reported at byte 46, its start, though the stream ends at 47.
    size_t offset;
    ReadLimits limits = {};
};

TEST(NrbfReader, RefusesMalformedStreamsNamingThePlaceAndTheFault) {
    const auto header = [](int32_t root = 1) { return Stream().header(root); };
    ReadLimits tenRecords;
    tenRecords.maxRecords = 10;
    ReadLimits smallFile;
    smallFile.maxBytes = 16;
    // Length bytes ff ff 03 hold seven bits each, low group first: 127 + 127 * 128 + 3 * 16384 =
    // 65535. In ff ff ff ff 7f the fifth group reaches past 31 bits. In the malformed text, c3
    // opens a two-byte character that "(" cannot continue, so the fault is at c3, byte 24, and not
    // at the string's start. Three sides of 65536 make 2^48 elements, which would wrap to 0 in 32
    // bits, so this row also catches a limit check done on a wrapped product.
    const BadStream cases[] = {
        {"empty", "", "the stream is empty", 0},
        {"another format", std::string("\x0c\x01\x00\x00\x00", 5),
         "not an object stream: it starts with a BinaryLibrary record", 0},
        {"unknown version",
         Stream().record(RecordType::SerializedStreamHeader).i32(1).i32(-1).i32(2).i32(0).end().bytes,
         "format version 2.0", 9},
        {"header cut short", std::string("\x00\x01\x00\x00\x00\xff\xff", 7),
         "the stream ends inside the header record", 5},
        {"no message end", header().library().intClass(1, 5).bytes,
         "the stream ends before its MessageEnd record", 47},
        {"bytes after the end", header().library().intClass(1, 5).end().raw("zz").bytes,
         "2 bytes follow the MessageEnd record", 48},
        {"unknown record kind", header().u8(99).end().bytes,
         "an unknown record kind (99) cannot stand at the top level", 17},
        {"a null at the top level", header().record(RecordType::ObjectNull).end().bytes,
         "an ObjectNull record cannot stand at the top level", 17},
        {"a second header", header().header().bytes, "a second SerializedStreamHeader record", 17},
        {"a remote call", header().record(RecordType::MethodCall).bytes, "belongs to a remote call", 17},
        {"members without types",
         header().record(RecordType::ClassWithMembers).i32(1).str("C").i32(0).i32(2).bytes,
         "gives no member types", 17},
        {"root never defined", header(5).library().intClass(1, 0).end().bytes, "root object id 5", 1},
        {"library never declared", header().intClass(1, 0, 7).end().bytes,
         "class C names library id 7, which no earlier BinaryLibrary record declared", 32},
        {"library declared twice", header().library().library().bytes, "library id 2 is declared twice", 24},
        {"object defined twice", header().library().intClass(1, 0).intClass(1, 0).end().bytes,
         "object id 1 is defined twice (first at byte 24)", 47},
        {"reference to nothing",
         header().library().boxClass(1).record(RecordType::MemberReference).i32(9).end().bytes,
         "a member reference names object id 9, which the stream never defines", 44},
        {"metadata never declared", header().record(RecordType::ClassWithId).i32(1).i32(4).end().bytes,
         "object 1 reuses the class of object 4, which no earlier class record declared", 17},
        {"more members than bytes",
         header()
             .library()
             .record(RecordType::ClassWithMembersAndTypes)
             .i32(1)
             .str("C")
             .i32(0x7fffffff)
             .end()
             .bytes,
         "class C declares 2147483647 members, which the bytes left cannot hold", 24},
        {"negative member count",
         header().library().record(RecordType::ClassWithMembersAndTypes).i32(1).str("C").i32(-1).end().bytes,
         "class C declares -1 members, which is negative", 24},
        {"string longer than the stream",
         header().record(RecordType::BinaryObjectString).i32(1).raw("\xff\xff\x03").bytes,
         "a string of 65535 bytes runs past the end of the stream (0 bytes left)", 22},
        {"string length past 31 bits",
         header().record(RecordType::BinaryObjectString).i32(1).raw("\xff\xff\xff\xff\x7f").bytes,
         "the length of a string does not fit in 31 bits", 22},
        {"malformed UTF-8",
         header()
             .record(RecordType::BinaryObjectString)
             .i32(1)
             .raw("\x03"
                  "a\xc3(")
             .end()
             .bytes,
         "a string is not well-formed UTF-8", 24},
        {"unknown member kind",
         header()
             .library()
             .record(RecordType::ClassWithMembersAndTypes)
             .i32(1)
             .str("C")
             .i32(1)
             .str("v")
             .u8(9)
             .i32(2)
             .end()
             .bytes,
         "member 'v' of class C has kind 9, which is not a member kind", 37},
        {"a string as a primitive member",
         header()
             .library()
             .record(RecordType::ClassWithMembersAndTypes)
             .i32(1)
             .str("C")
             .i32(1)
             .str("v")
             .u8(0)
             .u8(18)
             .i32(2)
             .end()
             .bytes,
         "class C has primitive type 18, which is not a value type of the stream", 38},
        {"a run of nulls as a member",
         header().library().boxClass(1).record(RecordType::ObjectNullMultiple256).u8(2).end().bytes,
         "a run of nulls stands for a single member value (in member 'o' of class Box)", 44},
        {"a value cut short in a member",
         header().library().boxClass(1).record(RecordType::MemberPrimitiveTyped).u8(8).raw("\x01").bytes,
         "the stream ends inside Int32: 4 bytes needed, 1 left (in member 'o' of class Box)", 46},
        {"a Char that is no character",
         header()
             .library()
             .boxClass(1)
             .record(RecordType::MemberPrimitiveTyped)
             .u8(3)
             .raw("\xff")
             .end()
             .bytes,
         "a Char value is not a well-formed UTF-8 character", 46},
        {"a Decimal that is no number",
         header().library().boxClass(1).record(RecordType::MemberPrimitiveTyped).u8(5).str("1e5").end().bytes,
         "a Decimal value is not a number", 46},
        {"nulls overflowing the array",
         header()
             .record(RecordType::ArraySingleObject)
             .i32(1)
             .i32(2)
             .record(RecordType::ObjectNullMultiple256)
             .u8(3)
             .end()
             .bytes,
         "a run of 3 nulls overflows the array (2 elements left) (in element 0 of array 1)", 26},
        {"a run of no nulls",
         header()
             .record(RecordType::ArraySingleObject)
             .i32(1)
             .i32(2)
             .record(RecordType::ObjectNullMultiple)
             .i32(0)
             .end()
             .bytes,
         "a run of 0 nulls", 26},
        {"a huge array of nulls",
         header()
             .record(RecordType::ArraySingleObject)
             .i32(1)
             .i32(0x7fffffff)
             .record(RecordType::ObjectNullMultiple)
             .i32(0x7fffffff)
             .end()
             .bytes,
         "array 1 has more elements than the limit of 1048576", 17},
        {"a huge primitive array",
         header().record(RecordType::ArraySinglePrimitive).i32(1).i32(1000000).u8(8).raw("abcd").end().bytes,
         "array 1 of 1000000 Int32 values runs past the end of the stream (5 bytes left)", 17},
        {"a negative array length", header().record(RecordType::ArraySingleString).i32(1).i32(-4).end().bytes,
         "array 1 has a negative length (-4)", 17},
        {"a rectangular array past the limit",
         header()
             .record(RecordType::BinaryArray)
             .i32(1)
             .u8(2)
             .i32(3)
             .i32(65536)
             .i32(65536)
             .i32(65536)
             .u8(2)
             .end()
             .bytes,
         "array 1 has more elements than the limit", 17},
        {"a jagged array of rank 2",
         header().record(RecordType::BinaryArray).i32(1).u8(1).i32(2).i32(1).i32(1).u8(2).end().bytes,
         "array 1 has rank 2", 17},
        {"an unknown array shape", header().record(RecordType::BinaryArray).i32(1).u8(6).end().bytes,
         "array 1 has shape 6, which is not an array shape", 17},
        {"records nested too deep", nestedArrays(40), "records are nested deeper than 32", 17 + 33 * 9},
        {"too many records", manyStrings(20), "the stream holds more than 10 records", 17 + 9 * 7,
         tenRecords},
        {"a file over the size limit", manyStrings(2), "the stream is 32 bytes, more than the limit of 16", 0,
         smallFile},
    };
    for (const BadStream& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult r = readGraph(c.bytes, c.limits);
        ASSERT_FALSE(r.ok);
        EXPECT_NE(r.error.what.find(c.fault), std::string::npos) << r.error.message();
        EXPECT_EQ(r.error.offset, c.offset) << r.error.message();
        EXPECT_EQ(r.error.message().rfind("at byte " + std::to_string(c.offset) + ": ", 0), 0u);
    }
}

// A stream with every record kind the reader knows, in the places a writer may put them.
TEST(NrbfReader, ReadsEveryRecordKindIntoTheGraph) {
    Stream s;
    s.header(1);
    // Root: a system class with members of every kind, whose values come in every form.
    s.record(RecordType::SystemClassWithMembersAndTypes).i32(1).str("System.Root").i32(9);
    for (const char* n : {"flag", "ch", "money", "big", "huge", "when", "text", "items", "later"})
        s.str(n);
    // The kind bytes of all nine members come first; the next line then gives a primitive type to
    // each of the first six. The string, object array and object members take no extra type data,
    // and a system class has no library id before its values.
    s.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(1).u8(5).u8(2);
    s.u8(1).u8(3).u8(5).u8(9).u8(16).u8(13);
    // Primitive members are written bare, with no record kind. Eight-byte values go low word
    // first, so -2 then -1 is the 64-bit -2, and 0x11 then 0x22 reads back as 0x2200000011. The
    // decimal travels as text.
    s.u8(1).raw("\xe2\x82\xac").str("-12.50").i32(-2).i32(-1).i32(-1).i32(-1).i32(0x11).i32(0x22);
    s.record(RecordType::BinaryObjectString).i32(2).str("hello");
    // An object array, written in place, with a library declared inside it before its first class.
    s.record(RecordType::ArraySingleObject).i32(3).i32(300);
    // The library record takes up no element. The 300 elements are two class objects, a double, a
    // reference, 200 + 95 nulls (4 to 298) and a last reference at 299; a change to one part must
    // be made up in another.
    s.library(20).intClass(4, 41, 20);
    // Object 5 names object 4 for its class and carries just its value, 42, so object 4 must come
    // earlier in the stream.
    s.record(RecordType::ClassWithId).i32(5).i32(4).i32(42);
    // An element of an object array has no declared type, so a primitive brings its own type byte.
    // The eight bytes are 0x3ff8000000000000, low byte first: the double 1.5.
    s.record(RecordType::MemberPrimitiveTyped)
        .u8(6)
        .raw(std::string_view("\x00\x00\x00\x00\x00\x00\xf8\x3f", 8));
    s.record(RecordType::MemberReference).i32(2);
    s.record(RecordType::ObjectNullMultiple256).u8(200);
    s.record(RecordType::ObjectNullMultiple).i32(95);
    s.record(RecordType::MemberReference).i32(9);  // forward: defined at the top level below
    // later
    s.record(RecordType::MemberReference).i32(8);
    // Deferred objects.
    s.record(RecordType::BinaryArray).i32(8).u8(5).i32(2).i32(2).i32(3).i32(1).i32(-1).u8(0).u8(7);
    // Six values fill the 2 by 3 array, low byte first: -6 is 0xfffa and goes out as fa ff.
    for (int16_t v : {1, 2, 3, 4, 5, -6})
        s.u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8));
    // Settles the forward reference left in element 299; its own last element points back to
    // string 2.
    s.record(RecordType::ArraySingleString).i32(9).i32(3);
    s.record(RecordType::BinaryObjectString).i32(10).str("\xea\xb8\x88");
    s.record(RecordType::ObjectNull);
    s.record(RecordType::MemberReference).i32(2);
    // Nothing refers to this array; the checks find it as the last of the graph's objects. Its
    // floats are 1.0 (0x3f800000) and -2.0 (0xc0000000).
    s.record(RecordType::ArraySinglePrimitive)
        .i32(11)
        .i32(2)
        .u8(11)
        .raw(std::string_view("\x00\x00\x80\x3f\x00\x00\x00\xc0", 8));
    s.end();

    ReadResult r = readGraph(s.bytes);
    ASSERT_TRUE(r) << r.error.message();
    const Graph& g = r.graph;
    const GraphObject& root = g.root();
    EXPECT_TRUE(g.classOf(root).system);
    EXPECT_TRUE(g.member(root, "flag")->asBool());
    // e2 82 ac is the UTF-8 form of U+20AC; the slot holds the code point, not the bytes.
    EXPECT_EQ(g.member(root, "ch")->bits, 0x20ACu);
    EXPECT_EQ(g.decimalText(*g.member(root, "money")), "-12.50");
    EXPECT_EQ(g.member(root, "big")->asInteger(), -2);
    // With all 64 bits set the value is above the largest int64, so asInteger() gives nothing
    // rather than -1.
    EXPECT_EQ(g.member(root, "huge")->asInteger(), std::nullopt) << "a UInt64 past the signed range";
    EXPECT_EQ(g.member(root, "when")->bits, 0x2200000011ull);
    EXPECT_EQ(g.target(*g.member(root, "text"))->text, "hello");

    const GraphObject* items = g.target(*g.member(root, "items"));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->slotCount, 300u);
    auto el = g.slots(*items);
    const GraphObject* c1 = g.target(el[0]);
    const GraphObject* c2 = g.target(el[1]);
    ASSERT_TRUE(c1 && c2);
    EXPECT_EQ(g.classOf(*c1).name, "C");
    EXPECT_EQ(g.libraryName(g.classOf(*c1).libraryId), "L");
    // Equal indices show that ClassWithId shares the earlier class entry instead of adding
    // another.
    EXPECT_EQ(c1->classIndex, c2->classIndex);
    EXPECT_EQ(g.member(*c2, "v")->asInteger(), 42);
    EXPECT_EQ(el[2].asReal(), 1.5);
    EXPECT_EQ(g.target(el[3]), g.target(*g.member(root, "text"))) << "a reference to an object seen before";
    for (int i = 4; i < 299; ++i)
        ASSERT_TRUE(el[i].isNull()) << i;
    const GraphObject* strings = g.target(el[299]);
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->slotCount, 3u);
    EXPECT_EQ(g.target(g.slots(*strings)[0])->text, "\xea\xb8\x88");
    EXPECT_TRUE(g.slots(*strings)[1].isNull());

    const GraphObject* grid = g.target(*g.member(root, "later"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->arrayType, BinaryArrayType::RectangularOffset);
    ASSERT_EQ(grid->rank, 2u);
    // Each pair is a length and its lower bound: 2 starting at index 1, then 3 starting at index
    // -1.
    EXPECT_EQ(g.dimensions(*grid)[0], std::make_pair(2, 1));
    EXPECT_EQ(g.dimensions(*grid)[1], std::make_pair(3, -1));
    ASSERT_EQ(grid->slotCount, 6u);
    EXPECT_EQ(g.slots(*grid)[5].asInteger(), -6);
    EXPECT_EQ(g.slots(g.objects().back())[1].asReal(), -2.0);
}

// Valid streams to cut and mutate: ours, and the one the runtime's formatter wrote for the peer's
// item case (kept beside the fuzzer's seeds).
std::vector<std::pair<std::string, std::string>> seedStreams() {
    const game::SaveCodec codec(game::testing::dataRegistry());
    game::GameData items = game::testing::everyFieldChanged();
    for (int k = 0; k < 3; ++k)
        items.equipItem.push_back(game::testing::sampleItem(k));
    std::vector<std::pair<std::string, std::string>> seeds = {
        {"ours, defaults", codec.encode(game::GameData())}, {"ours, items", codec.encode(items)}};
    std::ifstream f(std::string(HALVICOR_SOURCE_DIR) + "/tests/data/fuzz/corpus/reference-items.dat",
                    std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    // A missing file just leaves this seed out here; the truncation test demands three seeds and
    // so reports it.
    if (!ss.str().empty()) seeds.emplace_back("reference formatter, items", ss.str());
    return seeds;
}

void expectClearError(const game::SaveDecodeResult& r, size_t size) {
    ASSERT_FALSE(r.error.what.empty());
    // Equality is allowed because a fault can lie at the very end: a 47-byte stream with no
    // MessageEnd fails at byte 47.
    ASSERT_LE(r.error.offset, size);
}

TEST(NrbfReader, EveryTruncationIsRefusedWithAClearError) {
    const game::SaveCodec codec(game::testing::dataRegistry());
    const auto seeds = seedStreams();
    ASSERT_EQ(seeds.size(), 3u) << "the reference formatter's stream is missing from tests/data/fuzz/corpus";
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        // The whole stream must decode first; otherwise refusing its prefixes would say nothing
        // about the cut.
        ASSERT_TRUE(codec.decode(bytes).ok) << codec.decode(bytes).error.message();
        for (size_t n = 0; n < bytes.size(); ++n) {
            game::SaveDecodeResult r = codec.decode(std::string_view(bytes).substr(0, n));
            ASSERT_FALSE(r.ok) << "a prefix of " << n << " bytes was accepted";
            expectClearError(r, n);
            // At length zero the reader says "the stream is empty", which matches none of the
            // three phrases below.
            if (n > 0) {
                // The fault named is the real one: the bytes ran out.
                const bool saysItEnds =
                    r.error.what.find("the stream ends") != std::string::npos ||
                    r.error.what.find("past the end of the stream") != std::string::npos ||
                    r.error.what.find("the bytes left cannot hold") != std::string::npos;
                ASSERT_TRUE(saysItEnds) << n << ": " << r.error.message();
            }
        }
    }
}

// Two graphs hold the same objects, classes and values (names compared by their text).
void expectSameGraph(const Graph& a, const Graph& b) {
    // Sizes are settled before objects are indexed, since a failed ASSERT leaves this function. It
    // leaves just this function, though: the caller goes on.
    ASSERT_EQ(a.objects().size(), b.objects().size());
    ASSERT_EQ(a.rootIndex(), b.rootIndex());
    for (size_t i = 0; i < a.objects().size(); ++i) {
        const GraphObject& x = a.object(static_cast<uint32_t>(i));
        const GraphObject& y = b.object(static_cast<uint32_t>(i));
        ASSERT_EQ(x.kind, y.kind);
        ASSERT_EQ(x.id, y.id);
        ASSERT_EQ(x.text, y.text);
        ASSERT_EQ(x.slotCount, y.slotCount);
        if (x.kind == ObjectKind::Class) {
            const ClassInfo& cx = a.classOf(x);
            const ClassInfo& cy = b.classOf(y);
            ASSERT_EQ(cx.name, cy.name);
            ASSERT_EQ(cx.libraryId, cy.libraryId);
            ASSERT_EQ(cx.system, cy.system);
            // The four-iterator form of std::equal compares lengths too, so a shorter list gives
            // false and is not read past its end.
            ASSERT_TRUE(std::equal(a.memberNames(cx).begin(), a.memberNames(cx).end(),
                                   b.memberNames(cy).begin(), b.memberNames(cy).end()));
            for (uint32_t m = 0; m < cx.memberCount; ++m) {
                ASSERT_EQ(a.memberTypes(cx)[m].binary, b.memberTypes(cy)[m].binary);
                ASSERT_EQ(a.memberTypes(cx)[m].primitive, b.memberTypes(cy)[m].primitive);
                ASSERT_EQ(a.memberTypes(cx)[m].className, b.memberTypes(cy)[m].className);
            }
        }
        for (uint32_t k = 0; k < x.slotCount; ++k) {
            const Slot& sx = a.slots(x)[k];
            const Slot& sy = b.slots(y)[k];
            ASSERT_EQ(sx.kind, sy.kind);
            ASSERT_EQ(sx.type, sy.type);
            // Compared as raw bits, so a NaN matches itself and 0.0 differs from -0.0.
            ASSERT_EQ(sx.bits, sy.bits);
            ASSERT_EQ(sx.object, sy.object);
            ASSERT_EQ(sx.offset, sy.offset);
        }
    }
}

// The game's own classes are taken as known, which skips reading their metadata; whatever the
// stream, that must come to the same graph, or the same error, as reading everything.
void expectKnownClassesChangeNothing(const game::SaveCodec& codec, const std::string& bytes) {
    ReadResult full = readGraph(bytes, game::SaveCodec::limits());
    ReadResult quick = readGraph(bytes, game::SaveCodec::limits(), &codec.knownClasses());
    ASSERT_EQ(full.ok, quick.ok) << full.error.message() << " / " << quick.error.message();
    if (!full.ok) {
        // The message carries the byte offset, so both reads must stop at the same place. After an
        // error there is no graph to compare.
        ASSERT_EQ(full.error.message(), quick.error.message());
        return;
    }
    expectSameGraph(full.graph, quick.graph);
}

TEST(NrbfReader, KnownClassesGiveTheSameGraph) {
    const game::SaveCodec codec(game::testing::dataRegistry());
    // With no known classes both reads would take the same path and the comparison would prove
    // nothing.
    ASSERT_GE(codec.knownClasses().size(), 5u);
    for (const auto& [name, bytes] : seedStreams()) {
        SCOPED_TRACE(name);
        expectKnownClassesChangeNothing(codec, bytes);
        ReadResult quick = readGraph(bytes, game::SaveCodec::limits(), &codec.knownClasses());
        ASSERT_TRUE(quick);
        // Shows that the shortcut really applied to the root: the graphs would match just as well
        // if the reader ignored the known classes. A negative `known` marks a class not taken as
        // known.
        EXPECT_GE(quick.graph.classOf(quick.graph.root()).known, 0)
            << "the root class was not taken as known";
    }
}

TEST(NrbfReader, MutatedStreamsNeverCrashAndFailClearly) {
    const game::SaveCodec codec(game::testing::dataRegistry());
    const auto seeds = seedStreams();
    hv::Random random(20240611);
    size_t refused = 0;
    size_t tried = 0;
    for (const auto& [name, original] : seeds) {
        SCOPED_TRACE(name);
        for (int round = 0; round < 1500; ++round) {
            std::string bytes = original;
            game::testing::mutate(random, bytes, {4, 16, "\x00\x00\x10\x00"});
            game::SaveDecodeResult r = codec.decode(bytes);
            expectKnownClassesChangeNothing(codec, bytes);
            ++tried;
            // An accepted mutation is no failure, since a changed value can leave the structure
            // whole.
            if (!r.ok) {
                ++refused;
                expectClearError(r, bytes.size());
            }
        }
    }
    // With all three seeds present 4500 streams are tried, so at least 2251 must be refused.
    EXPECT_GT(refused, tried / 2) << "most mutations break a stream; the reader accepted too many";
}

}  // namespace
}  // namespace hv::nrbf
