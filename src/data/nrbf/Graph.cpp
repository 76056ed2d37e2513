/*
 * Answers lookups in a graph that has been read: a member's slot by name, a library's name by id,
 * the text of a decimal. A miss gives -1, null or an empty view, not an error.
 */
#include "data/nrbf/Graph.h"

namespace hv::nrbf {

int Graph::memberIndex(const GraphObject& o, std::string_view name, uint32_t hint) const {
    if (o.kind != ObjectKind::Class) return -1;
    const ClassInfo& c = classes_[o.classIndex];
    const std::string_view* names = memberNames(c).data();
    // The bound is tested first, so a hint past the last member just leads to the search.
    if (hint < c.memberCount && names[hint] == name) return static_cast<int>(hint);
    for (uint32_t i = 0; i < c.memberCount; ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

const Slot* Graph::member(const GraphObject& o, std::string_view name, uint32_t hint) const {
    int i = memberIndex(o, name, hint);
    return i < 0 ? nullptr : &slots_[o.firstSlot + static_cast<uint32_t>(i)];
}

std::string_view Graph::libraryName(int32_t id) const {
    for (const auto& [libId, name] : libraries_)
        if (libId == id) return name;
    return {};
}

std::string_view Graph::decimalText(const Slot& s) const {
    if (s.kind != SlotKind::Primitive || s.type != PrimitiveType::Decimal) return {};
    // Digits "12.5" at byte 40 are held as 40 in the low half and 4 in the high half.
    return bytes_.substr(static_cast<uint32_t>(s.bits), static_cast<uint32_t>(s.bits >> 32));
}

}  // namespace hv::nrbf
