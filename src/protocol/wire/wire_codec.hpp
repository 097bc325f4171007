#pragma once
// The generic readers and writers of the protocol's wire values, driven by the member
// descriptors of record_descriptor.hpp. Included only by the protocol's own sources:
// everything outside calls the named readers of the record headers.
//
// Codec<T> reads a T from a buffered JsonValue (into a default-constructed T) and writes
// it as compact JSON text. The kinds: texts, flags, integers of several widths, dates,
// cell values, counts, optionals (null is none), lists, pairs and fixed arrays, records
// (object or array form), choices and tagged unions, JSON values and name maps; date-times
// and 32-bit floats are written only. The walk of records and
// unions is done once, in record_reader.cpp, over tables of type-erased member slots that
// the templates build.
//
// Writing follows the writer's OutputForm: the members of an object are gathered first
// (those that each member's emission rule lets through, flattened records and tags
// included) and then written by record_writer.cpp in declaration order or sorted by name.

#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "domain/result.hpp"
#include "domain/tagged_union.hpp"
#include "domain/value.hpp"
#include "protocol/json/date_text.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/cell_value_codec.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/wire/wire_types.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace nuv::protocol::wire {

// ---- The non-template cores (record_reader.cpp) ----

ReadResult<void> read_text(const JsonValue& value, std::string& out);
ReadResult<void> read_flag(const JsonValue& value, bool& out);
// A JSON integer of the signed 64-bit range, or from 0 to `max`; `expecting` names the
// width ("i64", "u32").
ReadResult<std::int64_t> read_signed(const JsonValue& value, std::string_view expecting);
ReadResult<std::uint64_t> read_unsigned(const JsonValue& value, std::uint64_t max, std::string_view expecting);
ReadResult<domain::Date> read_date(const JsonValue& value);
// The index of the choice named by a string, or by the single key of an object whose value
// is null or {}.
ReadResult<std::size_t> read_choice(const JsonValue& value, std::span<const std::string_view> names);
// The elements of a pair or fixed array (anything else fails expecting `expecting`); once
// they have been read, check_fixed_length refuses surplus ones.
ReadResult<const JsonValue::Array*> fixed_elements(const JsonValue& value, std::string_view expecting);
ReadResult<void> check_fixed_length(const JsonValue::Array& items, std::size_t count);

// One member of a record, its reader erased to a function of the member's JSON value and
// the record it belongs to.
struct MemberSlot {
    std::string_view name;
    Presence presence;
    bool nullable;  // a std::optional field: absent from an object means none
    ReadResult<void> (*read)(const JsonValue& value, void* record);
    // Sets a defaulted member that was not given, when its default is not the record's
    // initialiser; null otherwise.
    void (*set_default)(void* record);
};

// Members are told apart by a bit set of this size.
inline constexpr std::size_t kMaxRecordMembers = 64;

struct RecordShape {
    std::string_view owner;  // the union whose variant this is; empty for a record
    std::string_view name;
    std::span<const MemberSlot> members;
};

// A record from an object (members by name) or an array (members by position).
ReadResult<void> read_record(const RecordShape& shape, const JsonValue& value, void* record);
// The object form from a list of members; names the record does not have are skipped, so
// that records whose members stand among a command's own can be read from the command's
// members.
ReadResult<void> read_record_members(const RecordShape& shape, std::span<const JsonMember> members,
                                            void* record);
ReadResult<void> read_record_elements(const RecordShape& shape, std::span<const JsonValue> elements,
                                             void* record);

struct UnionShape {
    std::string_view name;
    std::string_view tag;
    bool index_tags;
    std::span<const std::string_view> wire_names;
};

// A tagged value with its tag resolved: the variant's members are those of the object (the
// tag among them, skipped as a name no variant has) or the elements after the tag.
struct TaggedValue {
    std::size_t index = 0;
    const JsonValue::Object* members = nullptr;
    std::span<const JsonValue> elements;
};

ReadResult<TaggedValue> split_tagged(const UnionShape& shape, const JsonValue& value);
// The form a tag value names: a wire name, or a declaration index where the union allows.
ReadResult<std::size_t> resolve_tag(const UnionShape& shape, const JsonValue& tag);

// One member of an object being written: its name and how to write its value.
struct MemberOut {
    std::string_view name;
    const void* value;
    void (*write)(JsonWriter& writer, const void* value);
};

