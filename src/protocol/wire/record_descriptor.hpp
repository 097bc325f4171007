#pragma once
// Member descriptors: one declaration beside each record lists its wire members in
// declaration order (name, field, presence), and the generic readers and writers of the
// protocol walk it. The declarations are plain constants; the templates that walk them live
// in wire_codec.hpp, which only the protocol's own sources include.
//
//     struct SortKey { std::string column; bool descending = false; };
//     NUV_DESCRIBE_RECORD(SortKey,
//         required("column", &Record::column),
//         defaulted("descending", &Record::descending))
//
// A defaulted member keeps, when absent, the value of a default-constructed record (the
// record's member initialisers are its wire defaults), unless its declaration gives a
// default of its own: defaulted("important", &Record::important, false).
//
// Replies write each member by its emission rule: always (an absent optional as null),
// omitted when absent, omitted when empty, only when true, or flattened into the object
// that holds it. Output records declare their members with member(...) and the rules'
// names; a record that is also read wraps its reading declaration:
// omitted_when_absent(defaulted("row_height", &Record::row_height)).
//
// Compile cost: every file that includes a record's header pays for its declaration, and
// most of them never read or write the record. So a descriptor is a variable template
// (RecordInfo<T>::descriptor<>), evaluated only where a codec asks for it, and its members
// are held in a flat aggregate rather than a recursive std::tuple.

#include "domain/result.hpp"
#include "domain/tagged_union.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace nuv::domain {
class JsonValue;
}

namespace nuv::protocol {

struct ReadError;
class JsonWriter;
namespace wire {
class ObjectMembers;
}

enum class Presence : std::uint8_t {
    // Absent from an object fails with "missing field", except for a std::optional field,
    // which is then none; in the array form the element must be there (null for none).
    Required,
    // Absent from an object, or left off the end of the array form, keeps the default.
    Defaulted,
};

// How a reply writes a member. The canonical echo of a record read (the probe's) writes
// every member whatever its rule.
enum class Emit : std::uint8_t {
    Always,             // an absent optional is written as null
    OmittedWhenAbsent,  // a std::optional field: left out, name included, when none
    OmittedWhenEmpty,   // left out when its text, list or map has no entries, its number is
                        // 0, or (a record) every member of it is empty
    OnlyWhenTrue,       // a flag: written as true, never as false
    Flattened,          // a record or tagged union whose members stand in this object
};

// The default of a defaulted member without a value of its own: the record's member
// initialiser.
struct InitialiserDefault {};

template <class Record, class Field, class Default = InitialiserDefault>
struct Member {
    using record_type = Record;
    using field_type = Field;

