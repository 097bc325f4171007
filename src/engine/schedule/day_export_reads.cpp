#include "engine/schedule/day_export_reads.hpp"

#include "catalog/daily/schedule_records.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"
#include "schedule/dayexport/export_files.hpp"
#include "schedule/advupdate/block_rows.hpp"
#include "schedule/dayexport/mirrored_blocks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace nuv::engine {

namespace {

using catalog::DailyRow;
using IdSet = std::set<std::int64_t>;

std::vector<std::int64_t> sorted(const IdSet& ids) { return {ids.begin(), ids.end()}; }

// The catalog's name of a table that rows name by its SQL name ("zn_songs" is "songs"). A
// name of another prefix is passed as it is and so finds no table.
std::string catalog_name(std::string_view prefix, std::string_view table) {
    std::string lowered = domain::ascii_lower(table);
    if (lowered.size() > prefix.size() + 1 && lowered.starts_with(prefix) && lowered[prefix.size()] == '_')
        lowered.erase(0, prefix.size() + 1);
    return lowered;
}

// The "filename" of the element a mirrored row carries; none without one.
std::optional<std::string> element_file_name(const DailyRow& row) {
    if (!row.element) return std::nullopt;
    return catalog::row_text(*row.element, "filename");
}

bool placed_by(const IdSet& filters, const DailyRow& row) { return filters.contains(row.id_filter); }

// The channel's BLOCKBEGIN notes by their title, each title's in the catalog's order: a block
// row looks only at the notes of its block, not at every note of the channel.
std::unordered_map<std::string, std::vector<catalog::BlockBeginNote>> notes_by_title(
    std::vector<catalog::BlockBeginNote> notes) {
    std::unordered_map<std::string, std::vector<catalog::BlockBeginNote>> by_title;
    for (catalog::BlockBeginNote& note : notes) {
        std::vector<catalog::BlockBeginNote>& same = by_title[note.title];
        same.push_back(std::move(note));
    }
    return by_title;
}

// Where each block of a day's rows begins: the first row of each "BLOCKBEGIN ..." title. A
// block is cut from there, so that a day of many block rows is not read whole for each.
class BlockStarts {
public:
    explicit BlockStarts(std::span<const DailyRow> rows) : rows_(rows) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].title.starts_with(kBlockBegin)) starts_.try_emplace(rows[i].title, i);
    }
    // The rows of the block `name`, as schedule::advupdate::block_rows cuts them from the day.
    std::vector<DailyRow> block(std::string_view name, bool other_day) const {
        const auto found = starts_.find(std::string(kBlockBegin) + std::string(name));
        if (found == starts_.end()) return {};
        return schedule::advupdate::block_rows(rows_.subspan(found->second), name, other_day);
    }

private:
    static constexpr std::string_view kBlockBegin = "BLOCKBEGIN ";
    std::span<const DailyRow> rows_;
    std::unordered_map<std::string_view, std::size_t> starts_;
};

}  // namespace

catalog::CatalogResult<std::vector<DailyRow>> rows_to_export(catalog::DailyPlaylists& catalog,
                                                             const catalog::ChannelPlaylistSettings& settings,
                                                             const domain::Date& date, std::span<const DailyRow> rows) {
    // The day each block row mirrors, and the other days' rows, read once per day.
    const bool has_blocks =
        std::any_of(rows.begin(), rows.end(), [](const DailyRow& row) { return schedule::daily_row_is_block(row); });
    std::unordered_map<std::string, std::vector<catalog::BlockBeginNote>> notes;
    if (has_blocks) notes = notes_by_title(NUV_TRY(catalog.block_begin_notes(settings.channel)));
    const auto source_day = [&](const DailyRow& block) {
        const auto same = notes.find("BLOCKBEGIN " + block.title);
        std::span<const catalog::BlockBeginNote> of_block;
        if (same != notes.end()) of_block = same->second;
        return schedule::dayexport::block_source_date(of_block, block.title, block.block_days, date);
    };
    std::map<domain::Date, std::vector<DailyRow>> other_days;
    for (const DailyRow& row : rows) {
        if (!schedule::daily_row_is_block(row)) continue;
        const std::optional<domain::Date> day = source_day(row);
        if (day && *day != date && !other_days.contains(*day))
            other_days.emplace(*day, NUV_TRY(catalog.read_playlist(settings.channel, *day)));
    }
    // The REPLACE filters among those of the day and of the days its blocks come from, asked
    // once: a row a REPLACE filter placed is left out wherever it is mirrored from.
    IdSet replace;
    if (settings.export_skip_replace_filters) {
        IdSet filters;
        for (const DailyRow& row : rows) filters.insert(row.id_filter);
        for (const auto& [day, day_rows] : other_days)
            for (const DailyRow& row : day_rows) filters.insert(row.id_filter);
        const std::vector<std::int64_t> found = NUV_TRY(catalog.replace_filters(sorted(filters)));
        replace.insert(found.begin(), found.end());
    }
    std::vector<DailyRow> kept;
    kept.reserve(rows.size());
    for (const DailyRow& row : rows)
        if (!placed_by(replace, row)) kept.push_back(row);
    if (!has_blocks) return kept;

    const BlockStarts own_blocks(kept);
    std::map<domain::Date, BlockStarts> other_blocks;
    for (const auto& [day, day_rows] : other_days) other_blocks.emplace(day, BlockStarts(day_rows));
    std::vector<DailyRow> exported;
    exported.reserve(kept.size());
    for (const DailyRow& row : kept) {
        if (!schedule::daily_row_is_block(row)) {
            exported.push_back(row);
            continue;
        }
        const std::optional<domain::Date> day = source_day(row);
        if (!day) {
            exported.push_back(row);
            continue;
        }
        const bool same_day = *day == date;
        std::vector<DailyRow> block_rows = (same_day ? own_blocks : other_blocks.at(*day)).block(row.title, !same_day);
        for (DailyRow& mirrored :
             schedule::dayexport::retime_block_rows(row, std::move(block_rows), *day, element_file_name))
            if (!placed_by(replace, mirrored)) exported.push_back(std::move(mirrored));
    }
    return exported;
}