// The members of one object, gathered before any is written, so that members that come
// from several parts (a tag, a record flattened beside it) can be written in the order of
// the writer's form. Gathering only takes the addresses of the values.
class ObjectMembers {
public:
    void add(std::string_view name, const void* value, void (*write)(JsonWriter&, const void*)) {
        assert(count_ < members_.size());
        members_[count_++] = MemberOut{name, value, write};
    }
    // {members}: in the order they were gathered, or sorted by name in the tree form.
    void write_object(JsonWriter& writer);

private:
    std::array<MemberOut, kMaxRecordMembers> members_;
    std::size_t count_ = 0;
};

// ---- Codecs ----

template <class T>
struct Codec;

template <class T>
concept Outlined = requires { OutlinedCodec<T>::outlined; };
template <class T>
concept DescribedRecord = requires { RecordInfo<T>::template descriptor<>; };
template <class T>
concept DescribedChoice = requires { ChoiceInfo<T>::names; };
template <class T>
concept DescribedUnion = requires { UnionInfo<T>::wire_names; };

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <>
struct Codec<std::string> {
    static ReadResult<void> read(const JsonValue& value, std::string& out) { return read_text(value, out); }
    static void write(JsonWriter& writer, const std::string& value) { writer.string(value); }
};

// Names written by the writers themselves (tags).
template <>
struct Codec<std::string_view> {
    static void write(JsonWriter& writer, std::string_view value) { writer.string(value); }
};

template <>
struct Codec<bool> {
    static ReadResult<void> read(const JsonValue& value, bool& out) { return read_flag(value, out); }
    static void write(JsonWriter& writer, bool value) { writer.boolean(value); }
};

template <>
struct Codec<std::int64_t> {
    static ReadResult<void> read(const JsonValue& value, std::int64_t& out) {
        out = NUV_TRY(read_signed(value, "i64"));
        return {};
    }
    static void write(JsonWriter& writer, std::int64_t value) { writer.integer(value); }
};

template <class Unsigned, const char* Expecting>
struct UnsignedCodec {
    static ReadResult<void> read(const JsonValue& value, Unsigned& out) {
        out = static_cast<Unsigned>(NUV_TRY(read_unsigned(value, std::numeric_limits<Unsigned>::max(), Expecting)));
        return {};
    }
    static void write(JsonWriter& writer, Unsigned value) { writer.unsigned_integer(value); }
};

inline constexpr char kU64[] = "u64";
inline constexpr char kU32[] = "u32";
inline constexpr char kU16[] = "u16";
template <>
struct Codec<std::uint64_t> : UnsignedCodec<std::uint64_t, kU64> {};
template <>
struct Codec<std::uint32_t> : UnsignedCodec<std::uint32_t, kU32> {};
template <>
struct Codec<std::uint16_t> : UnsignedCodec<std::uint16_t, kU16> {};

template <>
struct Codec<Count> {
    static ReadResult<void> read(const JsonValue& value, Count& out) {
        out.value = NUV_TRY(read_unsigned(value, std::numeric_limits<std::uint64_t>::max(), "usize"));
        return {};
    }
    static void write(JsonWriter& writer, Count value) { writer.unsigned_integer(value.value); }
};

template <>
struct Codec<domain::Date> {
    static ReadResult<void> read(const JsonValue& value, domain::Date& out) {
        out = NUV_TRY(read_date(value));
        return {};
    }
    static void write(JsonWriter& writer, const domain::Date& value) {
        IsoTextBuffer buffer;
        writer.string(iso_date_text(value, buffer));
    }
};

template <>
struct Codec<domain::Value> {
    static ReadResult<void> read(const JsonValue& value, domain::Value& out) {
        out = NUV_TRY(read_cell_value(value));
        return {};
    }
    static void write(JsonWriter& writer, const domain::Value& value) { write_cell_value(writer, value); }
};

// Written only: "YYYY-MM-DDTHH:MM:SS" with a fraction only when there is one.
template <>
struct Codec<domain::DateTime> {
    static void write(JsonWriter& writer, const domain::DateTime& value) {
        IsoTextBuffer buffer;
        writer.string(iso_date_time_text(value, buffer));
    }
};

// Written only, by the number form of the writer (see JsonWriter::real(float)).
template <>
struct Codec<float> {
    static void write(JsonWriter& writer, float value) { writer.real(value); }
};

