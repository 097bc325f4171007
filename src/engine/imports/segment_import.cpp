// "segment_sources" and "import_segments": segments of an open sheet taken from another
// element (segment_import.hpp).

#include "engine/imports/segment_import.hpp"

#include "catalog/elements_and_sheets.hpp"
#include "catalog/sheet/field_values.hpp"
#include "catalog/sheet/sheet_layouts.hpp"
#include "catalog/sheet/timeline_events.hpp"
#include "catalog/tables/table_ref.hpp"
#include "domain/length.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/sheets/open_sheets.hpp"
#include "engine/sheets/state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace nuv::engine {

namespace {

using catalog::ColumnValues;
using domain::JsonValue;

// A clip's fields that a segment takes, as the catalog keys them (lower case).
constexpr std::array<std::string_view, 53> kClipFields = {
    "title", "filename", "fileaudio", "radiofileaudio", "duration", "markin", "markout", "intro", "outtro", "volume",
    "image", "videofps", "videoaspectratio", "videoheight", "videowidth", "shortmarkin", "shortmarkout", "refrainin",
    "refrainout", "mixin", "mixout", "fadeinoffset", "fadeoutoffset", "shortmarkfadeinoffset",
    "shortmarkfadeoutoffset", "shortmarkmixin", "shortmarkmixout", "refrainfadeinoffset", "refrainfadeoutoffset",
    "refrainmixin", "refrainmixout", "cropb", "cropl", "cropr", "cropt", "forcefield", "keepaspect", "timeextension",
    "ignoremark", "mediaexist", "content", "audiochannel", "copyr1", "copyr2", "copyr3", "copyr4", "copyr5",
    "copyr6", "copyr7", "copyr8", "copyr9", "copyr10", "executionmode",
};

// What a program's segment keeps to itself: its row, its number and its links.
constexpr std::array<std::string_view, 4> kOwnSegmentKeys = {"id", "segment", "id_element", "id_automationdefault"};

// The sheet's values that every imported segment takes over.
constexpr std::array<std::string_view, 2> kInheritedKeys = {"agetarget", "id_epgcategory"};

constexpr std::uint32_t kSourcesLimit = 200;

// The permitted pairs are kept in catalog::segment_sources, so a new pair is added there. An empty
// list refuses every source.
bool allowed(catalog::TableRef sheet, catalog::TableRef source) {
    const std::vector<catalog::TableRef> sources = catalog::segment_sources(sheet);
    return std::find(sources.begin(), sources.end(), source) != sources.end();
}

// The position (from 1) of the first segment numbered n; 0 when none is, or for n below 1.
std::int64_t position_of(const std::vector<ColumnValues>& segments, std::int64_t n) {
    // Without this early return, an n of 0 would match the first row whose "segment" is missing or
    // unreadable, since such a row reads as 0 below.
    if (n <= 0) return 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto number = segments[i].find("segment");
        const std::int64_t read = number == segments[i].end() ? 0 : number->second.as_i64().value_or(0);
        // The first match wins when two rows share a number. With rows numbered 10, 20 and 30, n =
        // 20 is found at index 1 and gives 2.
        if (read == n) return static_cast<std::int64_t>(i) + 1;
    }
    return 0;
}

}  // namespace

namespace import {

// Works from its arguments alone and leaves the element unchanged. The caller adds what depends on
// the open sheet.
SegmentImport segment_element_keys(catalog::TableRef source_table, const catalog::ElementRecord& element) {
    SegmentImport out;
    if (const auto source = element.values.find("source"); source != element.values.end())
        out.source = std::string(domain::trim_white_space(source->second.to_text()));
    out.events = element.events;
    if (source_table == "clips") {
        // A field the clip lacks is left out of the segment instead of being stored as a blank.
        ColumnValues segment;
        for (std::string_view name : kClipFields)
            if (const auto value = element.values.find(name); value != element.values.end())
                segment.emplace(std::string(name), value->second);
        out.segments.push_back(std::move(segment));
        // The clip's only segment stands at position 1, so whatever number an event carried is
        // overwritten.
        for (catalog::ElementEvent& event : out.events) event.segment = 1;
        return out;
    }
    // An element without segments is no error: the list stays empty and every event ends up at 0
    // below.
    out.segments.reserve(element.segments.size());
    for (const ColumnValues& own : element.segments) {
        // The copy matters: the keys are erased from it, while element.segments must keep its
        // "segment" numbers for position_of below.
        ColumnValues segment = own;
        for (std::string_view key : kOwnSegmentKeys)
            if (const auto found = segment.find(key); found != segment.end()) segment.erase(found);
        out.segments.push_back(std::move(segment));
    }
    // The lookup uses the element's own rows, because those in out.segments have lost their
    // numbers. Both lists have the same order, so a position in one holds in the other. With rows
    // numbered 2 and 5, an event on 5 moves to 2 and an event on 3 moves to 0.
    for (catalog::ElementEvent& event : out.events) event.segment = position_of(element.segments, event.segment);
    return out;
}

}  // namespace import

