/*
 * Compares the codec's direct decoding path with its decoding through the object graph, on streams
 * that are intact, cut short or altered. Streams come from randomRecord() or seeds(), and
 * expectSameDecode() holds both paths to the same record, notes and error. Equal results alone
 * cannot show that the direct path ran, so takenDirectly() asks the layout decoder itself whether
 * it accepts a stream. The random generators start from fixed seeds, and the tests share one
 * codec.
 */
#include "data/nrbf/LayoutDecoder.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <sstream>

#include "data/SaveCodec.h"
#include "data_test_support.h"
#include "platform/core/Random.h"

namespace game {
namespace {

using testing::dataRegistry;
using testing::dump;

// A function-local static, so the registry is asked for on first use inside a test and not during
// static initialisation.
const SaveCodec& codec() {
    static const SaveCodec c(dataRegistry());
    return c;
}

std::string randomText(hv::Random& random) {
    static const char* pieces[] = {"",       "a", "HuJeo", "\xEC\x98\x81\xEC\x9B\x85", "\xF0\x9F\x98\x80",
                                   "\"\\\n", " "};
    std::string s;
    // range() leaves out its upper bound: this gives 0 to 3 pieces, and range(0, 7) below stays
    // inside the seven entries of `pieces`.
    const int n = random.range(0, 4);
    for (int i = 0; i < n; ++i)
        s += pieces[random.range(0, 7)];
    // Now and then past 127 bytes, so that the length takes two bytes.
    if (random.range(0, 6) == 0) s += std::string(static_cast<size_t>(random.range(120, 300)), 'x');
    return s;
}

// About a quarter of the draws are -3 to 3, a quarter are one of the two int32 limits, and the
// rest spread over all 32 bits.
int32_t randomInt(hv::Random& random) {
    switch (random.range(0, 4)) {
        case 0:
            return random.range(-3, 4);
        case 1:
            return random.range(0, 2) ? INT32_MAX : INT32_MIN;
        default:
            return static_cast<int32_t>(random.nextU32());
    }
}

// Every field at a random value, and up to six items, NaNs and enumeration values outside their
// names among them.
GameData randomRecord(hv::Random& random) {
    GameData g;
    std::vector<const hv::FieldInfo*> fields;
    testing::gameDataType().allFields(fields);
    for (const hv::FieldInfo* f : fields) {
        // The item list is filled separately below; fields that are neither Bool nor Int keep
        // their defaults.
        if (f->isList()) continue;
        if (f->valueType == hv::ValueType::Bool) f->set(&g, hv::Value(random.range(0, 2) == 1));
        if (f->valueType == hv::ValueType::Int) f->set(&g, hv::Value(randomInt(random)));
    }
    const int items = random.range(0, 7);
    for (int k = 0; k < items; ++k) {
        Item it = testing::sampleItem(random.range(0, 100));
        it.itemType =
            static_cast<Item::ItemType>(random.range(0, 3) == 0 ? randomInt(random) : random.range(0, 4));
        it.itemCalc = static_cast<Item::ItemCalc>(random.range(0, 3));
        it.name = randomText(random);
        it.desc = randomText(random);
        it.desc_Japanese = randomText(random);
        // 0x7fa00001 has all exponent bits set and a non-zero mantissa whose top bit is clear, a
        // signalling NaN. bit_cast keeps the exact pattern, where a numeric conversion would not.
        it.value = std::bit_cast<float>(random.range(0, 4) == 0 ? 0x7fa00001u : random.nextU32());
        it.value_gold = randomInt(random);
        it.ishave = random.range(0, 2) == 1;
        g.equipItem.push_back(it);
    }
    return g;
}

// The direct path and the graph give the same record, notes and error for `bytes`.
void expectSameDecode(std::string_view bytes) {
    const SaveDecodeResult direct = codec().decode(bytes);
    const SaveDecodeResult graph = codec().decodeByGraph(bytes);
    ASSERT_EQ(direct.ok, graph.ok) << graph.error.message();
    // Compared on success too, so both paths must also leave the same error state behind a good
    // decode.
    ASSERT_EQ(direct.error.offset, graph.error.offset);
    ASSERT_EQ(direct.error.what, graph.error.what);
    ASSERT_EQ(direct.notes, graph.notes);
    ASSERT_EQ(dump(direct.data), dump(graph.data));
}

// Whether the direct path takes the stream, with what it reads.
bool takenDirectly(std::string_view bytes, GameData* out = nullptr) {
    GameData g;
    const bool taken = codec().layoutDecoder()->decode(bytes, &g);
    // Copied out even when the stream is declined, so a caller may rely on `out` only after a true
    // result.
    if (out) *out = g;
    return taken;
}

TEST(LayoutDecoder, TakesEveryRecordTheCodecWritesAndReadsItBack) {
    ASSERT_NE(codec().layoutDecoder(), nullptr);
    hv::Random random(7001);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const GameData original = randomRecord(random);
        const std::string bytes = codec().encode(original);
        GameData read;
        ASSERT_TRUE(takenDirectly(bytes, &read));
        ASSERT_EQ(dump(read), dump(original));
        expectSameDecode(bytes);
    }
}

std::vector<std::pair<std::string, std::string>> seeds() {
    hv::Random random(42);
    GameData items = testing::everyFieldChanged();
    for (int k = 0; k < 3; ++k)
        items.equipItem.push_back(testing::sampleItem(k));
    std::vector<std::pair<std::string, std::string>> s = {{"defaults", codec().encode(GameData())},
                                                          {"items", codec().encode(items)},
                                                          {"random", codec().encode(randomRecord(random))}};
    std::ifstream f(std::string(HALVICOR_SOURCE_DIR) + "/tests/data/fuzz/corpus/reference-items.dat",
                    std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    // A missing file reads as an empty string and its seed is left out, so the loops then run on
    // three streams.
    if (!ss.str().empty()) s.emplace_back("reference formatter, items", ss.str());
    return s;
}

TEST(LayoutDecoder, OtherWritersStreamsGoThroughTheGraphAlike) {
    for (const auto& [name, bytes] : seeds()) {
        SCOPED_TRACE(name);
        if (name.rfind("reference", 0) == 0) {
            EXPECT_FALSE(takenDirectly(bytes));
        }
        expectSameDecode(bytes);
    }
}

TEST(LayoutDecoder, TruncatedStreamsFailAsTheGraphFails) {
    for (const auto& [name, bytes] : seeds()) {
        SCOPED_TRACE(name);
        // n runs up to the full length, so the uncut stream is compared as well; just the proper
        // prefixes must be declined.
        for (size_t n = 0; n <= bytes.size(); ++n) {
            SCOPED_TRACE(n);
            expectSameDecode(std::string_view(bytes).substr(0, n));
            if (n < bytes.size()) {
                ASSERT_FALSE(takenDirectly(std::string_view(bytes).substr(0, n)));
            }
        }
    }
}

TEST(LayoutDecoder, MutatedStreamsDecodeAsTheGraphDecodes) {
    hv::Random random(9090);
    size_t takenAfterEdit = 0;
    for (const auto& [name, original] : seeds()) {
        SCOPED_TRACE(name);
        for (int round = 0; round < 1500; ++round) {
            std::string bytes = original;
            game::testing::mutate(random, bytes);
            SCOPED_TRACE(round);
            expectSameDecode(bytes);
            // The inequality keeps a round that left the bytes as they were from counting as an
            // accepted edit.
            if (bytes != original && takenDirectly(bytes)) ++takenAfterEdit;
        }
    }
    // Edits of values (a flag byte, an integer, the list's version) keep the layout: the direct
    // path must have been compared on such streams too, not only on the ones it declines.
    EXPECT_GT(takenAfterEdit, 100u);
}

}  // namespace
}  // namespace game
