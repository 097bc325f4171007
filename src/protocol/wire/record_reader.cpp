// The walks shared by every reader of wire values: records in their object and array
// forms, tagged unions, choices and the scalar kinds.

#include "protocol/wire/wire_codec.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bitset>
#include <cassert>

namespace nuv::protocol::wire {

namespace {

// Checks the kind and range of buffered JSON values and yields either the C++ value or an error
// saying what was expected. The templates of wire_codec.hpp call in with tables of names and
// member slots, and each slot calls back into a typed codec through an untyped pointer to the
// record. A tagged union takes two steps: split_tagged turns the tag into an index, then the
// caller picks that form and reads the rest with read_record_members or read_record_elements.
// Nothing is kept between calls, but a failed record read can leave earlier members already filled
// in.
std::string record_expecting(const RecordShape& shape) {
    if (shape.owner.empty()) return fmt::format("struct {}", shape.name);
    return fmt::format("struct variant {}::{}", shape.owner, shape.name);
}

// Gives, for example, "struct variant A::B with 1 element" or "struct C with 3 elements".
std::string length_expecting(const RecordShape& shape) {
    const std::size_t count = shape.members.size();
    return fmt::format("{} with {} element{}", record_expecting(shape), count, count == 1 ? "" : "s");
}

// The position found is the result itself: the templates cast it to an enum value or use it as a
// variant index, so the order of the names must match the declaration order.
std::optional<std::size_t> find_name(std::span<const std::string_view> names, std::string_view name) {
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return std::nullopt;
    return static_cast<std::size_t>(found - names.begin());
}

// The index serves both as the slot to read and as the member's bit in the set of those seen.
std::optional<std::size_t> find_member(const RecordShape& shape, std::string_view name) {
    for (std::size_t i = 0; i < shape.members.size(); ++i)
        if (shape.members[i].name == name) return i;
    return std::nullopt;
}

}  // namespace

ReadResult<void> read_text(const JsonValue& value, std::string& out) {
    const std::string* text = value.if_string();
    if (!text) return fail(invalid_type(value, "a string"));
    out = *text;
    return {};
}

ReadResult<void> read_flag(const JsonValue& value, bool& out) {
    const bool* flag = value.if_bool();
    if (!flag) return fail(invalid_type(value, "a boolean"));
    out = *flag;
    return {};
}

ReadResult<std::int64_t> read_signed(const JsonValue& value, std::string_view expecting) {
    if (const std::int64_t* negative = value.if_negative()) return *negative;
    if (const std::uint64_t* u = value.if_unsigned()) {
        // Compared as unsigned before the cast: 9223372036854775807 passes, while
        // 9223372036854775808 fails instead of wrapping to a negative number.
        if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return fail(invalid_value(value, expecting));
        return static_cast<std::int64_t>(*u);
    }
    return fail(invalid_type(value, expecting));
}

ReadResult<std::uint64_t> read_unsigned(const JsonValue& value, std::uint64_t max, std::string_view expecting) {
    if (const std::uint64_t* u = value.if_unsigned()) {
        // This bound is what lets UnsignedCodec narrow the result without loss: for a u16, 65535
        // passes and 65536 fails.
        if (*u > max) return fail(invalid_value(value, expecting));
        return *u;
    }
    // A negative integer is the right kind but out of range, so it is reported as a bad value and
    // not as a bad type.
    if (value.if_negative()) return fail(invalid_value(value, expecting));
    return fail(invalid_type(value, expecting));
}

ReadResult<domain::Date> read_date(const JsonValue& value) {
    const std::string* text = value.if_string();
    if (!text) return fail(invalid_type(value, "a formatted date string"));
    auto date = parse_iso_date(*text);
    if (!date) return fail(ReadError{std::move(date.error()), {}});
    return *date;
}

ReadResult<std::size_t> read_choice(const JsonValue& value, std::span<const std::string_view> names) {
    const auto lookup = [&](const std::string& name) -> ReadResult<std::size_t> {
        if (auto index = find_name(names, name)) return *index;
        return fail(unknown_variant(name, one_of(names)));
    };
    if (const std::string* name = value.if_string()) return lookup(*name);
    if (const JsonValue::Object* members = value.if_object()) {
        // Refuses an empty object too, so front() below has an element to return.
        if (members->size() != 1) return fail(invalid_value("map", "map with a single key"));
        const JsonMember& only = members->front();
        // The name is resolved before its value is looked at, so an unknown name is the error
        // reported even if the value is wrong as well.
        const std::size_t index = NUV_TRY(lookup(only.name));
        const JsonValue::Object* inner = only.value.if_object();
        if (!only.value.is_null() && !(inner && inner->empty())) return fail(invalid_type(only.value, "unit"));
        return index;
    }
    return fail(invalid_type(value, "string or map"));
}

ReadResult<const JsonValue::Array*> fixed_elements(const JsonValue& value, std::string_view expecting) {
    const JsonValue::Array* items = value.if_array();
    if (!items) return fail(invalid_type(value, expecting));
    return items;
}

// Too few elements are not noticed here: the pair and array codecs find that while reading, and
// call this last, so a bad element is reported ahead of a surplus one.
ReadResult<void> check_fixed_length(const JsonValue::Array& items, std::size_t count) {
    if (items.size() > count) return fail(invalid_length(items.size(), elements_in_sequence(count)));
    return {};
}

ReadResult<void> read_record(const RecordShape& shape, const JsonValue& value, void* record) {
    if (const JsonValue::Object* members = value.if_object()) return read_record_members(shape, *members, record);
    if (const JsonValue::Array* items = value.if_array()) return read_record_elements(shape, *items, record);
    return fail(invalid_type(value, record_expecting(shape)));
}

ReadResult<void> read_record_members(const RecordShape& shape, std::span<const JsonMember> members,
                                            void* record) {
    assert(shape.members.size() <= kMaxRecordMembers);
    std::bitset<kMaxRecordMembers> seen;
    for (const JsonMember& member : members) {
        const auto index = find_member(shape, member.name);
        if (!index) continue;
        // Tested before the read, so a repeated member fails without overwriting the first value.
        // Repeats of names the record lacks pass unnoticed.
        if (seen.test(*index)) return fail(duplicate_field(member.name));
        seen.set(*index);
        NUV_TRY(shape.members[*index].read(member.value, record));
    }
    for (std::size_t i = 0; i < shape.members.size(); ++i) {
        const MemberSlot& slot = shape.members[i];
        if (seen.test(i)) continue;
        // An absent optional is accepted even when marked required, and keeps the value the record
        // was constructed with.
        if (slot.presence == Presence::Required && !slot.nullable) return fail(missing_field(slot.name));
        if (slot.set_default) slot.set_default(record);
    }
    return {};
}

ReadResult<void> read_record_elements(const RecordShape& shape, std::span<const JsonValue> elements,
                                             void* record) {
    // Position alone decides which member an element fills, so reordering the descriptors changes
    // the array form. Unlike in the object form, being nullable does not excuse a missing element:
    // with three members of which only the last is defaulted, two elements suffice and one fails.
    for (std::size_t i = 0; i < shape.members.size(); ++i) {
        const MemberSlot& slot = shape.members[i];
        if (i < elements.size()) NUV_TRY(slot.read(elements[i], record));
        else if (slot.presence != Presence::Defaulted) return fail(invalid_length(i, length_expecting(shape)));
        else if (slot.set_default) slot.set_default(record);
    }
    if (elements.size() > shape.members.size())
        return fail(invalid_length(elements.size(), elements_in_sequence(shape.members.size())));
    return {};
}

ReadResult<std::size_t> resolve_tag(const UnionShape& shape, const JsonValue& tag) {
    if (const std::string* name = tag.if_string()) {
        if (auto index = find_name(shape.wire_names, *name)) return *index;
        return fail(unknown_variant(*name, one_of(shape.wire_names)));
    }
    // Where the union does not allow index tags, a number falls through to the type error below.
    // With three names, index 2 is accepted and 3 refused.
    if (const std::uint64_t* index = tag.if_unsigned(); index && shape.index_tags) {
        if (*index < shape.wire_names.size()) return static_cast<std::size_t>(*index);
        return fail(invalid_value(tag, fmt::format("variant index 0 <= i < {}", shape.wire_names.size())));
    }
    return fail(invalid_type(tag, "variant identifier"));
}

ReadResult<TaggedValue> split_tagged(const UnionShape& shape, const JsonValue& value) {
    if (const JsonValue::Object* members = value.if_object()) {
        std::optional<std::size_t> index;
        // The walk goes on after the tag is found, so the tag may stand anywhere and a second one
        // is still caught.
        for (const JsonMember& member : *members) {
            if (member.name != shape.tag) continue;
            if (index) return fail(duplicate_field(shape.tag));
            index = NUV_TRY(resolve_tag(shape, member.value));
        }
        if (!index) return fail(missing_field(shape.tag));
        // The result points into the given value, which must outlive it. read_form takes a
        // non-null members pointer to mean the object form, hence the nullptr in the array case.
        return TaggedValue{*index, members, {}};
    }
    if (const JsonValue::Array* items = value.if_array()) {
        if (items->empty()) return fail(missing_field(shape.tag));
        const std::size_t index = NUV_TRY(resolve_tag(shape, items->front()));
        // ["a", 1, 2] leaves 1 and 2 for the form, and ["a"] leaves an empty span.
        return TaggedValue{index, nullptr, std::span<const JsonValue>(*items).subspan(1)};
    }
    return fail(invalid_type(value, fmt::format("internally tagged enum {}", shape.name)));
}

}  // namespace nuv::protocol::wire