catalog::CatalogResult<DayExportReads> read_day_export(catalog::DailyPlaylists& catalog, std::string_view prefix,
                                                       const catalog::ChannelPlaylistSettings& settings,
                                                       const domain::Date& date, std::span<const DailyRow> rows) {
    DayExportReads reads;
    schedule::dayexport::DayExportContext& context = reads.context;

    // The elements by id and the segments by parent, table by table; the songs of the
    // listing with the songs table's elements.
    std::map<std::string, IdSet> by_id;
    std::map<std::string, IdSet> by_parent;
    for (const DailyRow& row : rows) {
        const std::optional<schedule::dayexport::ElementKey> key = schedule::dayexport::element_key(row, prefix);
        if (!key) continue;
        by_id[key->table].insert(key->id);
        // Only a row of one segment is written from its parent's segments.
        if (key->segment_table && row.segment > 0) by_parent[*key->segment_table].insert(key->id);
    }
    const std::string songs = fmt::format("{}_songs", prefix);
    for (std::int64_t id : schedule::song_ids_of_rows(rows)) by_id[songs].insert(id);
    for (const auto& [table, ids] : by_id)
        for (catalog::RowMap& record : NUV_TRY(catalog.rows_by_column(catalog_name(prefix, table), "ID", sorted(ids)))) {
            const std::int64_t id = catalog::row_int(record, "id");
            context.element_rows.insert_or_assign({table, id}, std::move(record));
        }
    for (const auto& [table, ids] : by_parent)
        for (catalog::RowMap& record :
             NUV_TRY(catalog.rows_by_column(catalog_name(prefix, table), "ID_Element", sorted(ids)))) {
            const std::int64_t parent = catalog::row_int(record, "id_element");
            context.segment_rows[{table, parent}].push_back(std::move(record));
        }

    // The shows of the episodes, and the automation each show's segment starts.
    const std::string episodes = fmt::format("{}_shows_episodes", prefix);
    IdSet shows;
    for (auto found = context.element_rows.lower_bound({episodes, INT64_MIN});
         found != context.element_rows.end() && found->first.table == episodes; ++found)
        shows.insert(catalog::row_int(found->second, "id_shows"));
    if (!shows.empty()) {
        for (catalog::RowMap& record : NUV_TRY(catalog.rows_by_column("shows", "ID", sorted(shows)))) {
            const std::int64_t id = catalog::row_int(record, "id");
            context.show_rows.insert_or_assign(id, std::move(record));
        }
        for (const catalog::RowMap& record : NUV_TRY(catalog.rows_by_column("shows_segment", "ID_Shows", sorted(shows))))
            context.show_segment_automations.insert_or_assign(
                {catalog::row_int(record, "id_shows"), catalog::row_int(record, "segmentnumber")},
                catalog::row_int(record, "id_automation"));
    }

    // The alternatives of the channel and of the one it takes its songs from, the longest
    // queries first (the most particular rule wins), each with its element, read per table.
    std::vector<std::string> channels{settings.channel};
    if (!settings.ref_channel_songs.empty()) channels.push_back(settings.ref_channel_songs);
    std::vector<catalog::AlternativeRecord> alternatives = NUV_TRY(catalog.alternatives(channels));
    const auto query_length = [](const catalog::AlternativeRecord& rule) {
        return domain::utf8_characters(rule.title_query).size() + domain::utf8_characters(rule.category_query).size();
    };
    std::stable_sort(alternatives.begin(), alternatives.end(),
                     [&](const auto& left, const auto& right) { return query_length(left) > query_length(right); });
    std::map<std::string, IdSet> alternative_ids;
    for (const catalog::AlternativeRecord& rule : alternatives)
        alternative_ids[catalog_name(prefix, rule.table_element)].insert(rule.id_element);
    std::map<std::pair<std::string, std::int64_t>, catalog::RowMap> alternative_elements;
    for (const auto& [table, ids] : alternative_ids)
        for (catalog::RowMap& record : NUV_TRY(catalog.rows_by_column(table, "ID", sorted(ids)))) {
            const std::int64_t id = catalog::row_int(record, "id");
            alternative_elements.try_emplace({table, id}, std::move(record));
        }
    for (catalog::AlternativeRecord& rule : alternatives) {
        const auto element = alternative_elements.find({catalog_name(prefix, rule.table_element), rule.id_element});
        std::optional<catalog::RowMap> row;
        if (element != alternative_elements.end()) row = element->second;
        context.alternatives.push_back({std::move(rule), std::move(row)});
    }

    const std::vector<catalog::PlaylistStatusRecord> statuses =
        NUV_TRY(catalog.playlist_statuses(settings.channel, date, date));
    if (!statuses.empty()) reads.begin_time = statuses.front().runtime_start_day;

    IdSet filters;
    for (std::int64_t id : schedule::filter_ids_of_rows(rows)) filters.insert(id);
    if (!filters.empty()) reads.filter_names = NUV_TRY(catalog.filter_names(sorted(filters)));
    return reads;
}

}  // namespace nuv::engine
