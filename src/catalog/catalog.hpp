#pragma once
// Catalog: the one road to a station's stored data. The engine's handlers, the playlist
// generator, the imports, the exports and program start reach the catalog only through this
// interface. Every operation is synchronous: it returns when its database work is done.
// One thread owns the catalog and calls it one operation at a time; nothing inside is locked.
// Failures come back as CatalogError; no operation stops the process.
//
// The interface has 160 operations in a fixed order. An operation is declared here when it
// is built; the table says where each one is built or will be.
//
//   No. operation                        built in / to come with
//    1  tables                           mysql/mysql_catalog
//    2  channel_choices                  mysql/mysql_catalog
//    3  current_channel                  mysql/mysql_catalog
//    4  resolve_channel                  mysql/mysql_catalog
//    5  read_table                       mysql/table_reader
//    6  read_detail_table                mysql/mysql_catalog (detail_tables, mysql/table_reader)
//    7  last_update                      mysql/mysql_catalog (db/last_update)
//    8  users_and_rights                 mysql/users_db
//    9  source_path                      mysql/mysql_catalog
//   10  delete_elements                  to come: deletion of elements
//   11  read_element                     to come: elements and sheets
//   12  new_element                      to come: elements and sheets
//   13  sheet_choices                    to come: elements and sheets (mysql/lookup_lists)
//   14  lock_record                      to come: elements and sheets (db/locks)
//   15  unlock_record                    to come: elements and sheets (db/locks)
//   16  lock_key                         to come: elements and sheets (db/locks)
//   17  unlock_key                       to come: elements and sheets (db/locks)
//   18  release_locks                    to come: elements and sheets (db/locks)
//   19  translate                        mysql/mysql_catalog
//   20  save_element                     to come: elements and sheets
//   21  edit_elements                    to come: elements and sheets
//   22  pick_elements                    to come: elements and sheets
//   23  table_name                       mysql/mysql_catalog
//   24  count_file_users                 mysql/mysql_catalog
//   25  search_songs                     to come: elements and sheets
//   26  read_filter                      mysql/filter_db
//   27  read_rule                        to come: rules and filters
//   28  ref_channels                     to come: playlists and generation data
//   29  clocks_of_channels               to come: playlists and generation data
//   30  clock_elements_of                to come: playlists and generation data
//   31  visible_rows                     to come: playlists and generation data
//   32  rows_of_channels                 to come: playlists and generation data
//   33  save_generation_log              to come: playlists and generation data
//   34  templates_of_type                to come: playlists and generation data
//   35  generation_log                   to come: playlists and generation data
//   36  last_transmitted                 to come: playlists and generation data
//   37  transmitted_history              to come: playlists and generation data
//   38  scheduled_history                to come: playlists and generation data
//   39  last_plays                       to come: playlists and generation data
//   40  song_artists                     to come: playlists and generation data
//   41  songs_of_artists                 to come: playlists and generation data
//   42  artist_packets                   to come: playlists and generation data
//   43  song_packets                     to come: playlists and generation data
//   44  filter_sheet_lists               to come: rules and filters
//   45  filter_detail_choices            to come: rules and filters
//   46  distinct_values                  to come: rules and filters
//   47  apply_filter                     to come: rules and filters
//   48  simple_filters                   to come: rules and filters
//   49  commercial_schedule              to come: elements and sheets (commercial_schedule)
//   50  read_composition                 to come: clocks, templates, compositions
//   51  save_composition                 to come: clocks, templates, compositions
//   52  read_manual_playlist             to come: clocks, templates, compositions
//   53  time_correction                  to come: clocks, templates, compositions
//   54  find_manual_playlist             to come: clocks, templates, compositions
//   55  rows_by_ids                      to come: clocks, templates, compositions
//   56  segments_of                      to come: clocks, templates, compositions
//   57  save_manual_playlist             to come: clocks, templates, compositions
//   58  read_clock_full                  to come: clocks, templates, compositions
//   59  clock_choices                    to come: clocks, templates, compositions
//   60  clock_users                      to come: clocks (rows read by mysql/users_db)
//   61  clock_element_refs               to come: clocks, templates, compositions
//   62  time_signal_length               to come: clocks, templates, compositions
//   63  save_clock                       to come: clocks, templates, compositions
//   64  read_show_clock                  to come: clocks, templates, compositions
//   65  save_show_clock                  to come: clocks, templates, compositions
//   66  copy_clock                       to come: clocks, templates, compositions
//   67  read_clock                       to come: clocks, templates, compositions
//   68  clock_summaries                  to come: clocks, templates, compositions
//   69  read_template                    to come: clocks, templates, compositions
//   70  save_template                    to come: clocks, templates, compositions
//   71  save_template_week               to come: clocks, templates, compositions
//   72  read_playlist                    to come: playlists and generation data
//   73  playlist_element_refs            to come: playlists and generation data
//   74  playlist_statuses                to come: playlists and generation data
//   75  save_playlist                    to come: playlists and generation data
//   76  delete_playlist                  to come: playlists and generation data
//   77  colors                           to come: playlists and generation data
//   78  playlist_settings                to come: playlists and generation data
//   79  rows_by_column                   to come: playlists and generation data
//   80  alternatives                     to come: playlists and generation data
//   81  replace_filters                  to come: playlists and generation data
//   82  filter_error_counts              to come: playlists and generation data
//   83  filter_names                     to come: playlists and generation data
//   84  block_begin_notes                to come: playlists and generation data
//   85  playlist_blocks                  to come: playlists and generation data
//   86  set_playlist_exported            to come: playlists and generation data
//   87  propagate_playlist_edit          to come: playlists and generation data
//   88  element_files                    to come: playlists and generation data
//   89  set_media_exist                  to come: playlists and generation data
//   90  sources                          to come: playlists and generation data
//   91  playlist_import_settings         to come: playlists and generation data
//   92  find_by_keys                     to come: playlists and generation data
//   93  rows_in_category                 to come: playlists and generation data
//   94  songs_sharing_artists            to come: playlists and generation data
//   95  artists_by_song                  to come: playlists and generation data
//   96  update_playlists_on_media_modified  to come: playlists and generation data
//   97  playlists_with_elements          to come: playlists and generation data
//   98  refresh_playlist_segment         to come: playlists and generation data
//   99  drop_removed_segments            to come: playlists and generation data
//  100  hosmer_mode                      to come: setup and users
//  101  channel_table_rows               to come: rules and filters
//  102  database_name                    mysql/mysql_catalog
//  103  read_fields                      to come: rules and filters
//  104  user_right_id                    to come: setup and users
//  105  field_values                     to come: elements and sheets
//  106  reload_channels                  mysql/mysql_catalog
//  107  set_length_zeroes                mysql/mysql_catalog
//  108  last_code                        to come: elements and sheets
//  109  set_last_code                    to come: elements and sheets
//  110  save_setup_record                to come: setup and users
//  111  media_file_list                  to come: playlists and generation data
//  112  touch_playlist_status            to come: playlists and generation data
//  113  scheduler_color_timespan         to come: playlists and generation data
//  114  play_history                     to come: playlists and generation data
//  115  playlist_radio_files             to come: clocks, templates, compositions
//  116  clock_names                      to come: clocks, templates, compositions
//  117  user_editable_clocks             to come: clocks, templates, compositions
//  118  adv_import_settings              to come: playlists and generation data
//  119  commercial_codes                 to come: playlists and generation data
//  120  commercials_by_code              to come: playlists and generation data
//  121  calendar_events                  to come: playlists and generation data
//  122  template_hour_elements           to come: playlists and generation data
//  123  find_command                     to come: playlists and generation data
//  124  delete_command                   to come: playlists and generation data
//  125  ref_channel                      mysql/mysql_catalog
//  126  split_clips                      to come: elements and sheets
//  127  automations                      to come: elements and sheets
//  128  channel_automations              to come: elements and sheets
//  129  save_rule_or_filter              to come: rules and filters
//  130  media_conversions                to come: media data and exchange files
//  131  media_sources                    to come: elements and sheets
//  132  table_channel                    to come: media data and exchange files
//  133  default_source                   to come: media data and exchange files
//  134  find_by_file                     to come: media data and exchange files
//  135  adv_import_path                  to come: media data and exchange files
//  136  existing_codes                   to come: media data and exchange files
//  137  data_import_path                 to come: media data and exchange files
//  138  date_columns                     to come: media data and exchange files
//  139  existing_code_tracks             to come: media data and exchange files
//  140  write_external_rows              to come: media data and exchange files
//  141  rows_changed_since               to come: media data and exchange files
//  142  write_media_metadata             to come: media data and exchange files
//  143  recycle_bin_enabled              to come: recycle bin
//  144  file_users                       to come: recycle bin
//  145  add_to_recycle_bin               to come: recycle bin
//  146  recycle_bin_entries              to come: recycle bin
//  147  remove_from_recycle_bin          to come: recycle bin
//  148  channels_owning_table            to come: channel transfers
//  149  find_sent_copy                   to come: channel transfers
//  150  send_element                     to come: channel transfers
//  151  peer_channels                    to come: clocks, templates, compositions
//  152  copy_channel_table               to come: channel transfers
//  153  song_packet                      to come: elements and sheets
//  154  save_song_packet                 to come: elements and sheets
//  155  read_artist_packet               to come: elements and sheets
//  156  artist_names                     to come: elements and sheets
//  157  save_artist_packet               to come: elements and sheets
//  158  delete_packets                   to come: elements and sheets
//  159  filter_tree                      to come: rules and filters
//  160  filter_ids                       to come: rules and filters
//
// Table arguments are catalog table names ("songs", "clock_list"), turned into SQL names by
// the backend. Channel arguments are channel codes: an acronym, "ALL" or "CMN".