// Any JSON value, kept whole.
template <>
struct Codec<JsonValue> {
    static ReadResult<void> read(const JsonValue& value, JsonValue& out) {
        out = value;
        return {};
    }
    static void write(JsonWriter& writer, const JsonValue& value) { write_json_value(writer, value); }
};

template <class T>
struct Codec<std::optional<T>> {
    static ReadResult<void> read(const JsonValue& value, std::optional<T>& out) {
        if (value.is_null()) {
            out.reset();
            return {};
        }
        T inner{};
        NUV_TRY(Codec<T>::read(value, inner));
        out = std::move(inner);
        return {};
    }
    static void write(JsonWriter& writer, const std::optional<T>& value) {
        if (value) Codec<T>::write(writer, *value);
        else writer.null();
    }
};

// A nested value held through a pointer (a condition inside a condition).
template <class T>
struct Codec<std::unique_ptr<T>> {
    static ReadResult<void> read(const JsonValue& value, std::unique_ptr<T>& out) {
        auto inner = std::make_unique<T>();
        NUV_TRY(Codec<T>::read(value, *inner));
        out = std::move(inner);
        return {};
    }
    static void write(JsonWriter& writer, const std::unique_ptr<T>& value) {
        if (value) Codec<T>::write(writer, *value);
        else writer.null();
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static ReadResult<void> read(const JsonValue& value, std::vector<T>& out) {
        const JsonValue::Array* items = value.if_array();
        if (!items) return fail(invalid_type(value, "a sequence"));
        out.clear();
        out.reserve(items->size());
        for (const JsonValue& item : *items) {
            T element{};
            NUV_TRY(Codec<T>::read(item, element));
            out.push_back(std::move(element));
        }
        return {};
    }
    static void write(JsonWriter& writer, const std::vector<T>& value) {
        writer.begin_array();
        for (const T& element : value) Codec<T>::write(writer, element);
        writer.end_array();
    }
};

template <class First, class Second>
struct Codec<std::pair<First, Second>> {
    static ReadResult<void> read(const JsonValue& value, std::pair<First, Second>& out) {
        const JsonValue::Array* items = NUV_TRY(fixed_elements(value, "a tuple of size 2"));
        if (items->empty()) return fail(invalid_length(0, "a tuple of size 2"));
        NUV_TRY(Codec<First>::read((*items)[0], out.first));
        if (items->size() < 2) return fail(invalid_length(1, "a tuple of size 2"));
        NUV_TRY(Codec<Second>::read((*items)[1], out.second));
        return check_fixed_length(*items, 2);
    }
    static void write(JsonWriter& writer, const std::pair<First, Second>& value) {
        writer.begin_array();
        Codec<First>::write(writer, value.first);
        Codec<Second>::write(writer, value.second);
        writer.end_array();
    }
};

// Only arrays of four are read so far: "an array of length 4".
template <class T>
struct Codec<std::array<T, 4>> {
    static ReadResult<void> read(const JsonValue& value, std::array<T, 4>& out) {
        constexpr std::string_view expecting = "an array of length 4";
        const JsonValue::Array* items = NUV_TRY(fixed_elements(value, expecting));
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (i == items->size()) return fail(invalid_length(i, expecting));
            NUV_TRY(Codec<T>::read((*items)[i], out[i]));
        }
        return check_fixed_length(*items, out.size());
    }
    static void write(JsonWriter& writer, const std::array<T, 4>& value) {
        writer.begin_array();
        for (const T& element : value) Codec<T>::write(writer, element);
        writer.end_array();
    }
};

// A name map: an object from names to values, written in ascending byte order of the names
// in every form (of the names as written, should invalid UTF-8 be replaced); a name given
// twice when read keeps its later value.
template <class T>
struct Codec<std::map<std::string, T>> {
    static ReadResult<void> read(const JsonValue& value, std::map<std::string, T>& out) {
        const JsonValue::Object* members = value.if_object();
        if (!members) return fail(invalid_type(value, "a map"));
        out.clear();
        for (const JsonMember& member : *members) {
            T element{};
            NUV_TRY(Codec<T>::read(member.value, element));
            out.insert_or_assign(member.name, std::move(element));
        }
        return {};
    }
    static void write(JsonWriter& writer, const std::map<std::string, T>& value) {
        std::vector<std::string_view> names;
        std::vector<const T*> elements;
        names.reserve(value.size());
        elements.reserve(value.size());
        for (const auto& [name, element] : value) {
            names.push_back(name);
            elements.push_back(&element);
        }
        writer.begin_object();
        for (const std::size_t i : map_order(names)) {
            writer.key(names[i]);
            Codec<T>::write(writer, *elements[i]);
        }
        writer.end_object();
    }
};

