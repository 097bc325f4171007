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

ReadResult<std::string> read_generate(const JsonValue& value) {
    const JsonValue::Object* members = value.if_object();
    if (!members) return fail(invalid_type(value, "a map"));
    const GenerateRequest request = NUV_TRY(read_generate_request(*members));
    JsonWriter writer;
    wire::write_as(writer, request);
    return writer.text();
}

constexpr auto kKinds = std::to_array<RecordKind>({
    {"SortKey", &read_and_write<grid::SortKey>},
    {"ViewColumn", &read_and_write<grid::ViewColumn>},
    {"View", &read_and_write<grid::View>},
    {"GridQuery", &read_and_write<grid::GridQuery>},
    {"Condition", &read_and_write<grid::Condition>},
    {"Value", &read_and_write<domain::Value>},
    {"Rule", &read_and_write<catalog::Rule>},
    {"RuleDetail", &read_and_write<catalog::RuleDetail>},
    {"Filter", &read_and_write<catalog::Filter>},
    {"FilterDetail", &read_and_write<catalog::FilterDetail>},
    {"ArtistPacket", &read_and_write<ArtistPacket>},
    {"TreePick", &read_and_write<TreePick>},
    {"TreePickKind", &read_and_write<TreePickKind>},
    {"Tag", &read_and_write<config::devmgr::Tag>},
    {"TagDetail", &read_and_write<config::devmgr::TagDetail>},
    {"PasteTag", &read_and_write<PasteTag>},
    {"ScheduleRow", &read_and_write<config::devmgr::ScheduleRow>},
    {"EventForm", &read_and_write<EventForm>},
    {"EventParams", &read_and_write<EventParams>},
    {"EventVar", &read_and_write<EventVar>},
    {"ClockHeadIn", &read_and_write<ClockHeadIn>},
    {"TemplateHeadIn", &read_and_write<TemplateHeadIn>},
    {"ImportRequest", &read_import},
    {"ImportOperation", &read_and_write<ImportOperation>},
    {"NameFormat", &read_and_write<NameFormat>},
    {"ExistingFileMode", &read_and_write<ExistingFileMode>},
    {"DuplicateMode", &read_and_write<DuplicateMode>},
    {"DuplicateFileMode", &read_and_write<DuplicateFileMode>},
    {"LogSource", &read_and_write<LogSource>},
    {"GenerateRequest", &read_generate},
    {"RetryMode", &read_and_write<RetryMode>},
    {"GenerateOptions", &read_and_write<GenerateOptions>},
    {"FilterView", &read_and_write<FilterView>},
    {"PlaylistDayOut", &read_and_write<PlaylistDayOut>},
    {"PlaylistEdit", &read_and_write<PlaylistEdit>},
    {"ScheduleEdit", &read_and_write<ScheduleEdit>},
    {"InvalidRowsChoice", &read_and_write<InvalidRowsChoice>},
    {"ClockEdit", &read_and_write<ClockEdit>},
    {"TemplateEdit", &read_and_write<TemplateEdit>},
    {"CompositionEdit", &read_and_write<CompositionEdit>},
    {"NoteForm", &read_and_write<NoteForm>},
    {"Spot", &read_and_write<Spot>},
});

}  // namespace

std::span<const RecordKind> record_kinds() { return kKinds; }

const RecordKind* find_record_kind(std::string_view name) {
    const auto found = std::find_if(kKinds.begin(), kKinds.end(), [&](const RecordKind& k) { return k.name == name; });
    return found == kKinds.end() ? nullptr : &*found;
}

ReadResult<std::string> read_record_text(const RecordKind& kind, std::string_view text) {
    JsonReader reader(text);
    const JsonValue value = NUV_TRY(reader.parse_value());
    auto record = kind.read(value);
    if (!record) return fail(std::move(record.error()).at(reader.position()));
    NUV_TRY(reader.finish());
    return std::move(*record);
}

}  // namespace nuv::protocol
