// libFuzzer target for the save-stream reader: any input is either refused with an error that
// points inside it, or read into a graph whose every index stays inside its tables.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/nrbf/Reader.h"

namespace {

// Traps rather than using assert, so the check also works with NDEBUG defined and the fuzzer
// records the input as a crash.
void check(bool ok) {
    if (!ok) __builtin_trap();
}

// For graphs that readGraph accepted. Calls whose result is dropped only have to finish without a
// fault.
void walk(const hv::nrbf::Graph& g) {
    const auto& objects = g.objects();
    check(g.rootIndex() < objects.size());
    for (const hv::nrbf::GraphObject& o : objects) {
        if (o.kind == hv::nrbf::ObjectKind::Class) {
            check(o.classIndex < g.classes().size());
            const auto& c = g.classOf(o);
            check(o.slotCount == c.memberCount);
            auto names = g.memberNames(c);
            for (uint32_t i = 0; i < c.memberCount; ++i)
                check(g.memberIndex(o, names[i], i) >= 0);
            check(g.member(o, "_items") == nullptr || c.memberCount > 0);
            (void)g.libraryName(c.libraryId);
        }
        if (o.kind == hv::nrbf::ObjectKind::Array) {
            // An array has as many slots as the product of its lengths: 2 and 3 need 6, and a zero
            // length needs none.
            uint64_t total = 1;
            for (const auto& [length, lower] : g.dimensions(o))
                total *= static_cast<uint64_t>(length);
            check(total == o.slotCount);
        }
        for (const hv::nrbf::Slot& s : g.slots(o)) {
            // References must already be resolved when the graph is handed out.
            check(s.kind != hv::nrbf::SlotKind::Reference);
            if (s.isObject()) check(s.object < objects.size() && g.target(s) != nullptr);
            (void)s.asInteger();
            (void)s.asReal();
            (void)g.decimalText(s);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hv::nrbf::ReadLimits limits;
    // 65536 slots and records at most, so a short input claiming huge counts cannot use up memory.
    limits.maxSlots = 1u << 16;
    limits.maxRecords = 1u << 16;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    hv::nrbf::ReadResult r = hv::nrbf::readGraph(bytes, limits);
    if (r) {
        walk(r.graph);
    } else {
        // The offset may equal the size: a stream that is cut short fails at its end.
        check(!r.error.what.empty() && r.error.offset <= size);
    }
    return 0;
}
