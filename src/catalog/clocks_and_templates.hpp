#pragma once
// The catalog's clocks (the plan of one broadcast hour: a head row and its element rows),
// the clocks of shows, the users' rights to edit the hours a clock makes, copies of clocks,
// the lists the clock editor offers, a channel's timing settings, the weekly templates, the
// compositions and the manual playlists with the Filler. Records in catalog/clocks/
// (clock_records.hpp, clock_lookups.hpp, template_records.hpp), catalog/composition/
// (composition_records.hpp; the export file in composition_xml.hpp), catalog/playlists/
// (manual_playlist_records.hpp), the channel-copy options in catalog/chcopy/copy_tables.hpp, the
// timing settings in catalog/channels/time_correction.hpp; the pure rules (names of copies,
// checks of a head, rules lists, average lengths, referenced rows) in catalog/clocks/.
//
// The desktop program and the playout system read the same tables: every write stamps
// table_last_update in its own transaction, which rolls back whole on any failure. Element
// rows name the rows of other tables by the table's SQL name (prefix included, any case).
// A table the database does not have reads as one without rows.

#include "catalog/catalog_error.hpp"
#include "catalog/chcopy/copy_tables.hpp"
#include "catalog/channels/time_correction.hpp"
#include "catalog/clocks/clock_lookups.hpp"
#include "catalog/clocks/clock_records.hpp"
#include "catalog/clocks/template_records.hpp"
#include "catalog/composition/composition_records.hpp"
#include "catalog/playlists/manual_playlist_records.hpp"
#include "catalog/setup/rights_snapshot.hpp"
#include "catalog/tables/row_map.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

class ClocksAndTemplates {
public:
    // Reading clocks.

    // The clock with its elements (by Position, then ID) and the rows of every table element
    // (blocks and filters included, notes and parametric entries not), for the exports;
    // none when no clock has the id.
    virtual CatalogResult<std::optional<ClockRead>> read_clock(std::int64_t id) = 0;
    // The clock with each element paired with its row, for the editor: filter rows carry
    // "category" and "groupname"; notes and blocks have none. None when no clock has the id.
    virtual CatalogResult<std::optional<ClockFull>> read_clock_full(std::int64_t id) = 0;
    // A show's own clock in the same shape: the head is made from the show (its id, channel
    // and title as name, nothing else); none when no show has the id.
    virtual CatalogResult<std::optional<ClockFull>> read_show_clock(std::int64_t id) = 0;
    // The clocks of the channels (acronyms; "" is the common channel), by ID.
    virtual CatalogResult<std::vector<ClockRecord>> clocks_of_channels(std::span<const std::string> channels) = 0;
    // The elements of the clocks, grouped by clock and in Position order within one.
    virtual CatalogResult<std::vector<ClockElementOf>> clock_elements_of(std::span<const std::int64_t> clocks) = 0;

    // What the editors look up.

    // The lists a clock of the channel offers (an acronym no channel has gives lists of its
    // own rows, never a failure).
    virtual CatalogResult<ClockChoices> clock_choices(std::string_view channel) = 0;
    // The rows that the ids of the table (its SQL name, any case) stand for, in the order
    // asked, one per found id: filters with "category", "groupname" and "averagelength"
    // (ms, whole seconds); program segments as their program's row with the segment's own
    // keys (a segment whose program is gone gives none).
    virtual CatalogResult<std::vector<RowMap>> clock_element_refs(std::string_view table,
                                                                  std::span<const std::int64_t> ids) = 0;
    // The length a time-signal note of the category takes: the average length of its
    // time-signal clips (mark-out, or the duration without one, less the mark-in), rounded
    // to whole seconds; 0 without such clips.
    virtual CatalogResult<std::int64_t> time_signal_length(std::string_view category) = 0;
    // The names of the clocks that have these ids.
    virtual CatalogResult<std::map<std::int64_t, std::string>> clock_names(std::span<const std::int64_t> ids) = 0;
    // Each row of the channel's playlist of the day (by Position, then ID): the hour it
    // begins and the text that names its clock.
    virtual CatalogResult<std::vector<PlaylistRadioFile>> playlist_radio_files(std::string_view channel,
                                                                               domain::Date day) = 0;
    // The channel's timing settings; none for "ALL", the common channel, an acronym no
    // channel has, or a channel row that cannot be read.
    virtual std::optional<ChannelTimeCorrection> time_correction(std::string_view channel) = 0;

    // Rights and peers.

    // Every user of type "M", by name, with whether the user may edit the hours of the clock
    // (none: a new clock) of the channel: the clock's own row of user_clock_rights decides,
    // else the user's right on the daily schedule of the channel (full use may edit).
    virtual CatalogResult<std::vector<UserClockRight>> clock_users(std::optional<std::int64_t> clock,
                                                                   std::string_view channel) = 0;
    // The clocks whose hours the user may edit by their own rows (repeats kept).
    virtual CatalogResult<std::vector<std::int64_t>> user_editable_clocks(std::string_view user) = 0;
    // The channel-copy options of the channel; both lists empty for "ALL" and the common
    // channel, "canale {} non trovato" for an acronym no channel has.
    virtual CatalogResult<PeerChannels> peer_channels(std::string_view channel) = 0;

