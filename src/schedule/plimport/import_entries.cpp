#include "schedule/plimport/import_entries.hpp"

#include "schedule/plimport/marker_format.hpp"
#include "schedule/plimport/switch_format.hpp"
#include "schedule/plimport/typed_lines.hpp"

#include <utility>

namespace nuv::schedule::plimport {

PlaylistImportOptions playlist_import_options(const catalog::PlaylistImportMode& mode) {
    return {mode.stopset_range_from, mode.stopset_range_to, static_cast<PlaylistImportKind>(mode.kind), mode.stopset,
            mode.timeset};
}

catalog::CatalogResult<PlaylistImportReport> import_playlist(std::string_view text, const PlaylistImportOptions& options,
                                                            const PlaylistImportTables& tables,
                                                            const PlaylistElementLookup& lookup,
                                                            std::vector<catalog::DailyRow>& day_rows,
                                                            std::span<const std::int64_t> allowed_hours, bool add) {
    // Each reader leaves the rows alone when a lookup fails; the copy makes that the promise of
    // this door for every kind, whatever a reader had done by then.
    std::vector<catalog::DailyRow> given = day_rows;
    catalog::CatalogResult<PlaylistImportReport> report = [&]() -> catalog::CatalogResult<PlaylistImportReport> {
        switch (options.kind) {
            case PlaylistImportKind::OnlySong:
                return read_typed_lines(text, tables, lookup, day_rows, options.max_rows);
            case PlaylistImportKind::Complete:
                return import_type5(text, options, tables, lookup, day_rows, allowed_hours);
            case PlaylistImportKind::Plain:
            case PlaylistImportKind::One:
            case PlaylistImportKind::Temp:
            case PlaylistImportKind::TempN:
                break;
        }
        return read_marker_format(text, options, tables, lookup, day_rows, add);
    }();
    // The readers refuse a text whose records alone pass the bound before building a row; the
    // rows a TEMP tidying adds, or the hours a COMPLETE text adds to a full day, show only now.
    if (report && day_rows.size() > options.max_rows && day_rows.size() > given.size())
        report = Failure{too_many_rows(options.max_rows)};
    if (!report) day_rows = std::move(given);
    return report;
}

}  // namespace nuv::schedule::plimport
