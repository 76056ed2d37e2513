/*
 * Checks the conversion of GameData to a .NET binary object stream and back. Round trips compare
 * the decoded record with the one encoded, while the layout tests parse the bytes with the general
 * graph reader, so a mistake shared by encode and decode cannot cancel out. Further streams come
 * from encodeAs, which writes differently shaped records under chosen class names to see what
 * decode accepts, notes or refuses. A decode reports through one result: ok, the error, the data
 * and the notes on members that did not match.
 */
#include "data/SaveCodec.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/nrbf/Reader.h"
#include "data_test_support.h"

namespace game {
namespace {

using hv::nrbf::BinaryType;
using hv::nrbf::Graph;
using hv::nrbf::GraphObject;
using hv::nrbf::ObjectKind;
using hv::nrbf::PrimitiveType;
using testing::dataRegistry;
using testing::dump;

// Built on the first call and then shared by the tests. Being local to the function, it is not
// constructed during static initialization, when the registry it depends on might not be ready.
const SaveCodec& codec() {
    static const SaveCodec c(dataRegistry());
    return c;
}

// Matches a part of a note, so the tests fix which member is named without fixing the whole
// wording.
bool hasNote(const std::vector<std::string>& notes, std::string_view needle) {
    return std::any_of(notes.begin(), notes.end(),
                       [&](const std::string& n) { return n.find(needle) != n.npos; });
}

TEST(SaveCodec, RoundTripKeepsEveryField) {
    GameData withItems = testing::everyFieldChanged();
    // More than one item is needed to reach the case where a later item reuses the class
    // description written for the first.
    for (int k = 0; k < 3; ++k)
        withItems.equipItem.push_back(testing::sampleItem(k));
    GameData negative;
    negative.gold = -1;
    // The two ends of Int32 show that neither the sign nor the full width is lost on the way.
    negative.kill_Count = INT32_MIN;
    negative.myoung_sung = INT32_MAX;
    const struct {
        const char* name;
        GameData data;
    } cases[] = {{"defaults", GameData()},
                 {"every field changed", testing::everyFieldChanged()},
                 {"items", withItems},
                 {"extreme numbers", negative}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(codec().ok()) << codec().error();
        const std::string bytes = codec().encode(c.data);
        SaveDecodeResult back = codec().decode(bytes);
        ASSERT_TRUE(back.ok) << back.error.message();
        // When this fails, both dumps are printed and the differing field can be found. The
        // equality check below would only report false.
        EXPECT_EQ(dump(back.data), dump(c.data));
        EXPECT_TRUE(back.data == c.data);
        // The streamed message is evaluated only if the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(back.notes.empty()) << back.notes.front();
    }
}

// The file's layout: the root record with the 70 fields as members in declaration order, typed as
// the game declares them, and the equipped-item list as a generic list with an empty array.
TEST(SaveCodec, WritesTheRootRecordAndAnEmptyItemList) {
    const std::string bytes = codec().encode(testing::everyFieldChanged());
    hv::nrbf::ReadResult r = hv::nrbf::readGraph(bytes);
    ASSERT_TRUE(r) << r.error.message();
    const Graph& g = r.graph;
    // One library is enough: the generic list is a system class, and the record and its items both
    // belong to the game's library.
    ASSERT_EQ(g.libraries().size(), 1u);
    EXPECT_EQ(g.libraries()[0].second, kGameLibrary);

    const GraphObject& root = g.root();
    ASSERT_EQ(root.kind, ObjectKind::Class);
    const auto& cls = g.classOf(root);
    EXPECT_EQ(cls.name, "DataInfo.GameData");
    EXPECT_FALSE(cls.system);
    std::vector<const hv::FieldInfo*> fields;
    testing::gameDataType().allFields(fields);
    // These two must be assertions that end the test, because the loop below indexes both
    // sequences up to 69.
    ASSERT_EQ(cls.memberCount, 70u);
    ASSERT_EQ(fields.size(), 70u);
    for (uint32_t i = 0; i < 70; ++i) {
        SCOPED_TRACE(fields[i]->name);
        EXPECT_EQ(g.memberNames(cls)[i], fields[i]->name);
        const auto& t = g.memberTypes(cls)[i];
        // The list type comes from the runtime's own library even though its elements are game
        // classes, hence a system class.
        if (fields[i]->isList()) {
            EXPECT_EQ(t.binary, BinaryType::SystemClass);
        } else {
            EXPECT_EQ(t.binary, BinaryType::Primitive);
            EXPECT_EQ(t.primitive, fields[i]->valueType == hv::ValueType::Bool ? PrimitiveType::Boolean
                                                                               : PrimitiveType::Int32);
        }
    }
    EXPECT_TRUE(g.member(root, "have_SaMaYi")->asBool());
    EXPECT_EQ(g.member(root, "gold")->asInteger(), 52 * 1000 + 7);

    // Following a reference takes two steps: member finds the slot by name, then target resolves
    // the reference in it to an object. The same pair is used for the inner array.
    const GraphObject* list = g.target(*g.member(root, "equipItem"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->kind, ObjectKind::Class);
    EXPECT_TRUE(g.classOf(*list).system);
    // Only the start is compared, because the library's identity follows the element's class name
    // inside the brackets.
    EXPECT_TRUE(g.classOf(*list).name.starts_with("System.Collections.Generic.List`1[[DataInfo.Item, "));
    ASSERT_EQ(g.classOf(*list).memberCount, 3u);
    EXPECT_EQ(g.member(*list, "_size")->asInteger(), 0);
    EXPECT_EQ(g.member(*list, "_version")->asInteger(), 0);
    const GraphObject* items = g.target(*g.member(*list, "_items"));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->kind, ObjectKind::Array);
    // An array without slots must still name its element class, which the next two checks confirm.
    EXPECT_EQ(items->slotCount, 0u);
    EXPECT_EQ(items->element.binary, BinaryType::Class);
    EXPECT_EQ(items->element.className, "DataInfo.Item");
}

TEST(SaveCodec, WritesItemsWithEnumerationRecordsAndSharedMetadata) {
    GameData data;
    data.equipItem = {testing::sampleItem(1), testing::sampleItem(2)};
    // Clearing the text on one item only puts a null string in a record that shares its class with
    // the first item.
    data.equipItem[1].desc.clear();
    const std::string bytes = codec().encode(data);
    hv::nrbf::ReadResult r = hv::nrbf::readGraph(bytes);
    ASSERT_TRUE(r) << r.error.message();
    const Graph& g = r.graph;
    const GraphObject* list = g.target(*g.member(g.root(), "equipItem"));
    const GraphObject* array = g.target(*g.member(*list, "_items"));
    // Guards the two slot accesses that follow.
    ASSERT_EQ(array->slotCount, 2u);
    const GraphObject* first = g.target(g.slots(*array)[0]);
    const GraphObject* second = g.target(g.slots(*array)[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->classIndex, second->classIndex) << "the second item reuses the first one's class";
    const auto& cls = g.classOf(*first);
    EXPECT_EQ(cls.name, "DataInfo.Item");
    // The views point into the graph's own names, so they are valid only while the read result is
    // alive.
    const std::vector<std::string_view> names(g.memberNames(cls).begin(), g.memberNames(cls).end());
    EXPECT_EQ(names, (std::vector<std::string_view>{"itemType", "itemCalc", "name", "desc", "desc_korean",
                                                    "desc_Chinese", "desc_Japanese", "value", "value_kill",
                                                    "value_gem", "value_gold", "ishave"}));
    // Indexes here follow the name list above: 0 and 1 are the enumerations, 2 is name, 7 is value
    // and 11 is ishave.
    EXPECT_EQ(g.memberTypes(cls)[0].binary, BinaryType::Class);
    EXPECT_EQ(g.memberTypes(cls)[0].className, "DataInfo.Item+ItemType");
    EXPECT_EQ(g.memberTypes(cls)[1].className, "DataInfo.Item+ItemCalc");
    EXPECT_EQ(g.memberTypes(cls)[2].binary, BinaryType::String);
    EXPECT_EQ(g.memberTypes(cls)[7].primitive, PrimitiveType::Single);
    EXPECT_EQ(g.memberTypes(cls)[11].primitive, PrimitiveType::Boolean);

    // An enumeration is stored as a small object of its own with the single number value__, so it
    // has to be resolved like any other reference before the number can be read.
    const GraphObject* kind = g.target(*g.member(*second, "itemType"));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(g.classOf(*kind).name, "DataInfo.Item+ItemType");
    EXPECT_LT(kind->id, 0) << "enumerations are values and carry negative ids";
    EXPECT_EQ(g.member(*kind, "value__")->type, PrimitiveType::Int32);
    EXPECT_EQ(g.member(*kind, "value__")->asInteger(), 2);
    EXPECT_TRUE(g.member(*second, "desc")->isNull()) << "an empty string is written as null";
    const GraphObject* name = g.target(*g.member(*first, "name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text, "HuJeo");
}

// Streams of other builds: a record of another shape under the same class names, from another
// library, read member by member.
struct OtherItem {
    std::string name;
    bool ishave = false;
    int32_t weight = 3;
    // The fields are registered in another order than the game's item has, so a reader going by
    // position would put values in the wrong members.
    static void reflect(hv::ClassBuilder<OtherItem>& c) {
        c.field("weight", &OtherItem::weight)
            .field("ishave", &OtherItem::ishave)
            .field("name", &OtherItem::name);
    }
};
struct OtherGameData {
    int32_t gold = 77;
    bool have_YuPo = true;
    int32_t prestige = 9;
    std::vector<OtherItem> equipItem;
    // Holds three names the game knows and one, prestige, that it does not. The remaining members
    // of the real record are simply absent.
    static void reflect(hv::ClassBuilder<OtherGameData>& c) {
        c.field("prestige", &OtherGameData::prestige)
            .field("equipItem", &OtherGameData::equipItem)
            .field("have_YuPo", &OtherGameData::have_YuPo)
            .field("gold", &OtherGameData::gold);
    }
};
// Uses a known member name with a string where the game holds an integer.
struct WrongTypes {
    std::string gold = "lots";
    static void reflect(hv::ClassBuilder<WrongTypes>& c) { c.field("gold", &WrongTypes::gold); }
};
// The member itself is acceptable here; what makes the record wrong is the class name it is
// registered under.
struct WrongRoot {
    int32_t gold = 1;
    static void reflect(hv::ClassBuilder<WrongRoot>& c) { c.field("gold", &WrongRoot::gold); }
};

template <class T>
std::string encodeAs(hv::Registry& registry, const T& record) {
    // Finalizing comes after the caller has added its types and before the lookup by type below.
    registry.finalize();
    hv::nrbf::RecordEncoder encoder(
        *registry.find<T>(),
        {"OtherBuild, Version=1.2.3.4, Culture=neutral, PublicKeyToken=0123456789abcdef", {}});
    // A non-fatal check is used because Google Test's ASSERT macros return without a value and so
    // cannot be used in a function that returns a string.
    EXPECT_TRUE(encoder.ok()) << encoder.error();
    std::string out;
    encoder.encode(&record, out);
    return out;
}

TEST(SaveCodec, ReadsOtherBuildsByMemberName) {
    // A registry of its own lets these types carry the game's class names without touching the
    // shared one.
    hv::Registry registry;
    registry.add<OtherItem>("DataInfo.Item");
    registry.add<OtherGameData>("DataInfo.GameData");
    OtherGameData other;
    other.gold = 4321;
    other.have_YuPo = true;
    other.equipItem = {{"HuJeo", true, 1}, {"", false, 2}};
    SaveDecodeResult r = codec().decode(encodeAs(registry, other));
    ASSERT_TRUE(r.ok) << r.error.message();
    EXPECT_EQ(r.data.gold, 4321);
    EXPECT_TRUE(r.data.have_YuPo);
    EXPECT_EQ(r.data.level_count_BangTong, 18) << "a field the stream lacks keeps its default";
    ASSERT_EQ(r.data.equipItem.size(), 2u);
    EXPECT_EQ(r.data.equipItem[0].name, "HuJeo");
    EXPECT_TRUE(r.data.equipItem[0].ishave);
    // The stream holds no itemType, so the item keeps the value it was constructed with.
    EXPECT_EQ(r.data.equipItem[0].itemType, Item::ItemType::TIMER);
    // Differences are noted in both directions: the first two are members the game does not know,
    // the last two are members the stream does not have.
    EXPECT_TRUE(hasNote(r.notes, "member 'prestige' of DataInfo.GameData"));
    EXPECT_TRUE(hasNote(r.notes, "member 'weight' of DataInfo.Item"));
    EXPECT_TRUE(hasNote(r.notes, "no member 'expPoint_GaunYu'"));
    EXPECT_TRUE(hasNote(r.notes, "no member 'desc_korean'"));
}

// The three inputs fail at different depths: at a member, at the root's class, and before any
// record is read.
TEST(SaveCodec, RefusesRecordsItCannotTake) {
    hv::Registry wrongTypes;
    wrongTypes.add<WrongTypes>("DataInfo.GameData");
    hv::Registry wrongRoot;
    wrongRoot.add<WrongRoot>("DataInfo.Settings");
    const struct {
        const char* name;
        std::string bytes;
        const char* fault;
    } cases[] = {
        {"a member of the wrong type", encodeAs(wrongTypes, WrongTypes()),
         "member 'gold' of DataInfo.GameData holds a string, not an integer within Int32"},
        {"a root of another class", encodeAs(wrongRoot, WrongRoot()),
         "an object of class DataInfo.Settings stands where a DataInfo.GameData record belongs"},
        {"not a stream at all", "{\"gold\": 2000}", "not an object stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDecodeResult r = codec().decode(c.bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.message().find(c.fault), std::string::npos) << r.error.message();
        // The reported position may equal the size, for a fault found at the end, but must not lie
        // beyond it.
        EXPECT_LE(r.error.offset, c.bytes.size());
        EXPECT_TRUE(r.data == GameData()) << "a refused stream leaves the defaults";
    }
}

TEST(SaveCodec, WritesMalformedTextAsReplacementCharacters) {
    GameData data;
    data.equipItem.push_back(testing::sampleItem(0));
    // The explicit length counts 3 + 2 + 4 bytes. C0 80 is an overlong form of the zero character
    // and not valid UTF-8, and each of its two bytes becomes one replacement character, EF BF BD.
    data.equipItem[0].name = std::string("bad\xC0\x80text", 9);
    SaveDecodeResult r = codec().decode(codec().encode(data));
    ASSERT_TRUE(r.ok) << r.error.message();
    EXPECT_EQ(r.data.equipItem[0].name, "bad\xEF\xBF\xBD\xEF\xBF\xBDtext");
}

}  // namespace
}  // namespace game
