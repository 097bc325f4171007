/*
 * Writes a command as one flat JSON object: the tag is added first, then the overload chosen by
 * the held form adds its members, and the whole list is written last.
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

namespace nuv::protocol {

namespace {

template <class Form>
void gather_form_members(const JsonWriter& writer, const Form& form, wire::ObjectMembers& out) {
    wire::gather_members(writer, form, out);
}

// Import has no descriptor of its own, so the general template cannot serve it; its request
// supplies every member.
void gather_form_members(const JsonWriter& writer, const command::Import& form, wire::ObjectMembers& out) {
    gather_import_members(writer, form.request, out);
}

void gather_form_members(const JsonWriter& writer, const command::GenerateDay& form, wire::ObjectMembers& out) {
    wire::gather_members(writer, form, out);
    wire::gather_members(writer, form.request, out);
}

}  // namespace

void write_command(JsonWriter& writer, const Command& command) {
    wire::ObjectMembers members;
    // The form's index picks the name, so command_names must keep the order of the form's
    // alternatives.
    members.add(kCommandTag, &command_names[command.form.index()], &wire::write_value<std::string_view>);
    command.form.visit([&](const auto& form) { gather_form_members(writer, form, members); });
    members.write_object(writer);
}

}  // namespace nuv::protocol
