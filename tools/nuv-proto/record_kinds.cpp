/*
 * Turns a parsed JSON value into a request record and back into text, with the record kind chosen
 * at run time by name. Each table entry pairs a name with a plain function that hides the record's
 * type, so callers use one signature for all kinds. The text entry parses first, hands the value
 * to the chosen function and checks for trailing text last. A new kind needs a table entry, plus
 * its own reader where the codec alone can't read it.
 */
#include "record_kinds.hpp"

#include "protocol/edits/clock_edit.hpp"
#include "protocol/edits/composition_edit.hpp"
#include "protocol/requests/devmgr_records.hpp"
#include "protocol/requests/event_records.hpp"
#include "protocol/requests/generate_records.hpp"
#include "protocol/requests/grid_records.hpp"
#include "protocol/requests/head_records.hpp"
#include "protocol/requests/import_records.hpp"
#include "protocol/json/json_reader.hpp"
#include "protocol/edits/note_form.hpp"
#include "protocol/edits/playlist_edit.hpp"
#include "protocol/requests/rule_records.hpp"
#include "protocol/edits/schedule_edit.hpp"
#include "protocol/edits/template_edit.hpp"
#include "protocol/wire/wire_codec.hpp"

#include <algorithm>
#include <array>

namespace nuv::protocol {

namespace {

// One instantiation per codec type. The signature doesn't mention the type, which lets the table
// hold the function's address.
template <class T>
ReadResult<std::string> read_and_write(const JsonValue& value) {
    const T record = NUV_TRY(wire::read_as<T>(value));
    JsonWriter writer;
    wire::write_as(writer, record);
    return writer.text();
}

// The records whose members stand among their command's own are read from an object's
// members, as the commands hand them over.
ReadResult<std::string> read_import(const JsonValue& value) {
    const JsonValue::Object* members = value.if_object();
    if (!members) return fail(invalid_type(value, "a map"));
    const ImportRequest request = NUV_TRY(read_import_request(*members));
    JsonWriter writer;
    wire::ObjectMembers written;
    gather_import_members(writer, request, written);
    written.write_object(writer);
    return writer.text();
}

// Only the reading differs from read_and_write: the request's reader wants an object's members,
// while the writing goes through the codec. A value that is no object is refused first, as it has
// no members to pass.
ReadResult<std::string> read_generate(const JsonValue& value) {
    const JsonValue::Object* members = value.if_object();
    if (!members) return fail(invalid_type(value, "a map"));
    const GenerateRequest request = NUV_TRY(read_generate_request(*members));
    JsonWriter writer;
    wire::write_as(writer, request);
    return writer.text();
}

// A record named after its type, read and written by its codec or by a reader of its own.
#define KIND(Type) RecordKind{unqualified_name(#Type), &read_and_write<Type>}
#define KIND_READ_BY(Type, reader) RecordKind{unqualified_name(#Type), &reader}

// The names lose their qualifier, so grid::GridQuery is found as "GridQuery". Two types with the
// same last name would clash, and a search would then give the earlier entry.
constexpr auto kKinds = std::to_array<RecordKind>({
    KIND(grid::SortKey),
    KIND(grid::ViewColumn),
    KIND(grid::View),
    KIND(grid::GridQuery),
    KIND(grid::Condition),
    KIND(domain::Value),
    KIND(catalog::Rule),
    KIND(catalog::RuleDetail),
    KIND(catalog::Filter),
    KIND(catalog::FilterDetail),
    KIND(ArtistPacket),
    KIND(TreePick),
    KIND(TreePickKind),
    KIND(config::devmgr::Tag),
    KIND(config::devmgr::TagDetail),
    KIND(PasteTag),
    KIND(config::devmgr::ScheduleRow),
    KIND(EventForm),
    KIND(EventParams),
    KIND(EventVar),
    KIND(ClockHeadIn),
    KIND(TemplateHeadIn),
    KIND_READ_BY(ImportRequest, read_import),
    KIND(ImportOperation),
    KIND(NameFormat),
    KIND(ExistingFileMode),
    KIND(DuplicateMode),
    KIND(DuplicateFileMode),
    KIND(LogSource),
    KIND_READ_BY(GenerateRequest, read_generate),
    KIND(RetryMode),
    KIND(GenerateOptions),
    KIND(FilterView),
    KIND(PlaylistDayOut),
    KIND(PlaylistEdit),
    KIND(ScheduleEdit),
    KIND(InvalidRowsChoice),
    KIND(ClockEdit),
    KIND(TemplateEdit),
    KIND(CompositionEdit),
    KIND(NoteForm),
    KIND(Spot),
});

#undef KIND
#undef KIND_READ_BY

}  // namespace

std::span<const RecordKind> record_kinds() { return kKinds; }

// The result points into the static table, so it stays valid and nobody frees it. The comparison
// is exact, case included; an unknown name gives null.
const RecordKind* find_record_kind(std::string_view name) {
    const auto found = std::find_if(kKinds.begin(), kKinds.end(), [&](const RecordKind& k) { return k.name == name; });
    return found == kKinds.end() ? nullptr : &*found;
}

ReadResult<std::string> read_record_text(const RecordKind& kind, std::string_view text) {
    JsonReader reader(text);
    const JsonValue value = NUV_TRY(reader.parse_value());
    auto record = kind.read(value);
    // Tested before finish, so a wrong record followed by stray text reports the record's error.
    // The position is added here because a kind's function sees the parsed value but not the
    // reader.
    if (!record) return fail(std::move(record.error()).at(reader.position()));
    NUV_TRY(reader.finish());
    return std::move(*record);
}

}  // namespace nuv::protocol
