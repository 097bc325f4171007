#pragma once
// ViewStore: where one channel's saved grid views lie, shared with the desktop program.
// Views are settings documents named {view}.xml in one folder per grid table under the
// shared folder's Data/View/Zentaro (one subfolder per channel); each computer's
// last-used view of a table is recorded as a key of that computer's own configuration
// file; the desktop program's default views lie in the root folder by channel kind.
//
// Table names, suffixes, view names and computer names reach these paths from clients
// and the database, so every path is built with join_under: a name that is not one plain
// file name (empty, "." or "..", or holding '/', '\', ':' or NUL) gives no path, and the
// caller treats it as "no view". Names are refused, never rewritten.
//
// The paths are names for messages; the files are reached beneath a folder held open
// (open_folder.hpp): the views folder and the index beneath `base`, the default views beneath
// `root`, both opened as the administrator's folders, and every folder and file below them
// looked up with links refused. Anyone on the station may write the views folder, and a
// link planted there (at a channel's, a table's or a computer's folder, or at a view's
// name) would otherwise take a save, a read or a deletion anywhere the server may write.

#include "config/channel_kind.hpp"
#include "config/config_error.hpp"
#include "config/folders.hpp"
#include "config/settings_doc.hpp"
#include "domain/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::config {

struct ViewStore {
    std::filesystem::path root;  // the root folder, holding the default views
    // The administrator's folder that holds the views folder and the index: the shared
    // folder, or the folder given for views alone (in_folder).
    std::filesystem::path base;
    // {shared}/Data/View/Zentaro/{channel}, or that folder itself for the channel codes
    // all, cmn, common (any letter case) and the empty code; none for a channel code
    // that cannot name a folder.
    std::optional<std::filesystem::path> views;
    std::string computer;      // the folder of this computer's last-used view files
    std::string table_prefix;  // the catalog's table prefix, possibly empty
    // The document recording last-used view names (the computer's own configuration
    // file); without one, last-used views are neither read nor recorded.
    std::optional<std::filesystem::path> index;
    ChannelKind kind = ChannelKind::Radio;

    ViewStore(const Folders& folders, std::string_view channel, ChannelKind kind, std::string_view table_prefix);

    // Views kept in a folder of their own, with no index: the folder is `base` and `views`.
    void keep_in_folder(const std::filesystem::path& folder);

    // "{prefix}_{table}", or the table itself without a prefix and for the two tables
    // whose views are shared by every channel table: "COMPOSITIONS" and "MANUALPLAYLIST"
    // (compared byte for byte).
    std::string qualified_table(std::string_view table) const;
    // {views}/{qualified table}{suffix}; the two fixed tables take no suffix.
    std::optional<std::filesystem::path> table_folder(std::string_view table, std::string_view suffix) const;
    // {table folder}/{view}.xml.
    std::optional<std::filesystem::path> view_path(std::string_view table, std::string_view suffix,
                                                   std::string_view view) const;
    // The saved views of a table: the names of the table folder's entries ending in ".xml"
    // (any letter case) without it, sorted by their lower-cased forms. A folder that cannot
    // be listed (a link on its way included) gives none; an entry that is a link is left out.
    std::vector<std::string> list_views(std::string_view table, std::string_view suffix) const;
    // The view file at a path this store gave (view_path, last_view_path) beneath `base`;
    // none when it does not exist. A link on the way is ConfigError::Outside.
    ConfigResult<std::optional<SettingsDoc>> read_view(const std::filesystem::path& file) const;
    // The desktop program's default view of a table (vb_view_path) beneath `root`; none when
    // there is none.
    ConfigResult<std::optional<SettingsDoc>> read_default_view(std::string_view table, std::string_view suffix) const;
    // Writes the view file at a path this store gave, making its missing folders.
    ConfigResult<void> write_view(const std::filesystem::path& file, const SettingsDoc& view) const;
    // Removes the view file at a path this store gave (a link there is removed itself); a
    // missing file or folder counts as removed.
    ConfigResult<void> remove_view(const std::filesystem::path& file) const;
    // The desktop program's default view: {root}/View/{Radio|Tv|TvMusic}/Zentaro/{table}{suffix}.xml
    // (the table without the prefix; the fixed tables without the suffix).
    std::optional<std::filesystem::path> vb_view_path(std::string_view table, std::string_view suffix) const;
    // "{qualified table}{suffix}-LASTVIEW", or the fixed key of a fixed table.
    std::string last_view_key(std::string_view table, std::string_view suffix) const;
    // {views}/Last/{computer}/{qualified table}{suffix}.xml, or the fixed file of a fixed table.
    std::optional<std::filesystem::path> last_view_path(std::string_view table, std::string_view suffix) const;
    // The recorded last-used view, trimmed; none when nothing (or only white space) is
    // recorded or the index cannot be read.
    std::optional<std::string> read_last_view(std::string_view table, std::string_view suffix) const;
    // Records the last-used view (none removes the record). Writes the index only when the
    // recorded text changes; load and save errors are returned.
    ConfigResult<void> set_last_view(std::string_view table, std::string_view suffix,
                                            std::optional<std::string_view> view) const;
};

}  // namespace nuv::config
