/*
 * Reads a command from JSON by looking up its tag and running the reader of that command.
 * read_command parses the value, splits it into tag and members, and passes them to read_tagged,
 * which uses the tag's index to pick an entry of kForms. That entry creates the variant inside the
 * Command and fills it. The names, the variants and kForms all expand from commands.def, so one
 * index fits them all.
 */
#include "protocol/commands/command_reader.hpp"

#include "protocol/requests/devmgr_records.hpp"
#include "protocol/requests/event_records.hpp"
#include "protocol/requests/generate_records.hpp"
#include "protocol/requests/grid_records.hpp"
#include "protocol/requests/head_records.hpp"
#include "protocol/requests/import_records.hpp"
#include "protocol/requests/rule_records.hpp"
#include "protocol/wire/wire_codec.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <variant>

namespace nuv::protocol {

// Checked once, here, rather than in every file that includes the table.
#define NUV_COMMAND(wire_name, Variant, shape) \
    static_assert(is_wire_name_of(#Variant, wire_name), "the wire name of " #Variant " is its name in snake case");
#include "protocol/commands/commands.def"
// Lookup by name stops at the first match, so a repeated name would leave the later command out of
// reach.
static_assert(names_are_unique(command_names));

namespace {

constexpr wire::UnionShape kCommandShape{"Command", kCommandTag, false, command_names};

// Reads one command's members into the command, whose variant is named `variant`.
using FormReader = ReadResult<void> (*)(std::string_view variant, const wire::TaggedValue&, Command&);

template <class Form>
ReadResult<void> read_fields(std::string_view, const wire::TaggedValue& tagged, Command& out) {
    // The variant is created before its members are read; on a fault the half-filled Command is
    // dropped by read_tagged.
    return wire::read_form(kCommandShape.name, tagged, out.form.emplace<Form>());
}

// kForms pastes a command's shape onto "read_", so each shape needs a template of that name with
// the FormReader signature.
template <class Form>
ReadResult<void> read_unit(std::string_view variant, const wire::TaggedValue& tagged, Command& out) {
    return read_fields<Form>(variant, tagged, out);
}

ReadResult<void> read_object_members(std::span<const JsonMember> members, command::Import& out) {
    // The request's members stand directly among the command's own, with no nested "request"
    // object.
    out.request = NUV_TRY(read_import_request(members));
    return {};
}

// "sheet" first, so that its absence is reported before any member of the request.
ReadResult<void> read_object_members(std::span<const JsonMember> members, command::GenerateDay& out) {
    NUV_TRY(wire::read_members_into(members, out));
    out.request = NUV_TRY(read_generate_request(members));
    return {};
}

template <class Form>
ReadResult<void> read_object_only(std::string_view variant, const wire::TaggedValue& tagged, Command& out) {
    // Without named members there is nothing to pass on. The empty array only supplies the kind
    // for the error, which expects, for GenerateDay, "struct variant Command::GenerateDay".
    if (!tagged.members)
        return fail(invalid_type(JsonValue::array({}), fmt::format("struct variant {}::{}", kCommandShape.name, variant)));
    return read_object_members(*tagged.members, out.form.emplace<Form>());
}

struct CommandForm {
    std::string_view variant;
    FormReader read;
};

constexpr CommandForm kForms[] = {
#define NUV_COMMAND(wire_name, Variant, shape) {#Variant, &read_##shape<command::Variant>},
#include "protocol/commands/commands.def"
};

// Compares lengths only; the matching order rests on both tables expanding the same file.
static_assert(std::size(kForms) == command_names.size());

ReadResult<Command> read_tagged(const wire::TaggedValue& tagged) {
    Command command;
    // The index is not checked here: it must come from a split made with kCommandShape.
    const CommandForm& form = kForms[tagged.index];
    NUV_TRY(form.read(form.variant, tagged, command));
    return command;
}

}  // namespace

std::optional<std::size_t> command_name_index(std::string_view name) {
    const auto found = std::find(command_names.begin(), command_names.end(), name);
    if (found == command_names.end()) return std::nullopt;
    return static_cast<std::size_t>(found - command_names.begin());
}

ReadResult<Command> read_command(JsonReader& reader) {
    // Lets the parser check the tag while it is still reading the value. The index found is
    // dropped, as split_tagged supplies it again below.
    const TagWatch watch{kCommandShape.tag, [](const JsonValue& tag) -> ReadResult<void> {
                             NUV_TRY(wire::resolve_tag(kCommandShape, tag));
                             return {};
                         }};
    const JsonValue value = NUV_TRY(reader.parse_value(&watch));
    auto tagged = wire::split_tagged(kCommandShape, value);
    if (!tagged) return fail(std::move(tagged.error()).at(reader.position()));
    // A fault in the members gets no position here; the caller adds it, read_command_text after
    // the value and the message readers after closing their container.
    return read_tagged(*tagged);
}

ReadResult<Command> read_command_text(std::string_view text) {
    JsonReader reader(text);
    auto command = read_command(reader);
    if (!command) return fail(std::move(command.error()).at(reader.position()));
    NUV_TRY(reader.finish());
    return command;
}

}  // namespace nuv::protocol