// ---- Records ----

template <class T, std::size_t I>
ReadResult<void> read_member(const JsonValue& value, void* record) {
    constexpr auto& member = member_at<I>(descriptor_of<T>.members);
    using Field = typename std::remove_cvref_t<decltype(member)>::field_type;
    return Codec<Field>::read(value, static_cast<T*>(record)->*member.field);
}

template <class T, std::size_t I>
void set_member_default(void* record) {
    constexpr auto& member = member_at<I>(descriptor_of<T>.members);
    static_cast<T*>(record)->*member.field = member.default_value;
}

template <class T, std::size_t I>
constexpr void (*default_setter())(void*) {
    using Member = std::remove_cvref_t<decltype(member_at<I>(descriptor_of<T>.members))>;
    if constexpr (std::is_same_v<decltype(Member::default_value), InitialiserDefault>) return nullptr;
    else return &set_member_default<T, I>;
}

template <class T, std::size_t... I>
constexpr auto make_member_slots(std::index_sequence<I...>) {
    constexpr auto& members = descriptor_of<T>.members;
    static_assert(sizeof...(I) <= kMaxRecordMembers);
    return std::array<MemberSlot, sizeof...(I)>{MemberSlot{
        member_at<I>(members).name, member_at<I>(members).presence,
        is_optional<typename std::remove_cvref_t<decltype(member_at<I>(members))>::field_type>,
        &read_member<T, I>, default_setter<T, I>()}...};
}

template <class T>
inline constexpr std::size_t member_count = std::remove_cvref_t<decltype(descriptor_of<T>.members)>::size;

template <class T>
inline constexpr auto member_slots = make_member_slots<T>(std::make_index_sequence<member_count<T>>{});

template <class T>
void write_value(JsonWriter& writer, const void* value) {
    Codec<T>::write(writer, *static_cast<const T*>(value));
}

template <class T>
bool is_empty_value(const T& value);

template <class T, std::size_t... I>
bool every_member_empty(const T& record, std::index_sequence<I...>) {
    return (is_empty_value(record.*member_at<I>(descriptor_of<T>.members).field) && ...);
}

// What "omitted when empty" tests: no entries, the number 0, false, none, or a record
// whose members are all empty.
template <class T>
bool is_empty_value(const T& value) {
    if constexpr (std::is_arithmetic_v<T>) return value == T{};
    else if constexpr (is_optional<T>) return !value.has_value();
    else if constexpr (DescribedRecord<T>) {
        return every_member_empty(value, std::make_index_sequence<member_count<T>>{});
    } else return value.empty();
}

template <class T, std::size_t I>
void gather_member(const JsonWriter& writer, const T& record, ObjectMembers& out) {
    constexpr auto& member = member_at<I>(descriptor_of<T>.members);
    using Field = typename std::remove_cvref_t<decltype(member)>::field_type;
    const Field& field = record.*member.field;
    if constexpr (member.emit == Emit::Flattened) {
        Codec<Field>::gather(writer, field, out);
        return;
    } else {
        if constexpr (member.emit == Emit::OmittedWhenAbsent) {
            static_assert(is_optional<Field>, "only an optional member can be absent");
            if (!writer.canonical() && !field.has_value()) return;
        } else if constexpr (member.emit == Emit::OmittedWhenEmpty) {
            if (!writer.canonical() && is_empty_value(field)) return;
        } else if constexpr (member.emit == Emit::OnlyWhenTrue) {
            static_assert(std::is_same_v<Field, bool>, "only a flag is written only when true");
            if (!writer.canonical() && !field) return;
        }
        out.add(member.name, &field, &write_value<Field>);
    }
}

template <class T, std::size_t... I>
void gather_members(const JsonWriter& writer, const T& record, ObjectMembers& out, std::index_sequence<I...>) {
    (gather_member<T, I>(writer, record, out), ...);
}