    // Writing clocks. `update_name` signs new change stamps (the computer's name); `now` is
    // the local time of the write.

    // Stores the head (a new clock when its id is 0; an existing one keeps its channel and
    // creation date) and the rights given (updated or added; rights of users not given stay)
    // and gives the clock's id. Refusals: "Nome già inserito" (the name of another clock of
    // the same channel, letter case ignored), "elemento non trovato (forse cancellato)".
    virtual CatalogResult<std::int64_t> save_clock(const ClockRecord& head, std::string_view update_name,
                                                   std::span<const UserClockRight> rights,
                                                   const domain::DateTime& now) = 0;
    // Stores the element rows of a clock or of a show's clock, in list order: the stored rows
    // are reused in ascending ID order, new ones added, the rest deleted; the elements' own
    // ids and positions do not choose the rows. Gives the rows' ids in list order. Refusals:
    // "Clock non trovato (forse cancellato)", "spettacolo non trovato (forse cancellato)".
    // `channel` (the clock's) only names the stamps.
    virtual CatalogResult<std::vector<std::int64_t>> save_clock_elements(
        std::string_view channel, std::span<const ClockElementRecord> elements, std::string_view update_name,
        std::int64_t owner, const domain::DateTime& now, ClockKind kind) = 0;
    // Copies the clock with its elements into the channel under the next free copy name
    // ("Jingles - Copy", "Jingles - Copy 2"...; the word "Copy" translated); its rights are
    // not copied. Gives the copy's id; "Clock non trovato (forse cancellato)" without the
    // source.
    virtual CatalogResult<std::int64_t> copy_clock(std::int64_t id, std::string_view channel,
                                                   std::string_view update_name, const domain::DateTime& now) = 0;

    // Weekly templates.

    // The template with its week (by day, begin hour, then ID; rows whose clock is gone are
    // left out); none when no template has the id.
    virtual CatalogResult<std::optional<TemplateRecord>> read_template(std::int64_t id) = 0;
    // ID, name, note and length of the clocks, in the order asked: an id asked twice gives
    // two summaries, an id no clock has gives none. No statement for an empty list.
    virtual CatalogResult<std::vector<ClockSummary>> clock_summaries(std::span<const std::int64_t> ids) = 0;
    // Stores the head (a new template when its id is 0; an existing one keeps its channel and
    // creation date) and gives the template's id. Refusals: "Nome già inserito" (the name of
    // another template of the same channel, letter case ignored), "elemento non trovato
    // (forse cancellato)". The caller checks the head with validate_template_name first.
    virtual CatalogResult<std::int64_t> save_template(const TemplateRecord& head, std::string_view update_name,
                                                      const domain::DateTime& now) = 0;
    // Stores the whole week of the template: rows whose id is a stored row of this template
    // are updated, the others added, the stored ids no row keeps any more deleted; the
    // template's ModifyDate becomes `now`. Gives the rows' ids in row order. Refusal:
    // "elemento non trovato (forse cancellato)" when the template is gone (nothing written).
    virtual CatalogResult<std::vector<std::int64_t>> save_template_week(
        std::string_view channel, std::span<const TemplateRow> rows, std::span<const std::int64_t> stored_ids,
        std::string_view update_name, std::int64_t template_id, const domain::DateTime& now) = 0;

    // Compositions.

    // The composition with its rows (by Position, then ID), each media row with the catalog
    // row it plays and that row's source folder (none for commands, for an element gone and
    // for a table the database lacks); none when no composition has the id.
    virtual CatalogResult<std::optional<CompositionRecord>> read_composition(std::int64_t id) = 0;
    // Stores the head (a new composition without an id) and all its rows, the stored rows
    // reused in Position order and the surplus deleted; with a marker command and rows, one
    // notice per channel that plays the composition. Gives the id, the log line and the
    // notices written. Refusals: "Descrizione già inserita" (another composition of the
    // channel or of the common channel, letter case ignored), "elemento non trovato (forse
    // cancellato)" (nothing written).
    virtual CatalogResult<CompositionSaveOutcome> save_composition(const CompositionSave& save) = 0;

    // Manual playlists and the Filler.

