// Every command found by its name and read from the smallest messages its descriptor
// allows, so that no command is left without a reader.

#include "protocol/commands/command.hpp"
#include "protocol/commands/command_reader.hpp"
#include "protocol/requests/devmgr_records.hpp"
#include "protocol/requests/event_records.hpp"
#include "protocol/requests/generate_records.hpp"
#include "protocol/requests/grid_records.hpp"
#include "protocol/requests/head_records.hpp"
#include "protocol/requests/import_records.hpp"
#include "protocol/requests/rule_records.hpp"
#include "protocol/wire/wire_codec.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace command_table_test {

using namespace nuv::protocol;

struct Row {
    std::string_view wire_name;
    std::string_view variant;
    std::string_view shape;
};

constexpr Row kRows[] = {
#define NUV_COMMAND(wire_name, Variant, shape) {wire_name, #Variant, #shape},
#include "protocol/commands/commands.def"
};

// Every command is found by its wire name, exactly as written.
TEST(CommandTable, FindsEachCommandByItsExactName) {
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        EXPECT_EQ(command_names[i], row.wire_name);
        EXPECT_EQ(command_name_index(row.wire_name), i);
        EXPECT_EQ(command_name_index(std::string(row.wire_name) + " "), std::nullopt);
        std::string capitalised(row.wire_name);
        capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
        EXPECT_EQ(command_name_index(capitalised), std::nullopt);
    }
    EXPECT_EQ(command_name_index(""), std::nullopt);
}

// ---- The smallest messages each command reads from ----

template <class T>
std::string minimal_json();

using Members = std::vector<std::pair<std::string, std::string>>;

// Calls `visit` with each member of the record's descriptor, in declaration order.
template <class T, class Visit>
void for_each_member(Visit&& visit) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (visit(member_at<I>(descriptor_of<T>.members)), ...);
    }(std::make_index_sequence<wire::member_count<T>>{});
}

// The required members of a record (an optional one may be absent), each with its smallest
// value.
template <class T>
Members minimal_members() {
    Members out;
    if constexpr (wire::DescribedRecord<T>) {
        const auto add = [&](const auto& member) {
            using Field = typename std::remove_cvref_t<decltype(member)>::field_type;
            if (member.presence == Presence::Required && !wire::is_optional<Field>)
                out.emplace_back(member.name, minimal_json<Field>());
        };
        for_each_member<T>(add);
    }
    return out;
}

std::string object_of(Members members) {
    std::string out = "{";
    for (const auto& [name, value] : members) out += fmt::format("{}\"{}\": {}", out.size() > 1 ? ", " : "", name, value);
    return out + "}";
}

template <class T>
std::string minimal_json() {
    if constexpr (std::is_same_v<T, std::string>) return "\"\"";
    else if constexpr (std::is_same_v<T, bool>) return "false";
    else if constexpr (std::is_integral_v<T> || std::is_same_v<T, Count>) return "0";
    else if constexpr (std::is_same_v<T, nuv::domain::Date>) return "\"2024-02-29\"";
    else if constexpr (std::is_same_v<T, nuv::domain::Value> || std::is_same_v<T, JsonValue> || wire::is_optional<T>)
        return "null";
    else if constexpr (std::is_same_v<T, FieldValueMap>) return "{}";
    else if constexpr (requires { typename T::value_type; T{}.push_back(typename T::value_type{}); }) return "[]";
    else if constexpr (wire::DescribedChoice<T>) return fmt::format("\"{}\"", ChoiceInfo<T>::names[0]);
    else if constexpr (wire::DescribedUnion<T>) {
        using First = std::variant_alternative_t<0, std::remove_cvref_t<decltype(UnionInfo<T>::form(std::declval<T&>()))>>;
        Members members = minimal_members<First>();
        members.emplace(members.begin(), UnionInfo<T>::tag, fmt::format("\"{}\"", UnionInfo<T>::wire_names[0]));
        return object_of(std::move(members));
    } else {
        return object_of(minimal_members<T>());
    }
}

// The array form: every element up to the last required one, or every element.
template <class Form>
std::vector<std::string> minimal_elements(bool all = false) {
    std::vector<std::string> elements;
    std::size_t needed = 0;
    const auto add = [&](const auto& member) {
        elements.push_back(minimal_json<typename std::remove_cvref_t<decltype(member)>::field_type>());
        if (member.presence == Presence::Required) needed = elements.size();
    };
    for_each_member<Form>(add);
    if (!all) elements.resize(needed);
    return elements;
}

