// The command table against itself and against the protocol's list of commands, and every
// command read from the smallest message its descriptor allows, so that no command is left
// without a reader.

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
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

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

std::string variant_of(std::string_view wire_name) {
    std::string out;
    bool word_start = true;
    for (const char c : wire_name) {
        if (c == '_') {
            word_start = true;
            continue;
        }
        out += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        word_start = false;
    }
    return out;
}

TEST(CommandTable, ListsTheCommandsOnce) {
    ASSERT_EQ(std::size(kRows), 117u);
    EXPECT_EQ(kRows[0].wire_name, "login");
    EXPECT_EQ(kRows[116].wire_name, "event_build");
    int units = 0;
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        EXPECT_EQ(command_names[i], row.wire_name);
        EXPECT_EQ(command_name_index(row.wire_name), i);
        EXPECT_EQ(row.variant, variant_of(row.wire_name)) << row.wire_name;
        for (const char c : row.wire_name) EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || c == '_');
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(kRows[j].wire_name, row.wire_name);
        units += row.shape == "unit";
    }
    EXPECT_EQ(units, 11);
    EXPECT_EQ(command_name_index("Login"), std::nullopt);
    EXPECT_EQ(command_name_index("login "), std::nullopt);
}

// ---- What the descriptors say of each command ----

template <class Form>
std::string length_count() {
    if constexpr (!wire::DescribedRecord<Form>) {
        return "unit";
    } else {
        const auto slots = wire::member_slots<Form>;
        bool any_required = false;
        for (const auto& slot : slots) any_required = any_required || slot.presence == Presence::Required;
        return any_required ? std::to_string(slots.size()) : "-";
    }
}

template <std::size_t... I>
std::vector<std::string> length_counts(std::index_sequence<I...>) {
    return {length_count<Command::Form::Alternative<I>>()...};
}

// Each command's index with the count of members that its array form's length error
// names: "unit" for a unit command, "-" for one without required members or read from the
// object form only.
constexpr std::string_view kCounts =
    "0 login 3; 1 logout unit; 2 set_channel 1; 3 open_grid 3; 4 close_grid 1; 5 query 4; 6 rows 3; 7 ids 3; "
    "8 save_view 3; 9 load_view 2; 10 delete_view 2; 11 export 3; 12 delete 2; 13 image 3; 14 open_element 2; "
    "15 open_elements 2; 16 save_element 7; 17 segment_sources 3; 18 import_segments 3; 19 media_edit 5; "
    "20 media_edit_result 1; 21 import_options -; 22 import_subfolders 3; 23 browse -; 24 import -; "
    "25 import_status unit; 26 import_cancel unit; 27 external_options unit; 28 external_import unit; "
    "29 external_export unit; 30 channel_copy_options unit; 31 channel_copy 2; 32 send_options 1; "
    "33 send_check 4; 34 send 6; 35 recycle_file 2; 36 recycle_segment_file 2; 37 recycle_restore 3; "
    "38 song_packet 1; 39 find_songs 1; 40 save_song_packet 2; 41 artist_packet -; 42 save_artist_packet 1; "
    "43 filter_tree 1; 44 set_tree_filter 2; 45 dev_mgr_info 1; 46 set_dev_mgr 2; 47 dev_tags 2; "
    "48 save_dev_tag 2; 49 paste_dev_tags 2; 50 dev_schedule 2; 51 save_dev_schedule 2; 52 packet_songs 2; "
    "53 close_element 1; 54 filter_archive 2; 55 field_values 4; 56 filter_count 4; 57 save_filter 2; "
    "58 save_rule 2; 59 open_playlist -; 60 playlist_edit 2; 61 save_playlist 3; 62 open_clock -; "
    "63 open_show_clock 1; 64 clock_edit 2; 65 save_clock_head 2; 66 clock_note_form 2; 67 clone_clock 2; "
    "68 open_template -; 69 template_edit 2; 70 save_template_head 2; 71 export_clock 1; 72 export_template 1; "
    "73 open_schedule -; 74 history -; 75 export_playlists 1; 76 schedule_clocks 1; 77 schedule_print 7; "
    "78 tools_options unit; 79 log_days 3; 80 check_files -; 81 database_info unit; 82 export_database unit; "
    "83 database_backup -; 84 database_restore 1; 85 open_general_settings unit; 86 test_db_connection 6; "
    "87 play 2; 88 play_row 2; 89 play_sheet 2; 90 play_file 1; 91 rights_send_options 1; 92 send_rights 4; "
    "93 save_setup 2; 94 log_read 3; 95 schedule_day 2; 96 schedule_edit 2; 97 save_schedule 1; "
    "98 schedule_days 3; 99 delete_schedule_day 1; 100 schedule_note_form 2; 101 export_schedule 2; "
    "102 schedule_missing_files 1; 103 schedule_export_aux 1; 104 schedule_import_adv 1; 105 schedule_import 3; "
    "106 generate_form 1; 107 generate_day -; 108 generate_filters 6; 109 save_generate_view 3; "
    "110 save_filter_selection 3; 111 schedule_row_log 2; 112 composition_edit 2; 113 save_composition 4; "
    "114 event_sources 1; 115 event_parse 4; 116 event_build 3";

TEST(CommandTable, DescriptorsCountTheMembersOfTheProtocol) {
    const std::vector<std::string> counts =
        length_counts(std::make_index_sequence<Command::Form::size>{});
    std::istringstream entries{std::string(kCounts)};
    std::string entry;
    std::size_t index = 0;
    while (std::getline(entries, entry, ';')) {
        std::istringstream words(entry);
        std::size_t number = 0;
        std::string name, count;
        words >> number >> name >> count;
        ASSERT_EQ(number, index);
        EXPECT_EQ(name, command_names[index]);
        const bool object_only = kRows[index].shape == "object_only";
        EXPECT_EQ(object_only ? "-" : counts[index], count) << name;
        ++index;
    }
    EXPECT_EQ(index, 117u);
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

}  // namespace