// Adds the members of a record, or of a form of a union, that the writer's form lets
// through; a unit form has none and needs no descriptor. A tagged union among them (the
// record of an outcome kind may be one) adds its own tag and its form's members.
template <class T>
void gather_members(const JsonWriter& writer, const T& record, ObjectMembers& out) {
    if constexpr (DescribedRecord<T>) {
        gather_members(writer, record, out, std::make_index_sequence<member_count<T>>{});
    } else if constexpr (DescribedUnion<T>) {
        Codec<T>::gather(writer, record, out);
    } else {
        static_assert(std::is_empty_v<T>, "a record with members needs a RecordInfo");
        (void)writer;
        (void)record;
        (void)out;
    }
}

template <class T>
constexpr RecordShape record_shape() {
    return RecordShape{{}, descriptor_of<T>.name, member_slots<T>};
}

// The shape of one form of a tagged union whose name is `owner`; a unit form has no
// members and needs no descriptor.
template <class T>
constexpr RecordShape form_shape(std::string_view owner) {
    if constexpr (DescribedRecord<T>) {
        return RecordShape{owner, descriptor_of<T>.name, member_slots<T>};
    } else {
        static_assert(std::is_empty_v<T>, "a form with members needs a RecordInfo");
        return RecordShape{owner, {}, {}};
    }
}

// One form of a tagged union from the members or elements that stand beside its tag.
template <class T>
ReadResult<void> read_form(std::string_view owner, const TaggedValue& tagged, T& out) {
    const RecordShape shape = form_shape<T>(owner);
    if (tagged.members) return read_record_members(shape, *tagged.members, &out);
    return read_record_elements(shape, tagged.elements, &out);
}

// The object form of a record from members that stand among others (a command's own).
template <class T>
ReadResult<void> read_members_into(std::span<const JsonMember> members, T& out) {
    return read_record_members(record_shape<T>(), members, &out);
}

// The codec of a described record, walking its descriptor.
template <DescribedRecord T>
struct RecordCodec {
    static ReadResult<void> read(const JsonValue& value, T& out) {
        return read_record(record_shape<T>(), value, &out);
    }
    static void write(JsonWriter& writer, const T& record) {
        ObjectMembers members;
        gather_members(writer, record, members);
        members.write_object(writer);
    }
    static void gather(const JsonWriter& writer, const T& record, ObjectMembers& out) {
        gather_members(writer, record, out);
    }
};

template <DescribedRecord T>
    requires(!Outlined<T>)
struct Codec<T> : RecordCodec<T> {};

// A record or union compiled elsewhere: its functions are only called here.
template <Outlined T>
struct Codec<T> : OutlinedCodec<T> {};

// ---- Choices ----

template <DescribedChoice E>
struct Codec<E> {
    static ReadResult<void> read(const JsonValue& value, E& out) {
        out = static_cast<E>(NUV_TRY(read_choice(value, ChoiceInfo<E>::names)));
        return {};
    }
    static void write(JsonWriter& writer, E value) { writer.string(ChoiceInfo<E>::names[static_cast<std::size_t>(value)]); }
};

// A map keyed by a choice, written as an object from the wire names, in ascending byte
// order of the names in every form.
template <DescribedChoice E, class T>
struct Codec<std::map<E, T>> {
    static void write(JsonWriter& writer, const std::map<E, T>& value) {
        std::array<const std::pair<const E, T>*, ChoiceInfo<E>::names.size()> entries{};
        std::size_t count = 0;
        for (const auto& entry : value) entries[count++] = &entry;
        const auto name_of = [](const std::pair<const E, T>* entry) {
            return ChoiceInfo<E>::names[static_cast<std::size_t>(entry->first)];
        };
        std::sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count),
                  [&](const auto* a, const auto* b) { return name_of(a) < name_of(b); });
        writer.begin_object();
        for (std::size_t i = 0; i < count; ++i) {
            writer.key(name_of(entries[i]));
            Codec<T>::write(writer, entries[i]->second);
        }
        writer.end_object();
    }
};

// ---- Tagged unions ----

