/*
 * Works out where saved views and last-used records lie, and loads, saves, lists and deletes them
 * beneath a folder held open. The constructor settles the folders and the index, and
 * keep_in_folder may redirect them; the other methods are const and derive their paths from those
 * fields. A path method gives none when a name is refused, and a caller hands a path it got back
 * to read_view, write_view or remove_view, which resolve it against `base` again. Last-used names
 * take another route, as keys in the "root" section of the index document.
 */
#include "config/view_store.hpp"

#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "config/settings_doc.hpp"
#include "domain/text.hpp"

namespace nuv::config {

namespace {

// The two tables whose views and last-used records have names of their own.
struct FixedTable {
    std::string_view table;
    std::string_view last_view_file;
    std::string_view last_view_key;
};
constexpr FixedTable kFixedTables[] = {
    {"COMPOSITIONS", "COMPOSITIONS_compositions", "COMPOSITIONS-COMPOSITIONS-LASTVIEW"},
    {"MANUALPLAYLIST", "MANUALPLAYLIST_manualplaylist", "MANUALPLAYLIST-PLAYLIST-LASTVIEW"},
};

// The result points into a constant table, so it stays valid for the whole run. The comparison is
// exact: "compositions" is not a fixed table and takes prefix and suffix like any other name.
const FixedTable* fixed_table(std::string_view table) {
    for (const auto& fixed : kFixedTables)
        if (fixed.table == table) return &fixed;
    return nullptr;
}

// Channel codes whose views are the common ones, kept in the views folder itself.
bool is_common_channel(std::string_view channel) {
    return channel.empty() || domain::equals_ascii_ci(channel, "all") || domain::equals_ascii_ci(channel, "cmn") ||
           domain::equals_ascii_ci(channel, "common");
}

// The joined path of a view file (none when a name was refused) with ".xml" appended.
std::optional<std::filesystem::path> xml_file(std::optional<std::filesystem::path> file) {
    // Appends to the last component without a separator, so the view "a.b" becomes "a.b.xml".
    // Replacing the extension instead would give "a.xml" and make two views share one file.
    if (file) *file += ".xml";
    return file;
}

// The name of a folder entry without ".xml" (any letter case), when it has that extension
// after a '.' that is not the name's first character.
std::optional<std::string_view> view_name(std::string_view entry) {
    const auto parts = split_extension(entry);
    if (!parts || !domain::equals_ascii_ci(parts->second, "xml")) return std::nullopt;
    return parts->first;
}

// The qualified table followed by the suffix: the name of a table's folder, of its
// last-used view file and the start of its last-used key, for tables other than the fixed.
std::string table_with_suffix(const ViewStore& store, std::string_view table, std::string_view suffix) {
    // With the prefix "P1", the table "SONGS" and the suffix "_A" this gives "P1_SONGS_A".
    return store.qualified_table(table) + std::string(suffix);
}

// The document of a file beneath `folder`, none when it does not exist (a missing folder on
// the way included).
ConfigResult<std::optional<SettingsDoc>> read_beneath(const std::filesystem::path& folder,
                                                      const std::filesystem::path& file) {
    const std::string relative = NUV_TRY(relative_beneath(folder, file));
    const OpenFolder opened = NUV_TRY(OpenFolder::open_root(folder));
    const std::optional<OpenedFile> found = NUV_TRY(opened.open_file(relative));
    // An absent file is a success without a document, which lets callers tell it from a file that
    // cannot be opened, read or parsed.
    if (!found) return std::optional<SettingsDoc>();
    const std::string bytes = NUV_TRY(found->read_whole(SettingsDoc::kMaxFileBytes));
    return std::optional<SettingsDoc>(NUV_TRY(SettingsDoc::from_xml(bytes)));
}

}  // namespace

ViewStore::ViewStore(const Folders& folders, std::string_view channel, ChannelKind kind,
                     std::string_view table_prefix)
    : root(folders.root),
      base(folders.shared),
      computer(folders.computer),
      table_prefix(table_prefix),
      index(computer_config_path(folders)),
      kind(kind) {
    const auto common = std::filesystem::path(folders.shared) / "Data" / "View" / "Zentaro";
    // The channel is the only part that comes from the caller, so it alone passes through
    // join_under. When it is refused, `views` stays none, and table_folder, view_path and
    // last_view_path then give none in turn.
    views = is_common_channel(channel) ? std::optional(common) : join_under(common, {channel});
}

// `base` and `views` must change together, since the paths built from `views` are resolved against
// `base`. Without the index, read_last_view gives none and set_last_view succeeds without writing.
// `root` is kept, so default views are still read from where they were.
void ViewStore::keep_in_folder(const std::filesystem::path& folder) {
    base = folder;
    views = folder;
    index.reset();
}

std::string ViewStore::qualified_table(std::string_view table) const {
    if (table_prefix.empty() || fixed_table(table) != nullptr) return std::string(table);
    return table_prefix + "_" + std::string(table);
}

std::optional<std::filesystem::path> ViewStore::table_folder(std::string_view table, std::string_view suffix) const {
    if (!views) return std::nullopt;
    // table_with_suffix would add the suffix even to a fixed table, so those are told apart before
    // it is called.
    const std::string folder = fixed_table(table) != nullptr ? std::string(table) : table_with_suffix(*this, table, suffix);
    return join_under(*views, {folder});
}

std::optional<std::filesystem::path> ViewStore::view_path(std::string_view table, std::string_view suffix,
                                                          std::string_view view) const {
    const auto folder = table_folder(table, suffix);
    if (!folder) return std::nullopt;
    return xml_file(join_under(*folder, {view}));
}

// A failure at any step gives an empty list and no error, so a caller cannot tell a table without
// views from a folder that could not be read.
std::vector<std::string> ViewStore::list_views(std::string_view table, std::string_view suffix) const {
    const auto folder = table_folder(table, suffix);
    if (!folder) return {};
    const auto relative = relative_beneath(base, *folder);
    if (!relative) return {};
    const auto views_base = OpenFolder::open_root(base);
    if (!views_base) return {};
    const auto opened = views_base->folder(*relative);
    if (!opened) return {};
    const auto entries = opened->entries();
    if (!entries) return {};

    std::vector<std::string> names;
    for (const FolderEntry& entry : *entries) {
        if (entry.kind == FolderEntry::Kind::Link) continue;
        if (const auto name = view_name(entry.name)) names.push_back(domain::to_valid_utf8(*name));
    }
    domain::sort_by_lower_case(names);
    return names;
}

ConfigResult<std::optional<SettingsDoc>> ViewStore::read_view(const std::filesystem::path& file) const {
    return read_beneath(base, file);
}

ConfigResult<std::optional<SettingsDoc>> ViewStore::read_default_view(std::string_view table,
                                                                      std::string_view suffix) const {
    const auto file = vb_view_path(table, suffix);
    if (!file) return std::optional<SettingsDoc>();
    // The path is built from `root`, so it is resolved against `root` here and not through
    // read_view, which uses `base`.
    return read_beneath(root, *file);
}

ConfigResult<void> ViewStore::write_view(const std::filesystem::path& file, const SettingsDoc& view) const {
    // The last argument asks for missing folders to be made, so the first view of a table can be
    // saved. remove_view leaves it out, as a deletion has no need of new folders.
    const FolderAndName place = NUV_TRY(parent_beneath(base, file, true));
    return view.save(place.folder, place.name);
}

ConfigResult<void> ViewStore::remove_view(const std::filesystem::path& file) const {
    auto place = parent_beneath(base, file);
    // The error is looked at here instead of going through NUV_TRY, because a missing parent
    // folder means there is nothing to remove. Other errors are passed on.
    if (!place) return missing(place.error()) ? ConfigResult<void>() : fail(std::move(place).error());
    return place->folder.remove(place->name);
}

std::optional<std::filesystem::path> ViewStore::vb_view_path(std::string_view table, std::string_view suffix) const {
    // The prefix is left out: "SONGS" with the suffix "_A" gives "SONGS_A.xml" whatever
    // `table_prefix` holds.
    const std::string file = fixed_table(table) != nullptr ? std::string(table) : std::string(table) + std::string(suffix);
    return xml_file(join_under(root / "View" / channel_kind_name(kind) / "Zentaro", {file}));
}

std::string ViewStore::last_view_key(std::string_view table, std::string_view suffix) const {
    if (const FixedTable* fixed = fixed_table(table)) return std::string(fixed->last_view_key);
    return table_with_suffix(*this, table, suffix) + "-LASTVIEW";
}

std::optional<std::filesystem::path> ViewStore::last_view_path(std::string_view table, std::string_view suffix) const {
    if (!views) return std::nullopt;
    const FixedTable* fixed = fixed_table(table);
    const std::string file =
        fixed != nullptr ? std::string(fixed->last_view_file) : table_with_suffix(*this, table, suffix);
    // The computer name is checked like the file name, so a refused one gives no path even when
    // `views` is set.
    return xml_file(join_under(*views, {"Last", computer, file}));
}

std::optional<std::string> ViewStore::read_last_view(std::string_view table, std::string_view suffix) const {
    if (!index) return std::nullopt;
    const auto doc = read_beneath(base, *index);
    if (!doc || !*doc) return std::nullopt;
    const std::string_view name = domain::trim_white_space((*doc)->get("root", last_view_key(table, suffix), {}));
    if (name.empty()) return std::nullopt;
    // `name` is only a view, so the text is copied before the local document goes away.
    return std::string(name);
}

ConfigResult<void> ViewStore::set_last_view(std::string_view table, std::string_view suffix,
                                                   std::optional<std::string_view> view) const {
    if (!index) return {};
    // A missing index starts as an empty document, but a load error ends the call. Going on after
    // one would save a document holding this key alone over a file whose other settings could not
    // be read.
    SettingsDoc doc = NUV_TRY(read_beneath(base, *index)).value_or(SettingsDoc{});
    const std::string key = last_view_key(table, suffix);
    const std::string_view recorded = view.value_or(std::string_view());
    // An absent key reads as empty text, so clearing a record that was never made writes nothing.
    if (doc.get("root", key, {}) == recorded) return {};
    doc.section_or_add("root").set(key, std::string(recorded));
    const FolderAndName place = NUV_TRY(parent_beneath(base, *index, true));
    return doc.save(place.folder, place.name);
}

}  // namespace nuv::config