#include "catalog/catalog_error.hpp"
#include "catalog/filters/filter_records.hpp"
#include "catalog/rights.hpp"
#include "config/channel_kind.hpp"
#include "domain/date_time.hpp"
#include "domain/length.hpp"
#include "grid/grid_model.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// One table of the catalog's table list.
struct TableInfo {
    std::string name;     // the catalog table name, lower case
    std::string caption;  // Italian display name
    std::string group;    // the group caption: "Libreria", "Palinsesto", "Strumenti", "Impostazioni"

    friend bool operator==(const TableInfo&, const TableInfo&) = default;
};

using config::ChannelKind;

// A channel argument resolved: the channel's acronym as stored, "ALL" or "CMN", with the
// length format and kind of its channel (of the first channel for "ALL" and "CMN").
struct ResolvedChannel {
    std::string code;
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;
    ChannelKind kind = ChannelKind::Radio;

    friend bool operator==(const ResolvedChannel&, const ResolvedChannel&) = default;
};

// One entry of the channel selector: ("ALL", "<Tutti>"), ("CMN", "<Comune>") or a channel's
// (acronym, name).
struct ChannelChoice {
    std::string code;
    std::string label;

    friend bool operator==(const ChannelChoice&, const ChannelChoice&) = default;
};

class Catalog {
public:
    virtual ~Catalog() = default;