    // The playlist with its rows (by Position, then ID), each with the catalog row it plays
    // (one statement per element table as the rows spell it, letter case kept); none when
    // the database lacks either table or no playlist has the id.
    virtual CatalogResult<std::optional<ManualPlaylistRecord>> read_manual_playlist(std::int64_t id) = 0;
    // The lowest id among the playlists of the channel (acronym as stored, "" for the common
    // channel) with the description, compared as the database compares; the Filler is found
    // by kFillerDescription. None without a match or without the table.
    virtual CatalogResult<std::optional<std::int64_t>> find_manual_playlist(std::string_view channel,
                                                                            std::string_view description) = 0;
    // The segment rows of the programs, grouped by program in Segment order. No statement
    // for an empty list.
    virtual CatalogResult<std::vector<RowMap>> segments_of(std::span<const std::int64_t> programs) = 0;
    // Stores the head (a new playlist without an id) and all its rows, the stored rows reused
    // in Position order and the surplus deleted; a Filler saved without rows is deleted with
    // its head (the outcome's id is then 0). For a playlist that existed, with a marker
    // command, one notice per channel that plays it. Gives the id, the log lines and the
    // notices written. Refusals: "Descrizione riservata al Filler" (the Filler's description
    // on a playlist that is not one), "Descrizione già inserita" (another playlist of the
    // same channel, letter case ignored), "elemento non trovato (forse cancellato)"; nothing
    // is written then.
    virtual CatalogResult<ManualPlaylistSaveOutcome> save_manual_playlist(const ManualPlaylistSave& save) = 0;

    // Owned through the interface by the catalog that holds the area.
    virtual ~ClocksAndTemplates() = default;
};

// The area on a catalog with no database behind it. Clocks, templates, compositions, manual
// playlists live in the database only, so nothing is found, every list is empty, and every
// change is refused, as are the channel-copy options (a copy between channels needs the
// database too).
class ReadOnlyClocks : public ClocksAndTemplates {
public:
    CatalogResult<std::optional<ClockRead>> read_clock(std::int64_t) override { return std::optional<ClockRead>(); }
    CatalogResult<std::optional<ClockFull>> read_clock_full(std::int64_t) override {
        return std::optional<ClockFull>();
    }
    CatalogResult<std::optional<ClockFull>> read_show_clock(std::int64_t) override {
        return std::optional<ClockFull>();
    }
    CatalogResult<std::vector<ClockRecord>> clocks_of_channels(std::span<const std::string>) override {
        return std::vector<ClockRecord>();
    }
    CatalogResult<std::vector<ClockElementOf>> clock_elements_of(std::span<const std::int64_t>) override {
        return std::vector<ClockElementOf>();
    }
    CatalogResult<ClockChoices> clock_choices(std::string_view) override { return ClockChoices{}; }
    CatalogResult<std::vector<RowMap>> clock_element_refs(std::string_view, std::span<const std::int64_t>) override {
        return std::vector<RowMap>();
    }
    CatalogResult<std::int64_t> time_signal_length(std::string_view) override { return std::int64_t{0}; }
    CatalogResult<std::map<std::int64_t, std::string>> clock_names(std::span<const std::int64_t>) override {
        return std::map<std::int64_t, std::string>();
    }
    CatalogResult<std::vector<PlaylistRadioFile>> playlist_radio_files(std::string_view, domain::Date) override {
        return std::vector<PlaylistRadioFile>();
    }
    // No channels here, but the editors may open: the plain settings.
    std::optional<ChannelTimeCorrection> time_correction(std::string_view) override { return ChannelTimeCorrection{}; }
    CatalogResult<std::vector<UserClockRight>> clock_users(std::optional<std::int64_t>, std::string_view) override {
        return std::vector<UserClockRight>();
    }
    CatalogResult<std::vector<std::int64_t>> user_editable_clocks(std::string_view) override {
        return std::vector<std::int64_t>();
    }
    CatalogResult<PeerChannels> peer_channels(std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::int64_t> save_clock(const ClockRecord&, std::string_view, std::span<const UserClockRight>,
                                           const domain::DateTime&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<std::int64_t>> save_clock_elements(std::string_view,
                                                                 std::span<const ClockElementRecord>,
                                                                 std::string_view, std::int64_t,
                                                                 const domain::DateTime&, ClockKind) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::int64_t> copy_clock(std::int64_t, std::string_view, std::string_view,
                                           const domain::DateTime&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::optional<TemplateRecord>> read_template(std::int64_t) override {
        return std::optional<TemplateRecord>();
    }
    CatalogResult<std::vector<ClockSummary>> clock_summaries(std::span<const std::int64_t>) override {
        return std::vector<ClockSummary>();
    }
    CatalogResult<std::int64_t> save_template(const TemplateRecord&, std::string_view,
                                              const domain::DateTime&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<std::int64_t>> save_template_week(std::string_view, std::span<const TemplateRow>,
                                                                std::span<const std::int64_t>, std::string_view,
                                                                std::int64_t, const domain::DateTime&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::optional<CompositionRecord>> read_composition(std::int64_t) override {
        return std::optional<CompositionRecord>();
    }
    CatalogResult<CompositionSaveOutcome> save_composition(const CompositionSave&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::optional<ManualPlaylistRecord>> read_manual_playlist(std::int64_t) override {
        return std::optional<ManualPlaylistRecord>();
    }
    CatalogResult<std::optional<std::int64_t>> find_manual_playlist(std::string_view, std::string_view) override {
        return std::optional<std::int64_t>();
    }
    CatalogResult<std::vector<RowMap>> segments_of(std::span<const std::int64_t>) override {
        return std::vector<RowMap>();
    }
    CatalogResult<ManualPlaylistSaveOutcome> save_manual_playlist(const ManualPlaylistSave&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
};

}  // namespace nuv::catalog
