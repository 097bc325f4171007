// "recycle_segment_file": the files of one saved segment of the session's open programme or
// episode sheet go to the recycle bin.

#include "catalog/elements/element_records.hpp"
#include "catalog/recycle/bin_paths.hpp"
#include "catalog/tables/table_traits.hpp"
#include "engine/recycle/recycle_files.hpp"
#include "engine/sheets/commands.hpp"
#include "engine/sheets/open_sheets.hpp"
#include "engine/sheets/state.hpp"
#include "protocol/replies/transfer_outputs.hpp"

#include <fmt/format.h>

namespace nuv::engine {

namespace {

// A missing column reads as empty text, so a segment without it counts as having no such file
// instead of failing.
std::string column_text(const catalog::ColumnValues& values, std::string_view name) {
    const auto found = values.find(name);
    return found == values.end() ? std::string() : found->second.to_text();
}

}  // namespace

// The move is the last step, so each refusal above it returns with no file touched.
EngineResult<protocol::Recycled> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::RecycleSegmentFile& command) {
    OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, command.sheet));
    // The table found here serves twice: its absence refuses elements without segments, and its
    // name later tells whose files are moved.
    const std::optional<catalog::TableRef> segment_table = catalog::segments_table(sheet->table);
    if (!segment_table) return fail(CommandError::invalid(fmt::format("{}: niente segmenti", sheet->table)));
    if (sheet->read_only) return fail(CommandError::invalid("scheda in sola lettura"));
    NUV_TRY(check_sheet_write(engine, context, *sheet));
    if (!recycle_settings(engine).enabled)
        return fail(CommandError::invalid("il cestino è disattivato (recyclebin_enable)"));
    // These are the rows held by the open sheet's record, so a row added in the browser and not
    // yet saved has no index here.
    const std::vector<catalog::ColumnValues>& segments = sheet->record.segments;
    // The index counts from 0 and this test guards the access below: with 3 segments, 2 is the
    // last accepted. The message further down adds 1 to match the numbering the user sees.
    if (command.segment.value >= segments.size())
        return fail(CommandError::invalid("segmento non ancora salvato"));
    const catalog::ColumnValues& segment = segments[command.segment.value];
    catalog::RemovedFiles files;
    files.title = column_text(segment, "title");
    // The source is read from the element's own record, while title and file names come from the
    // segment.
    files.source = column_text(sheet->record.values, "source");
    files.filename = column_text(segment, "filename");
    files.fileaudio = column_text(segment, "fileaudio");
    if (names_no_file(files))
        return fail(CommandError::invalid(fmt::format("nessun file per il segmento {}", command.segment.value + 1)));
    const auto id = segment.find("id");
    // An id that is missing or not an integer becomes 0.
    const catalog::FileOwner owner{*segment_table,
                                   id == segment.end() ? 0 : id->second.as_i64().value_or(0)};
    return recycle_move_file(engine, context, std::span(&files, 1), owner);
}

}  // namespace nuv::engine