EngineResult<catalog::TableRef> check_segment_import(Engine& engine, const SessionContext& context,
                                                    std::uint64_t sheet, std::string_view table) {
    const OpenSheet* open = NUV_TRY(get_open_sheet(engine, context, sheet));
    // The source is named by the client: its letter case is settled here.
    const std::optional<catalog::TableRef> source = catalog::TableRef::named(table);
    // The test for an empty source must come before allowed, which dereferences it. For the same
    // reason the message quotes the client's text and not the source.
    if (!open->layout.segments_table || !source || !allowed(open->table, *source))
        return fail(CommandError::invalid(
            fmt::format("i segmenti di {} non si importano da {}", open->table, domain::ascii_lower(table))));
    if (open->read_only) return fail(CommandError::invalid("scheda di sola lettura"));
    // Reading the source is enough: the rows are copied, the source stays as it is.
    if (has_right(engine, context, *source) == Access::None)
        return fail(CommandError::invalid(fmt::format("tabella {} non permessa", *source)));
    return *source;
}

EngineResult<protocol::outcome::Elements> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::SegmentSources& command) {
    const catalog::TableRef source = NUV_TRY(check_segment_import(engine, context, command.sheet, command.table));
    // The check returns only the source table, so the sheet is fetched again for its length
    // format.
    const OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, command.sheet));
    protocol::outcome::Elements out;
    out.items = NUV_TRY(elements(engine).pick_elements(source, context.channel, command.text, kSourcesLimit));
    const domain::LengthStyle style{sheet->length_format};
    for (catalog::PickElement& item : out.items) item.length = domain::format_length(item.duration, style);
    return out;
}

EngineResult<protocol::outcome::ImportedSegments> handle(Engine& engine, const SessionContext& context,
                                                         const protocol::command::ImportSegments& command) {
    const catalog::TableRef source = NUV_TRY(check_segment_import(engine, context, command.sheet, command.table));
    const std::optional<catalog::ElementRecord> element =
        NUV_TRY(elements(engine).read_element(source, command.id, context.channel));
    // A failed read has already returned through NUV_TRY; an empty result means that no such
    // element was found.
    if (!element) return fail(element_maybe_deleted_error());
    import::SegmentImport taken = import::segment_element_keys(source, *element);
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    // This is the last step that can return an error. Keep new checks above the loops below, or a
    // refused import could leave rows behind in the sheet.
    OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, command.sheet));
    const std::vector<catalog::sheet::Field> fields = catalog::sheet::segment_fields(channel.kind);

    // The sheet's value replaces the one the segment brought along. A key the sheet lacks leaves
    // the segment's own value in place.
    if (!sheet->record.values.empty())
        for (ColumnValues& segment : taken.segments)
            for (std::string_view key : kInheritedKeys)
                if (const auto own = sheet->record.values.find(key); own != sheet->record.values.end())
                    segment.insert_or_assign(std::string(key), own->second);

    protocol::outcome::ImportedSegments out;
    out.segments.reserve(taken.segments.size());
    for (ColumnValues& segment : taken.segments) {
        // The reply's row holds only the channel's fields, formatted for display. The sheet keeps
        // the unformatted segment, including values that have no field here.
        JsonValue::Object members;
        for (const catalog::sheet::Field& field : fields)
            members.push_back({field.name, catalog::sheet::format_value(field, segment, sheet->length_format)});
        // The size is read before the row is appended, so it is the index the row is about to get.
        // With three rows already imported, two new ones get 3 and 4.
        members.push_back({"imported", JsonValue::integer(static_cast<std::uint64_t>(sheet->imported_segments.size()))});
        out.segments.push_back(JsonValue::object(std::move(members)));
        // The move comes last because format_value still reads the segment above.
        sheet->imported_segments.push_back(std::move(segment));
    }
    // An event's segment counts within this import alone, not within imported_segments. After
    // three earlier rows, the first new segment has "imported" 3 but is position 1 for its events.
    out.events.reserve(taken.events.size());
    for (const catalog::ElementEvent& event : taken.events)
        out.events.push_back(catalog::sheet::event_to_json(event, sheet->length_format));
    out.source = std::move(taken.source);
    return out;
}

}  // namespace nuv::engine
