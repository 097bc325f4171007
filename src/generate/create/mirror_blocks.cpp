/*
 * Turns blocks into rows of a slot and keeps the rows that mirror a block in step with its length.
 * During a fill, block_rows makes either one mirror row or copies of the block's rows. Afterwards
 * update_own_mirrors collects the generated day's blocks in a GeneratedBlocks and corrects that
 * day's mirrors, and update_later_mirrors takes the same object to correct the days after it. Both
 * go through update_mirror_rows, which picks the rows concerned, and update_mirror_row, which
 * measures the block. The object must come from the first step, since the second does nothing when
 * its names are empty.
 */
#include "generate/create/mirror_blocks.hpp"

#include "catalog/catalog.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "generate/create/slot_rows.hpp"
#include "generate/create/fill_state.hpp"
#include "generate/create/generated_rows.hpp"
#include "generate/plan/plan_records.hpp"
#include "schedule/advupdate/block_rows.hpp"
#include "schedule/daily/daily_model.hpp"
#include "schedule/daily/day_slots.hpp"
#include "schedule/dayexport/mirrored_blocks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <variant>

namespace nuv::generate::create {

namespace {

// The trailing space is part of the prefix, so what follows it is exactly the name: "BLOCKBEGIN
// News" defines "News".
constexpr std::string_view kBlockBegin = "BLOCKBEGIN ";
constexpr std::int64_t kBackgroundMode = catalog::ModeBackground;

bool is_named(std::span<const std::string> names, std::string_view title) {
    return std::find(names.begin(), names.end(), title) != names.end();
}

// Year first and zero-padded, always in the same form, since the text becomes part of a lock key.
std::string date_digits(const domain::Date& day) { return fmt::format("{:04}{:02}{:02}", day.year, day.month, day.day); }

std::string date_text(const domain::Date& day) { return fmt::format("{:02}/{:02}/{:04}", day.day, day.month, day.year); }

// Reads the day, brings its mirror rows up to date and saves it when one changed; the number
// of rows changed. The caller holds the day's record lock.
GenerateResult<std::size_t> update_later_day(catalog::Catalog& catalog, const GeneratedBlocks& blocks,
                                             const domain::Date& day, const MirrorSaveSettings& settings,
                                             MirrorUpdate& update) {
    std::vector<catalog::DailyRow> rows = NUV_TRY(catalog.daily_playlists().read_playlist(blocks.channel, day));
    // Only the rows in memory change here. When none did, the function returns before the status
    // read and the save, so the stored day is not rewritten.
    const std::size_t changed =
        update_mirror_rows(rows, day, blocks.date, blocks.rows, blocks.names, blocks.entries);
    if (changed == 0) return changed;
    const std::vector<catalog::PlaylistStatusRecord> statuses =
        NUV_TRY(catalog.daily_playlists().playlist_statuses(blocks.channel, day, day));
    const auto status = std::find_if(statuses.begin(), statuses.end(),
                                     [&](const catalog::PlaylistStatusRecord& record) { return record.day == day; });
    // A day without a status record is taken to start at 0.
    const std::int64_t day_start = status == statuses.end() ? 0 : status->runtime_start_day;

    schedule::DailyPlaylist playlist =
        schedule::daily::new_day(day, blocks.channel, day_start, settings.time_correction_mode, settings.truncate_intro);
    schedule::daily::replace_all_rows(playlist, std::move(rows));
    // A mirror's new length can move the rows after it, so start times are worked out again once
    // the rows are in the playlist and before day_save reads it.
    schedule::daily::recompute_start_times(playlist);
    catalog::PlaylistSaveOutcome saved =
        NUV_TRY(catalog.daily_playlists().save_playlist(
            schedule::daily::day_save(playlist, settings.computer, settings.now)));
    // Reached only when the save succeeded, as NUV_TRY leaves the function on failure; `days` and
    // `log` therefore hold nothing of a day that was not saved.
    update.log.insert(update.log.end(), std::make_move_iterator(saved.log.begin()),
                      std::make_move_iterator(saved.log.end()));
    update.days.push_back({day, static_cast<std::int64_t>(changed)});
    return changed;
}

}  // namespace

std::vector<catalog::DailyRow> block_rows(FillState& fill, std::size_t clock, std::size_t element,
                                          catalog::DailyRow slot, const std::optional<domain::Date>& source,
                                          std::span<const catalog::DailyRow> block) {
    const GenerationPlan& plan = *fill.plan;
    const catalog::ClockElementRecord& record = plan.clocks[clock].elements[element].element;
    // The element's values put into the slot from here on matter only to a mirror row. Copies take
    // nothing from the slot but its clock begin.
    slot.table_element = record.table_element;
    slot.title = record.title;
    slot.block_days = record.block_days;
    slot.block_type = record.block_type;
    slot.adjustable = false;
    slot.suspended = false;
    slot.chain = false;

    if (record.block_type == 2) {
        slot.block_date = source;
        // An empty block still gives its mirror row, but without a computed length and without the
        // block mark.
        if (!block.empty()) {
            std::int64_t length = 0;
            // Rows with marks 0 to 30000 and 500 to 10500 give 30000 + 10000 = 40000; a background
            // row adds nothing.
            for (const catalog::DailyRow& row : block)
                if (row.marks.executionmode != kBackgroundMode) length += row.marks.markout - row.marks.markin;
            slot.marks.markout = length;
            slot.duration = length;
            mark_block_row(slot.radiofileaudio);
        }
        return {std::move(slot)};
    }

    std::vector<catalog::DailyRow> copies;
    copies.reserve(block.size());
    // An empty block gives no copies, and replace_entry then leaves the slot's entry as it was.
    for (const catalog::DailyRow& row : block) {
        catalog::DailyRow copy = row;
        // The copy is a row of its own, so it must not carry the source row's id or key. Each key
        // advances fill.keys, so the order of the copies decides which key each one gets.
        copy.id = 0;
        copy.key = random_key(fill.keys);
        // Every copy gets the time of the clock element, not the one it had in the source day.
        copy.run_time = record.run_time;
        copy.clock_begin_hour = slot.clock_begin_hour;
        // The source row may come from another day, so its break date is set again for the day
        // being generated.
        schedule::set_break_date(copy, plan.date, plan.day_start);
        mark_block_row(copy.radiofileaudio);
        copies.push_back(std::move(copy));
    }
    return copies;
}

std::vector<std::string> block_names(std::span<const catalog::DailyRow> rows) {
    std::vector<std::string> names;
    for (const catalog::DailyRow& row : rows) {
        if (domain::equals_ascii_ci(row.table_element.text(), "EMPTYROW") || !row.title.starts_with(kBlockBegin)) continue;
        std::string name = row.title.substr(kBlockBegin.size());
        // Names are compared exactly, so two names that differ only in case count as two blocks.
        if (!is_named(names, name)) names.push_back(std::move(name));
    }
    return names;
}

std::vector<BlockBeginEntry> block_begin_list(std::vector<BlockBeginEntry> entries, const domain::Date& generated,
                                              std::span<const catalog::DailyRow> generated_rows) {
    // Stored notes of the generated day describe its rows before this run; keeping them would let
    // a block the new rows no longer define still count as defined.
    std::erase_if(entries, [&](const BlockBeginEntry& entry) { return entry.day == generated; });
    for (const catalog::DailyRow& row : generated_rows)
        if (catalog::element_table_class(row.table_element) == catalog::TableClass::Note &&
            row.title.starts_with(kBlockBegin))
            entries.push_back({row.title, generated});
    // Stable, so notes of the same day keep their order. Notes of days 3 and 5 with generated day
    // 4 come out as 5, 4, 3.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BlockBeginEntry& a, const BlockBeginEntry& b) { return a.day > b.day; });
    return entries;
}

bool update_mirror_row(catalog::DailyRow& row, const domain::Date& day, const domain::Date& generated,
                       std::span<const catalog::DailyRow> generated_rows) {
    // Breaks at a fixed time of day belong to the day that defines the block.
    const std::vector<catalog::DailyRow> block =
        schedule::advupdate::block_rows(generated_rows, row.title, day != generated);
    // Sums on-air durations, where block_rows sums the marks. A block with no rows gives 0.
    std::int64_t length = 0;
    for (const catalog::DailyRow& member : block)
        if (member.marks.executionmode != kBackgroundMode) length += member.on_air_duration;
    // These two fields are written even when the answer turns out false, so a caller that wants an
    // unchanged row left alone must pass a copy.
    row.marks.markout = length;
    row.duration = length;
    const bool changed = length != row.on_air_duration || row.block_date != generated;
    if (changed) {
        row.block_date = generated;
        row.on_air_mark_in = row.marks.markin;
        row.on_air_mark_out = length;
        // A mark-in beyond the block's end would give a negative duration, hence the floor: length
        // 40000 with mark-in 500 gives 39500, with mark-in 50000 gives 0.
        row.on_air_duration = std::max<std::int64_t>(0, length - row.marks.markin);
    }
    return changed;
}

std::size_t update_mirror_rows(std::vector<catalog::DailyRow>& rows, const domain::Date& day,
                               const domain::Date& generated, std::span<const catalog::DailyRow> generated_rows,
                               std::span<const std::string> names, std::span<const BlockBeginEntry> entries) {
    if (names.empty()) return 0;
    std::size_t changed = 0;
    for (catalog::DailyRow& row : rows) {
        if (!schedule::daily_row_is_block(row) || !is_named(names, row.title)) continue;
        // A matching name is not enough: the same block may be defined on several days, and a row
        // whose source is another day keeps its length.
        if (schedule::dayexport::block_source_date(entries, row.title, row.block_days, day) != generated) continue;
        // Tried on a copy, because update_mirror_row writes to the row before it knows whether
        // anything changed.
        catalog::DailyRow updated = row;
        if (!update_mirror_row(updated, day, generated, generated_rows)) continue;
        row = std::move(updated);
        ++changed;
    }
    return changed;
}

GenerateResult<GeneratedBlocks> update_own_mirrors(catalog::Catalog& catalog, std::string_view channel,
                                                   const domain::Date& generated,
                                                   std::vector<catalog::DailyRow>& rows) {
    GeneratedBlocks blocks;
    blocks.channel = std::string(channel);
    blocks.date = generated;
    std::vector<std::string> names = block_names(rows);
    // Returns with `names` empty, which also makes update_later_mirrors stop at once.
    if (names.empty()) return blocks;
    std::vector<BlockBeginEntry> entries = NUV_TRY(catalog.daily_playlists().block_begin_notes(channel));
    blocks.entries = block_begin_list(std::move(entries), generated, rows);
    // A snapshot from before the mirrors are updated. Blocks are measured on it while `rows`
    // changes, so one updated mirror cannot alter the length found for the next, and later days
    // are measured on the same rows.
    blocks.rows = rows;
    blocks.in_day = static_cast<std::int64_t>(
        update_mirror_rows(rows, generated, generated, blocks.rows, names, blocks.entries));
    // Moved only now, since the update above still reads the local list.
    blocks.names = std::move(names);
    return blocks;
}

MirrorUpdate update_later_mirrors(catalog::Catalog& catalog, const GeneratedBlocks& blocks,
                                  const MirrorSaveSettings& settings) {
    MirrorUpdate update;
    if (blocks.names.empty()) return update;
    auto mirrors = catalog.daily_playlists().playlist_blocks(blocks.channel, blocks.date);
    if (!mirrors) {
        update.error = GenerateError(std::move(mirrors).error());
        return update;
    }
    std::vector<domain::Date> days;
    // Strictly later days only, as the generated day was handled in the first step. A day with
    // several matching mirrors is listed once, so it is locked and saved at most once.
    for (const catalog::MirrorBlock& mirror : *mirrors)
        if (mirror.day > blocks.date && is_named(blocks.names, mirror.title) &&
            std::find(days.begin(), days.end(), mirror.day) == days.end())
            days.push_back(mirror.day);

    const std::string playlist_table = catalog.tables().table_name("playlist");
    for (const domain::Date& day : days) {
        // The day is read and saved under its record lock, as a user's tab would hold it: a day
        // open elsewhere (in a tab of this server too) is left to whoever holds it.
        const std::string key = fmt::format("{}:{}:{}", playlist_table, blocks.channel, date_digits(day));
        auto lock = catalog.elements().lock_key(key, settings.computer);
        if (!lock) {
            update.error = GenerateError(std::move(lock).error());
            return update;
        }
        // A held day is noted and skipped, and the loop goes on; only a catalog failure ends the
        // update.
        if (const auto* held = std::get_if<catalog::LockHeldBy>(&*lock)) {
            update.held.push_back(fmt::format("[{}] {}: aperto su {}, non aggiornato", blocks.channel,
                                              date_text(day), held->lock_name));
            continue;
        }
        GenerateResult<std::size_t> done = update_later_day(catalog, blocks, day, settings, update);
        // Unlocked before the result is looked at, so a day whose update failed does not stay
        // locked by this computer.
        catalog.elements().unlock_key(key, settings.computer);
        if (!done) {
            update.error = std::move(done).error();
            return update;
        }
    }
    return update;
}

}  // namespace nuv::generate::create