    std::string_view name;
    Field Record::*field;
    Presence presence;
    // A wire default that differs from the record's initialiser (the record also serves
    // readers of other sources, with defaults of their own).
    Default default_value{};
    Emit emit = Emit::Always;
};

template <class Record, class Field>
constexpr Member<Record, Field> required(std::string_view name, Field Record::*field) {
    return {name, field, Presence::Required};
}

template <class Record, class Field>
constexpr Member<Record, Field> defaulted(std::string_view name, Field Record::*field) {
    return {name, field, Presence::Defaulted};
}

template <class Record, class Field, class Value>
constexpr Member<Record, Field, Field> defaulted(std::string_view name, Field Record::*field, Value value) {
    return {name, field, Presence::Defaulted, Field(value)};
}

// A member of an output record, always written.
template <class Record, class Field>
constexpr Member<Record, Field> member(std::string_view name, Field Record::*field) {
    return {name, field, Presence::Required};
}

template <class M>
constexpr M with_emit(M declared, Emit emit) {
    declared.emit = emit;
    return declared;
}

template <class Record, class Field, class Default>
constexpr auto omitted_when_absent(Member<Record, Field, Default> declared) {
    return with_emit(declared, Emit::OmittedWhenAbsent);
}
template <class Record, class Field>
constexpr auto omitted_when_absent(std::string_view name, Field Record::*field) {
    return with_emit(member(name, field), Emit::OmittedWhenAbsent);
}

template <class Record, class Field>
constexpr auto omitted_when_empty(std::string_view name, Field Record::*field) {
    return with_emit(member(name, field), Emit::OmittedWhenEmpty);
}

template <class Record>
constexpr auto only_when_true(std::string_view name, bool Record::*field) {
    return with_emit(member(name, field), Emit::OnlyWhenTrue);
}

template <class Record, class Field>
constexpr auto flattened(Field Record::*field) {
    return with_emit(member(std::string_view{}, field), Emit::Flattened);
}

// The members of a descriptor: one base per member, all at one level, so that neither
// declaring nor walking them instantiates a chain of nested templates.
template <std::size_t I, class M>
struct MemberLeaf {
    M member;
};

template <class Indexes, class... Members>
struct MemberList;

template <std::size_t... I, class... Members>
struct MemberList<std::index_sequence<I...>, Members...> : MemberLeaf<I, Members>... {
    static constexpr std::size_t size = sizeof...(Members);
};

// The member at index I of a member list.
template <std::size_t I, class M>
constexpr const M& member_at(const MemberLeaf<I, M>& leaf) {
    return leaf.member;
}

template <class... Members>
struct RecordDescriptor {
    std::string_view name;  // as error texts name it: "struct SortKey"
    MemberList<std::index_sequence_for<Members...>, Members...> members;
};

template <class... Members>
constexpr RecordDescriptor<Members...> describe_record(std::string_view name, Members... members) {
    return {name, {{members}...}};
}

// The last component of a qualified name: "outcome::Ids" names its record "Ids".
constexpr std::string_view unqualified_name(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Whether `wire_name` is `name` in lower case with "_" before each inner capital: the rule
// that ties the wire names of commands and outcomes to their names in the program.
constexpr bool is_wire_name_of(std::string_view name, std::string_view wire_name) {
    std::size_t w = 0;
    for (std::size_t n = 0; n < name.size(); ++n) {
        const char c = name[n];
        const bool capital = c >= 'A' && c <= 'Z';
        if (capital && n > 0) {
            if (w == wire_name.size() || wire_name[w] != '_') return false;
            ++w;
        }
        const char lower = capital ? static_cast<char>(c - 'A' + 'a') : c;
        if (w == wire_name.size() || wire_name[w] != lower) return false;
        ++w;
    }
    return w == wire_name.size();
}

// Whether no name of a list is given twice.
template <class Names>
constexpr bool names_are_unique(const Names& names) {
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (names[i] == names[j]) return false;
    return true;
}

// Specialised beside each record, by NUV_DESCRIBE_RECORD or NUV_DESCRIBE_FORM, with a
// variable template `descriptor`.
template <class T>
struct RecordInfo;

// A record or tagged union whose codec is compiled once, in the protocol source that
// defines it (NUV_DEFINE_OUTLINED_CODEC), and only called from every other file that reads
// or writes it: declared by NUV_OUTLINE_CODEC(Type) after its descriptor. The records that
// commands, replies and the probe share are outlined, so that their readers and writers
// are not generated again in each of those files.
template <class T>
struct OutlinedCodec {};

#define NUV_OUTLINE_CODEC(Type)                                                                          \
    template <>                                                                                          \
    struct OutlinedCodec<Type> {                                                                         \
        static constexpr bool outlined = true;                                                           \
        static Result<void, ReadError> read(const ::nuv::domain::JsonValue& value, Type& out);           \
        static void write(JsonWriter& writer, const Type& value);                                        \
        static void gather(const JsonWriter& writer, const Type& value, wire::ObjectMembers& out);       \
    };

// The descriptor of a record (instantiates its declaration).
template <class T>
inline constexpr const auto& descriptor_of = RecordInfo<T>::template descriptor<>;

// The descriptor of a record in one declaration, named after its type's last component;
// the members name their fields through `Record`:
//
//     NUV_DESCRIBE_RECORD(grid::ViewColumn, required("name", &Record::name), ...)
#define NUV_DESCRIBE_RECORD(Type, ...)                                                         \
    template <>                                                                                \
    struct RecordInfo<Type> {                                                                  \
        using Record = Type;                                                                   \
        template <class = void>                                                                \
        static constexpr auto descriptor =                                                     \
            describe_record(unqualified_name(#Type) __VA_OPT__(, ) __VA_ARGS__);               \
    };

// The descriptor of a form of a tagged union (or of a command) in one declaration, named
// after its type; the members name their fields through `Form`:
//
//     NUV_DESCRIBE_FORM(PlaylistEdit, Move, required("keys", &Form::keys), required("at", &Form::at))
//
// A form without members (a unit form such as "refresh") needs no descriptor.
#define NUV_DESCRIBE_FORM(Owner, Variant, ...)                                                      \
    template <>                                                                                     \
    struct RecordInfo<Owner::Variant> {                                                             \
        using Form = Owner::Variant;                                                                \
        template <class = void>                                                                     \
        static constexpr auto descriptor = describe_record(#Variant __VA_OPT__(, ) __VA_ARGS__);    \
    };

// Choices: enumerations without data, read from their wire name and written as it. One
// X-macro list per choice gives both the enumerators and the wire names:
//
//     #define NUV_RETRY_MODES(X) X(Ask, "ask") X(Automatic, "automatic") X(Disabled, "disabled")
//     NUV_DEFINE_CHOICE(RetryMode, NUV_RETRY_MODES)
//
// It must be used in namespace nuv::protocol.
template <class E>
struct ChoiceInfo;

#define NUV_CHOICE_ENUMERATOR(variant, wire_name) variant,
#define NUV_CHOICE_WIRE_NAME(variant, wire_name) std::string_view{wire_name},
#define NUV_DEFINE_CHOICE(Enum, LIST)                                  \
    enum class Enum : std::uint8_t { LIST(NUV_CHOICE_ENUMERATOR) };   \
    template <>                                                        \
    struct ChoiceInfo<Enum> {                                          \
        static constexpr std::array names{LIST(NUV_CHOICE_WIRE_NAME)}; \
    };

// The wire names of an enumeration declared in a lower component, each written beside its
// enumerator; the pairs list the enumerators in the order of their values from 0, which is
// checked when the names are built (a pair out of place does not compile):
//
//     NUV_CHOICE_WORDS(domain::LengthFormat, {domain::LengthFormat::Millisecond, "millisecond"}, ...)
template <class E>
struct ChoiceWord {
    E value;
    std::string_view name;
};

template <class E, std::size_t N>
consteval std::array<std::string_view, N> choice_words(const ChoiceWord<E> (&pairs)[N]) {
    std::array<std::string_view, N> names{};
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(pairs[i].value) != i) throw "choice words out of the enumerators' order";
        names[i] = pairs[i].name;
    }
    return names;
}

#define NUV_CHOICE_WORDS(Enum, ...)                                             \
    template <>                                                                 \
    struct ChoiceInfo<Enum> {                                                   \
        static constexpr std::array names = choice_words<Enum>({__VA_ARGS__}); \
    };

// Tagged unions: a record whose tag member names one of its forms. Specialised with
// `name` (as error texts name it), `tag` (the tag member), `index_tags` (whether a variant
// may also be named by its declaration index), `wire_names` (one per alternative of the
// std::variant, in its order) and `form(T&)` giving that variant. Each alternative is a
// record with its own RecordInfo, whose name is the variant's name ("Equals").
template <class T>
struct UnionInfo;

// The std::variant of the types listed after an opening void, for X-macro lists whose rows
// each begin with a comma: VariantOf<void, A, B> is std::variant<A, B>.
template <class Void, class... Listed>
struct VariantOfList {
    static_assert(std::is_void_v<Void>);
    using type = std::variant<Listed...>;
};
template <class... Listed>
using VariantOf = typename VariantOfList<Listed...>::type;

// The same for the large sets, held in a TaggedUnion (domain/tagged_union.hpp says why).
template <class Void, class... Listed>
struct TaggedUnionOfList {
    static_assert(std::is_void_v<Void>);
    using type = TaggedUnion<Listed...>;
};
template <class... Listed>
using TaggedUnionOf = typename TaggedUnionOfList<Listed...>::type;

// A tagged union from one X-macro list of its forms, X(Variant, "wire_name"), declared in
// the union's struct before its member `form`:
//
//     #define NUV_SPOT_TYPES(X) X(Time, "time") X(Generic, "generic") X(Label, "label")
//     struct Spot { struct Time {...}; struct Generic {}; struct Label {...};
//                   NUV_UNION_FORMS(NUV_SPOT_TYPES) form; };
//     NUV_DEFINE_UNION(Spot, "type", NUV_SPOT_TYPES)   // in namespace nuv::protocol
//
// Every such union also takes a form's declaration index in place of its name. The forms
// are nested aggregates without member initialisers (a nested class's initialisers cannot
// be used before its enclosing class is complete, and the variant needs its first form
// default-constructible): a form read from the wire starts value-initialised, so the wire
// default of a defaulted member is zero, false, empty or none unless its declaration
// gives another.
#define NUV_UNION_ALTERNATIVE(variant, wire_name) , variant
#define NUV_UNION_FORMS(LIST) ::nuv::protocol::VariantOf<void LIST(NUV_UNION_ALTERNATIVE)>
#define NUV_DEFINE_UNION(Union, tag_name, LIST)                                    \
    template <>                                                                    \
    struct UnionInfo<Union> {                                                      \
        static constexpr std::string_view name = #Union;                           \
        static constexpr std::string_view tag = tag_name;                          \
        static constexpr bool index_tags = true;                                   \
        static constexpr std::array wire_names{LIST(NUV_CHOICE_WIRE_NAME)};        \
        static auto& form(Union& value) { return value.form; }                     \
        static const auto& form(const Union& value) { return value.form; }         \
    };

}  // namespace nuv::protocol
