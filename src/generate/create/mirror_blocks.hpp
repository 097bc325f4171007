#pragma once
// Blocks: a run of rows of a day after a "BLOCKBEGIN name" note. A "blocks" clock element
// either copies a block's rows into its slot or, with BlockType 2, places one mirror row that
// stands for the block and carries its length. When a day is generated, the mirror rows that
// take their block from it (in the day itself and in later days) get the block's new length.
//
// That update comes in two steps so that a failed save never leaves a day mirroring a block
// that was not stored: the generated day's own mirror rows first (before the day is saved),
// then, once it is saved, the later days, each read and saved under its record lock so that a
// day someone has open is never overwritten behind the lock.

#include "catalog/daily/daily_row.hpp"
#include "catalog/daily/schedule_records.hpp"
#include "catalog/tables/log_entry.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "generate/params/generate_error.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog {
class Catalog;
}

namespace nuv::generate::create {

struct FillState;

// A BLOCKBEGIN note of a day of the channel: its whole title and its day.
using BlockBeginEntry = catalog::BlockBeginNote;

// The rows of a "blocks" clock element (clock, element) in its slot, from the block's rows in
// the day `source` (none when no day defines the block): BlockType 2 gives one mirror row with
// the block's length (the rows in background mode not counted) dated by its source, any other
// type copies of the rows with new keys.
std::vector<catalog::DailyRow> block_rows(FillState& fill, std::size_t clock, std::size_t element,
                                          catalog::DailyRow slot, const std::optional<domain::Date>& source,
                                          std::span<const catalog::DailyRow> block);

// The names of the blocks the rows define, each once, first seen first.
std::vector<std::string> block_names(std::span<const catalog::DailyRow> rows);

// The channel's BLOCKBEGIN notes with those of the generated day replaced by the generated
// rows' own, newest day first.
std::vector<BlockBeginEntry> block_begin_list(std::vector<BlockBeginEntry> entries, const domain::Date& generated,
                                              std::span<const catalog::DailyRow> generated_rows);

// The mirror row of day `day` takes the length of its block in the generated day: whether it
// changed (its length or its BlockDate).
bool update_mirror_row(catalog::DailyRow& row, const domain::Date& day, const domain::Date& generated,
                       std::span<const catalog::DailyRow> generated_rows);

// Updates the mirror rows of the day whose block, among `names`, comes from the generated day;
// the number of rows changed.
std::size_t update_mirror_rows(std::vector<catalog::DailyRow>& rows, const domain::Date& day,
                               const domain::Date& generated, std::span<const catalog::DailyRow> generated_rows,
                               std::span<const std::string> names, std::span<const BlockBeginEntry> entries);

// The generated day's blocks as later days mirror them.
struct GeneratedBlocks {
    std::string channel;
    domain::Date date{};
    std::vector<std::string> names;  // none: no later day can change
    std::vector<BlockBeginEntry> entries;  // the channel's BLOCKBEGIN notes, the generated day's replaced
    std::vector<catalog::DailyRow> rows;   // the generated day as its blocks were read
    std::int64_t in_day = 0;  // the generated day's own mirror rows changed
};

// First step, before the generated day is saved: its own mirror rows of its own blocks are
// updated in `rows`. Reads the channel's BLOCKBEGIN notes only when the day defines a block.
GenerateResult<GeneratedBlocks> update_own_mirrors(catalog::Catalog& catalog, std::string_view channel,
                                                   const domain::Date& generated,
                                                   std::vector<catalog::DailyRow>& rows);

// How later days are saved.
struct MirrorSaveSettings {
    std::int64_t time_correction_mode = 0;
    bool truncate_intro = false;
    std::string computer;  // upper case; also the holder of the days' record locks
    domain::DateTime now;
};

// A later day saved, with the number of its rows that changed.
struct MirrorDay {
    domain::Date date{};
    std::int64_t rows = 0;

    friend bool operator==(const MirrorDay&, const MirrorDay&) = default;
};

struct MirrorUpdate {
    std::vector<MirrorDay> days;  // in the order saved
    std::vector<catalog::LogEntry> log;  // of the saves, in order
    std::vector<std::string> held;  // "[{}] {}: aperto su {}, non aggiornato" for each day held elsewhere
    std::optional<GenerateError> error;  // the first catalog failure, which ended the update
};

// Second step, once the generated day is saved: every later day with a mirror row of one of
// its blocks is locked, read, updated and, when a row changed, saved, then unlocked. A day
// whose lock someone holds is left as it is, with a note. The days saved before a failure
// stay saved and are reported with it.
MirrorUpdate update_later_mirrors(catalog::Catalog& catalog, const GeneratedBlocks& blocks,
                                  const MirrorSaveSettings& settings);

}  // namespace nuv::generate::create