// The forms of a tagged union are held in a std::variant, or in a TaggedUnion for the large
// sets; these give the two the same face.
template <class Forms>
struct FormsOf;
template <class... Forms>
struct FormsOf<std::variant<Forms...>> {
    static constexpr std::size_t count = sizeof...(Forms);
    template <std::size_t I>
    using At = std::variant_alternative_t<I, std::variant<Forms...>>;
    template <class Visit>
    static decltype(auto) visit(Visit&& visit, const std::variant<Forms...>& forms) {
        return std::visit(std::forward<Visit>(visit), forms);
    }
};
template <class... Forms>
struct FormsOf<TaggedUnion<Forms...>> {
    static constexpr std::size_t count = sizeof...(Forms);
    template <std::size_t I>
    using At = typename TaggedUnion<Forms...>::template Alternative<I>;
    template <class Visit>
    static decltype(auto) visit(Visit&& visit, const TaggedUnion<Forms...>& forms) {
        return forms.visit(std::forward<Visit>(visit));
    }
};

// The codec of a tagged union, reading and writing its forms by their descriptors.
template <DescribedUnion T>
struct UnionCodec {
    using Info = UnionInfo<T>;
    using Variant = std::remove_cvref_t<decltype(Info::form(std::declval<T&>()))>;
    static constexpr std::size_t kForms = FormsOf<Variant>::count;
    static_assert(Info::wire_names.size() == kForms, "one wire name per variant");

    static ReadResult<void> read(const JsonValue& value, T& out) {
        const UnionShape shape{Info::name, Info::tag, Info::index_tags, Info::wire_names};
        const TaggedValue tagged = NUV_TRY(split_tagged(shape, value));
        return read_named_form(tagged, out, std::make_index_sequence<kForms>{});
    }

    static void write(JsonWriter& writer, const T& value) {
        ObjectMembers members;
        gather(writer, value, members);
        members.write_object(writer);
    }

    // The tag, then the members of the variant, in one object.
    static void gather(const JsonWriter& writer, const T& value, ObjectMembers& out) {
        const Variant& form = Info::form(value);
        out.add(Info::tag, &Info::wire_names[form.index()], &write_value<std::string_view>);
        FormsOf<Variant>::visit([&](const auto& alternative) { gather_members(writer, alternative, out); }, form);
    }

private:
    template <std::size_t... I>
    static ReadResult<void> read_named_form(const TaggedValue& tagged, T& out, std::index_sequence<I...>) {
        ReadResult<void> result;
        (void)((tagged.index == I ? (result = read_alternative<I>(tagged, out), true) : false) || ...);
        return result;
    }

    template <std::size_t I>
    static ReadResult<void> read_alternative(const TaggedValue& tagged, T& out) {
        using Alternative = typename FormsOf<Variant>::template At<I>;
        Alternative alternative{};
        NUV_TRY(wire::read_form(Info::name, tagged, alternative));
        Info::form(out).template emplace<I>(std::move(alternative));
        return {};
    }
};

template <DescribedUnion T>
    requires(!Outlined<T>)
struct Codec<T> : UnionCodec<T> {};

// The generic codec of an outlined type, which its defining source compiles.
template <class T>
struct GenericCodecOf;
template <DescribedUnion T>
struct GenericCodecOf<T> {
    using type = UnionCodec<T>;
};
template <DescribedRecord T>
struct GenericCodecOf<T> {
    using type = RecordCodec<T>;
};
template <class T>
using GenericCodec = typename GenericCodecOf<T>::type;

// Compiles the codec of a type declared with NUV_OUTLINE_CODEC; in namespace nuv::protocol.
#define NUV_DEFINE_OUTLINED_CODEC(Type)                                                                 \
    ReadResult<void> OutlinedCodec<Type>::read(const JsonValue& value, Type& out) {              \
        return wire::GenericCodec<Type>::read(value, out);                                              \
    }                                                                                                   \
    void OutlinedCodec<Type>::write(JsonWriter& writer, const Type& value) {                            \
        wire::GenericCodec<Type>::write(writer, value);                                                 \
    }                                                                                                   \
    void OutlinedCodec<Type>::gather(const JsonWriter& writer, const Type& value, wire::ObjectMembers& out) { \
        wire::GenericCodec<Type>::gather(writer, value, out);                                           \
    }

// ---- Entry points ----

template <class T>
ReadResult<T> read_as(const JsonValue& value) {
    T out{};
    NUV_TRY(Codec<T>::read(value, out));
    return out;
}

template <class T>
void write_as(JsonWriter& writer, const T& value) {
    Codec<T>::write(writer, value);
}

}  // namespace nuv::protocol::wire