    // 1: the catalog tables present in the database.
    virtual std::vector<TableInfo> tables() const = 0;
    // 2: ("ALL", "<Tutti>"), ("CMN", "<Comune>"), then every channel's (acronym, name).
    virtual std::vector<ChannelChoice> channel_choices() const = 0;
    // 3: the code of the working channel, as given at start.
    virtual std::string current_channel() const = 0;
    // 4: none for an acronym that no channel has.
    virtual std::optional<ResolvedChannel> resolve_channel(std::string_view channel) const = 0;
    // 5: the table's rows of the channel with their grid schema (layout, computed and display
    // columns); UnknownTable for a name not in the table list.
    virtual CatalogResult<grid::GridData> read_table(std::string_view table, std::string_view channel) = 0;
    // 6: the child rows of one parent record (table_group_columns); UnknownTable for a table
    // without children, or naming the child table when it is absent.
    virtual CatalogResult<grid::GridData> read_detail_table(std::string_view table, std::int64_t parent,
                                                            std::string_view channel) = 0;
    // 7: when the table last changed for the channel (for "ALL" and "CMN": for any channel);
    // none when nothing says, also for an unknown channel. Never fails.
    virtual std::optional<domain::DateTime> last_update(std::string_view table, std::string_view channel) = 0;
    // 8: every user and every user right.
    virtual CatalogResult<RightsSnapshot> users_and_rights() = 0;
    // 9: the folder of a media source; none when there is none or it cannot be read.
    virtual std::optional<std::string> source_path(std::int64_t source_id) = 0;
    // 19: the text in the user's language; the text itself without a translator.
    virtual std::string translate(std::string_view text) const = 0;
    // 23: the table's SQL name, unquoted.
    virtual std::string table_name(std::string_view table) const = 0;
    // 24: whether a record of the table uses the file (by name, or by a path ending in
    // "\" and the name); false on any failure.
    virtual bool count_file_users(std::string_view table, std::string_view file_name) = 0;
    // 26: the filter with its details; none when no filter has the id.
    virtual CatalogResult<std::optional<Filter>> read_filter(std::int64_t id) = 0;
    // 102: the schema name of the connection.
    virtual std::string database_name() const = 0;
    // 106: reads the channel list again; a failure keeps the previous one.
    virtual void reload_channels() = 0;
    // 107: whether durations are written with their leading zeros.
    virtual void set_length_zeroes(bool length_zeroes) = 0;
    // 125: the channel whose rows of the table the channel uses (its RefChannel setting, or
    // its own acronym); none for "ALL", "CMN" and unknown channels.
    virtual std::optional<std::string> ref_channel(std::string_view channel, std::string_view table) const = 0;
};

}  // namespace nuv::catalog