std::string outcome(std::string_view text) {
    auto command = read_command_text(text);
    if (!command) return "error " + command.error().description;
    JsonWriter writer;
    write_command(writer, *command);
    return "ok " + writer.text();
}

std::string array_of(std::string_view name, const std::vector<std::string>& elements) {
    std::string out = fmt::format("[\"{}\"", name);
    for (const std::string& element : elements) out += ", " + element;
    return out + "]";
}

// What the checks below need of a command with members; only this part depends on the
// command's type, so the checks themselves are compiled once, not once per command.
struct FieldsCommand {
    Members members;                        // the required members with their smallest values
    std::vector<std::string> elements;      // the array form up to the last required member
    std::vector<std::string> all_elements;  // every element of the array form
    std::size_t count = 0;                  // the members of the form
    std::string_view descriptor_name;
};

template <class Form>
FieldsCommand describe_fields_command() {
    return {minimal_members<Form>(), minimal_elements<Form>(), minimal_elements<Form>(true),
            wire::member_slots<Form>.size(), descriptor_of<Form>.name};
}

void check_fields_command(std::string_view name, const FieldsCommand& form) {
    const Members& members = form.members;
    const auto with_name = [&](Members listed) {
        listed.emplace(listed.begin(), "cmd", fmt::format("\"{}\"", name));
        return object_of(std::move(listed));
    };
    const std::string object = with_name(members);
    const std::string read = outcome(object);
    ASSERT_TRUE(read.starts_with("ok ")) << object << ": " << read;
    // The canonical form reads back to itself.
    EXPECT_EQ(outcome(read.substr(3)), read);

    const std::vector<std::string>& elements = form.elements;
    EXPECT_EQ(outcome(array_of(name, elements)), read);

    const std::size_t count = form.count;
    const std::string expecting = fmt::format("struct variant Command::{} with {} element{}", form.descriptor_name,
                                              count, count == 1 ? "" : "s");
    if (!elements.empty()) {
        std::vector<std::string> short_elements = elements;
        short_elements.pop_back();
        EXPECT_EQ(outcome(array_of(name, short_elements)),
                  fmt::format("error invalid length {}, expected {}", elements.size() - 1, expecting));
    }
    std::vector<std::string> long_elements = form.all_elements;
    long_elements.push_back("null");
    EXPECT_EQ(outcome(array_of(name, long_elements)),
              fmt::format("error invalid length {}, expected {}", count + 1,
                          count == 1 ? std::string("1 element in sequence") : fmt::format("{} elements in sequence", count)));

    // Each required member left out is the one reported missing.
    for (std::size_t i = 0; i < members.size(); ++i) {
        Members without = members;
        without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
        EXPECT_EQ(outcome(with_name(without)), fmt::format("error missing field `{}`", members[i].first));
    }
}

// `fields` is none for a command without a descriptor.
void check_command(const Row& row, const std::optional<FieldsCommand>& fields) {
    SCOPED_TRACE(std::string(row.wire_name));
    const std::string name(row.wire_name);
    if (row.shape == "unit") {
        EXPECT_EQ(outcome(fmt::format(R"({{"cmd": "{}", "x": [1, {{"y": null}}]}})", name)),
                  fmt::format(R"(ok {{"cmd":"{}"}})", name));
        EXPECT_EQ(outcome(fmt::format(R"(["{}"])", name)), fmt::format(R"(ok {{"cmd":"{}"}})", name));
        EXPECT_EQ(outcome(fmt::format(R"(["{}", 1])", name)), "error invalid length 1, expected 0 elements in sequence");
    } else if (row.shape == "object_only") {
        EXPECT_EQ(outcome(fmt::format(R"(["{}", {{}}])", name)),
                  fmt::format("error invalid type: sequence, expected struct variant Command::{}", row.variant));
    } else if (fields) {
        check_fields_command(name, *fields);
    } else {
        ADD_FAILURE() << "a command with members has no descriptor";
    }
}

template <class Form>
void check_command(const Row& row) {
    if constexpr (wire::DescribedRecord<Form>) check_command(row, describe_fields_command<Form>());
    else check_command(row, std::nullopt);
}

template <std::size_t... I>
void check_every_command(std::index_sequence<I...>) {
    (check_command<Command::Form::Alternative<I>>(kRows[I]), ...);
}

TEST(CommandTable, EveryCommandReadsFromItsSmallestMessages) {
    check_every_command(std::make_index_sequence<Command::Form::size>{});
}

}  // namespace command_table_test
