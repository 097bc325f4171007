#pragma once
// The commercials of a day open in a schedule tab (or loaded for its generation): the break
// lists gathered from the channel's commercials documents, merged under the day's ADVSPACE
// notes, the commercials a day's document names added to the catalog when it lacks them, and
// the lengths of breaks, clock events and mark-ignoring media rows made those of the media
// that will play. The advertising import, the generation of a day and the scheduler's edits
// call them; the pure work is schedule/advupdate's. Catalog failures and unreadable documents
// count as nothing found: a spot then becomes an error row of the merge, or adds no length.

#include "catalog/daily/daily_row.hpp"
#include "catalog/daily/schedule_records.hpp"
#include "domain/date.hpp"
#include "schedule/advupdate/break_lists.hpp"
#include "schedule/advupdate/filler_lists.hpp"
#include "schedule/editing/row_bound.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {
class DailyPlaylists;
}  // namespace nuv::catalog

namespace nuv::config {
class SettingsDoc;
}  // namespace nuv::config

namespace nuv::engine {

struct Engine;
struct OpenSchedule;
struct SessionContext;

namespace advsched {

// The break lists of one date: its commercials document in the lists folder (the ".filler"
// copy beside it instead, when the channel reads filled lists and that copy is a regular
// file), jingles added, each spot completed with its commercial of the channel or the common
// channel. A missing or unreadable document gives no lists.
std::vector<schedule::advupdate::BreakList> read_day_break_lists(catalog::DailyPlaylists& catalog,
                                                                 const catalog::ChannelAdvSettings& settings,
                                                                 std::string_view lists_folder,
                                                                 const domain::Date& date,
                                                                 const schedule::advupdate::JingleCodes& jingles);

// The lists of a broadcast day: the date's, then (with a positive day start) the next date's
// for the hours past midnight, and with `with_schedule` the spots the channel's commercials
// schedule document ("CommercialsSchedule.xml" in the lists folder) plans for the day.
std::vector<schedule::advupdate::BreakList> day_break_lists(catalog::DailyPlaylists& catalog,
                                                            const catalog::ChannelAdvSettings& settings,
                                                            std::string_view lists_folder, const domain::Date& date,
                                                            std::int64_t day_start, bool with_schedule);

// Merges the day's lists into the tab's rows as spot rows after their ADVSPACE notes (with
// `insert_unassigned`, breaks no note takes get a note of their own). True when rows changed;
// start times are computed again then, and the caller adds the undo step and saves. Refused,
// with the day as it was, when the merged day would pass the bound of a document's rows.
schedule::editing::Bounded<bool> merge_day_commercials(Engine& engine, OpenSchedule& tab,
                                                       const catalog::ChannelAdvSettings& settings,
                                                       std::string_view lists_folder, bool insert_unassigned);

// The break keys of the fixed-time ADVSPACE notes of the rows, "h" and the note's HHMM, each
// once in order of first appearance; rows with the Errors flag are passed over.
std::vector<std::string> fixed_break_keys(std::span<const catalog::DailyRow> rows);

// One commercial a day's document names.
struct ListEntry {
    std::string code;
    std::string title;
    std::string file;

    friend bool operator==(const ListEntry&, const ListEntry&) = default;
};

// The commercials the document names under the keys' sections, in key and spot order: spots
// are read while "title{n}" or "file{n}" is not empty; a code named before is not taken again.
std::vector<ListEntry> list_entries(const config::SettingsDoc& document, std::span<const std::string> keys);

// Adds to the commercials table the commercials that the day's document names for the tab's
// fixed-time breaks and that the target channel (empty: the common channel) does not have,
// its own or the common channel's (for the common channel only its own count). The notes for
// the reply: "{code}: {error}" for each commercial not saved, then "{n} commercial aggiunte
// dalla lista del giorno". Without a fixed-time break nothing is read or asked.
std::vector<std::string> add_list_commercials(Engine& engine, const SessionContext& context, OpenSchedule& tab,
                                              std::string_view lists_folder, std::string_view target_channel);

// Where the configuration (SchedImportAdvToDb, in any letter case) has the commercials of a
// day's list added: "COMMON" the common channel (the empty text), "LOCAL" the day's channel;
// none for anything else, and none when the engine has no shared folder.
std::optional<std::string> list_commercials_target(const Engine& engine, std::string_view channel);

// Makes the lengths of the given rows (by row id; all rows without a list) those of the media
// that will play: media rows that ignore their marks, BREAK notes from their lists (gathered
// only when the lists folder is set), CLOCKEVENTS notes from the clock events of the automation
// template (the calendar's, else the playout configuration's). Each media file is probed once
// per call. True when a length changed; start times are computed again then.
bool update_breaks_from_playout_config(Engine& engine, OpenSchedule& tab,
                                       std::optional<std::span<const std::int64_t>> row_ids,
                                       const catalog::ChannelAdvSettings& settings, std::string_view lists_folder);

// The folder whose commercials documents give a channel's break lengths: its lists folder, else
// the playout's banners folder "{shared}/Data/{channel}/ADVBanner/" when the engine has a shared
// folder (no channel level for the common channel), else none (the empty text).
std::string commercials_folder(const Engine& engine, const catalog::ChannelAdvSettings& settings);

// update_breaks_from_playout_config with the tab channel's settings and commercials folder.
bool refresh_tab_commercials(Engine& engine, OpenSchedule& tab, std::optional<std::span<const std::int64_t>> row_ids);

}  // namespace advsched

}  // namespace nuv::engine
