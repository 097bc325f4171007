/*
 * Answers two kinds of question about media files: whether a catalog record still names them, and
 * what the recycle bin holds. file_users has prepare_searches build one search per media table,
 * lets the server narrow the rows by the last part of the path, then compares whole resolved paths
 * in memory. The bin's two writes each put their rows and the change stamp in one transaction on
 * one connection, so the two become visible together. An empty list of entries or ids returns
 * early in the bin's functions, before a connection is taken.
 */
#include "catalog/mysql/recycle_db/recycle_bin.hpp"

#include "catalog/channels/channel_refs.hpp"
#include "catalog/elements/media_paths.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "catalog/mysql/sheet_db/new_element.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/channels.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/schema.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace nuv::catalog::mysql::recycle_db {

namespace recycle_bin {
namespace {

constexpr TableRef kTable = "recyclebin";


// Compares exactly, so `name` has to be given in lower case: the lists tested here come from
// column_names, which lowers each name.
bool has(const std::vector<std::string>& columns, std::string_view name) {
    return std::find(columns.begin(), columns.end(), name) != columns.end();
}

// Whichever separator comes last counts, so "D:\Music/a.mp3" gives "a.mp3". A path without a
// separator comes back whole, and one that ends in a separator gives an empty name. The result is
// a view into `path` and must not outlive it.
std::string_view file_name_of(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/");
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

// The key under which recycle::same_file compares: equal keys, same file.
std::string file_key(std::string_view path) {
    // " C:/Music/Song.MP3 " becomes "c:\music\song.mp3". Both sides of a comparison must pass
    // through here, or spellings of the same file would not meet.
    std::string key(domain::trim_white_space(path));
    std::replace(key.begin(), key.end(), '/', '\\');
    return domain::to_lower_unicode(key);
}

// One media table's search: the statement's text up to its condition on the names, and
// the two expressions that condition tests.
struct Search {
    // Ends in "WHERE " or in an exclusion such as "ID<>42 AND ", so whatever is appended must
    // stand in parentheses: the condition contains an OR, which would otherwise let the excluded
    // record back in.
    std::string head;
    std::string filename;
    // The literal '' when the table has no such column, which keeps the statement's shape and its
    // number of parameters the same for each table.
    std::string audio;
};

// Tables that are absent or have no filename column are left out, while a failure to read a
// table's columns fails the whole call, so that an unread table is not taken for one that names
// nothing.
CatalogResult<std::vector<Search>> prepare_searches(Backend& backend, const std::optional<FileOwner>& exclusion) {
    std::vector<Search> searches;
    // The exclusion is tied to its table because an ID is unique only within one: record 42 of
    // another table may name the same file and still has to count as a user.
    const auto exclusion_of = [&](TableRef table, std::string_view id_column) {
        return exclusion && exclusion->table == table
                   ? fmt::format("{}<>{} AND ", id_column, exclusion->id)
                   : std::string();
    };
    // The tables whose records name files of their own, then the segment tables with their parents.
    for (const TableTraits& row : all_table_traits()) {
        if (!names_own_files(TableRef::of(row))) continue;
        const std::string_view table = row.name;
        if (!backend.has_table(TableRef::of(row))) continue;
        const std::vector<std::string> columns = NUV_TRY(column_names(backend, plain_sql_name(backend.prefix(), table)));
        if (!has(columns, "filename")) continue;
        const std::string audio = has(columns, "fileaudio") ? "Fileaudio" : "''";
        // A table without a source column reports source 0, so the reader can handle its rows like
        // the others.
        searches.push_back({fmt::format("SELECT {} AS Source, Filename, {} AS Fileaudio FROM {} WHERE {}",
                                        has(columns, "source") ? "Source" : "0", audio,
                                        table_sql_name(backend.prefix(), table), exclusion_of(TableRef::of(row), "ID")),
                            "Filename", audio});
    }
    for (const TableTraits& row : all_table_traits()) {
        if (row.media != MediaFile::SegmentFile) continue;
        const std::string_view segment = row.name;
        const std::optional<TableRef> parent_table = segment_parent(TableRef::of(row));
        if (!parent_table || !backend.has_table(TableRef::of(row)) || !backend.has_table(*parent_table)) continue;
        const std::string_view parent = parent_table->name();
        const std::vector<std::string> columns =
            NUV_TRY(column_names(backend, plain_sql_name(backend.prefix(), segment)));
        if (!has(columns, "filename")) continue;
        const std::string audio = has(columns, "fileaudio") ? "s.Fileaudio" : "''";
        // The segment row has the file name, its parent the source that the name is resolved
        // against. The join is an inner one, so a segment whose parent row is gone gives no row.
        // The exclusion tests the segment's own ID, not the parent's.
        searches.push_back(
            {fmt::format("SELECT p.Source AS Source, s.Filename AS Filename, {} AS Fileaudio FROM {} s JOIN {} p "
                         "ON p.ID=s.ID_ELEMENT WHERE {}",
                         audio, table_sql_name(backend.prefix(), segment), table_sql_name(backend.prefix(), parent),
                         exclusion_of(TableRef::of(row), "s.ID")),
             "s.Filename", audio});
    }
    return searches;
}

}  // namespace

}  // namespace recycle_bin

// The functions that read and write the bin do not test for the table themselves, so this is the
// question to ask before calling them.
bool recycle_bin_enabled(const Backend& backend) {
    return backend.has_table(recycle_bin::kTable);
}

// Takes a connection from the pool for itself, so a caller that already holds one needs a second
// to be available.
CatalogResult<std::vector<std::string>> column_names(Backend& backend, std::string_view sql_table) {
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    const std::vector<db::schema::ColumnDef> columns = NUV_TRY(db::schema::show_columns(*conn, sql_table));
    std::vector<std::string> names;
    names.reserve(columns.size());
    for (const db::schema::ColumnDef& column : columns) names.push_back(domain::ascii_lower(column.name));
    return names;
}

// The database narrows each table to the rows whose Filename or audio value ends in one of
// a batch of file names (after its last separator); the full comparison (resolved against the source's folder, case and
// separators ignored) is made here, against every path of the batch at once.
CatalogResult<std::vector<bool>> file_users(Backend& backend, std::span<const std::string> files,
                                            const std::optional<FileOwner>& exclusion) {
    using namespace recycle_bin;
    const std::vector<Search> searches = NUV_TRY(prepare_searches(backend, exclusion));
    // used[i] answers for files[i]. An entry only goes from false to true, so a blank path stays
    // false.
    std::vector<bool> used(files.size(), false);
    if (files.empty() || searches.empty()) return used;

    // Each source is looked up once per call, and one without a folder is remembered as such.
    // Inserting into a std::map leaves references to its other values valid, which folder_of
    // relies on when it returns one.
    std::map<std::int64_t, std::optional<std::string>> folders;
    const auto folder_of = [&](std::int64_t source) -> const std::optional<std::string>& {
        auto found = folders.find(source);
        if (found == folders.end()) found = folders.emplace(source, source_path(backend, source)).first;
        return found->second;
    };

    for (const Search& search : searches) {
        // The paths still unanswered, by their comparison key (a blank path names nothing).
        std::vector<std::size_t> open;
        // Built anew for each table, so a file found in one is not asked about in the next; once
        // all are found, the remaining tables are not queried.
        for (std::size_t i = 0; i < files.size(); ++i)
            if (!used[i] && !domain::trim_white_space(files[i]).empty()) open.push_back(i);
        // With 1200 open paths and 500 names per query the ranges are 0 to 500, 500 to 1000 and
        // 1000 to 1200.
        for (std::size_t start = 0; start < open.size(); start += kNamesPerQuery) {
            const std::size_t end = std::min(open.size(), start + kNamesPerQuery);
            // A multimap, because the caller may pass the same file twice or in two spellings, and
            // each of its positions needs the answer.
            std::unordered_multimap<std::string, std::size_t> by_key;
            std::vector<std::string> names;
            for (std::size_t k = start; k < end; ++k) {
                const std::string& file = files[open[k]];
                by_key.emplace(file_key(file), open[k]);
                std::string name(file_name_of(file));
                // Files of the same name in different folders share one parameter; by_key tells
                // them apart later.
                if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
            }
            // The part of a stored value after its last separator, compared with the batch's
            // names by the column's collation: one pass over the table per batch, where a
            // LIKE '%name' per name would read the table once for every name.
            const std::string marks = domain::join_all(std::vector<std::string>(names.size(), "?"), ",");
            // 'Jingles\Day\a.mp3' becomes 'Jingles/Day/a.mp3' and then 'a.mp3'. The backslash is a
            // parameter because how the server reads one inside a literal depends on its SQL mode.
            const auto last_part = [](std::string_view column) {
                return fmt::format("SUBSTRING_INDEX(REPLACE(TRIM({}), ?, '/'), '/', -1)", column);
            };
            const std::string condition = fmt::format("{} IN ({}) OR {} IN ({})", last_part(search.filename), marks,
                                                      last_part(search.audio), marks);
            std::vector<db::Param> params;
            params.reserve(2 * names.size() + 2);
            // The order must follow the condition's placeholders: for each of the two expressions
            // the backslash first, then the names. Three names make 2 * 3 + 2 = 8 parameters.
            for (int column = 0; column < 2; ++column) {
                params.emplace_back("\\");
                for (const std::string& name : names) params.emplace_back(name);
            }
            // Read out before the folders are looked up: a source's folder is read on a
            // connection of the pool, which may be this very one (a pool of one connection
            // would otherwise wait out its time-out and find no folder).
            struct StoredFiles {
                std::int64_t source = 0;
                std::string files[2];  // Filename, Fileaudio
            };
            std::vector<StoredFiles> found;
            {
                db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
                db::Rows rows = NUV_TRY(conn->query(fmt::format("{}({})", search.head, condition), params));
                for (db::Row row : rows)
                    found.push_back({db::column_i64(row, "Source"),
                                     {db::column_text_or_empty(row, "Filename"), db::column_text_or_empty(row, "Fileaudio")}});
            }
            for (const StoredFiles& row : found) {
                const std::optional<std::string>& folder = folder_of(row.source);
                for (const std::string& file : row.files) {
                    const std::string stored(domain::trim_white_space(file));
                    // An empty value names no file; tables without an audio column give one in
                    // each row.
                    if (stored.empty()) continue;
                    // A row that shares only the file name, from another folder, finds no key here
                    // and marks nothing.
                    const auto [first, last] = by_key.equal_range(file_key(resolve_root_path(stored, folder)));
                    for (auto it = first; it != last; ++it) used[it->second] = true;
                }
            }
        }
    }
    return used;
}

// The entry's id is not written. The first failing insert returns before the commit, so the
// entries are added together or not at all.
CatalogResult<void> add_to_recycle_bin(Backend& backend, std::span<const RecycleEntry> entries,
                                       std::string_view update_name) {
    using namespace recycle_bin;
    if (entries.empty()) return {};
    const std::string insert = fmt::format(
        "INSERT INTO {} (FilenameFrom, Filename, Source, DateTimeUTC) VALUES (?, ?, ?, ?)",
        table_sql_name(backend.prefix(), kTable.name()));
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    for (const RecycleEntry& entry : entries)
        NUV_TRY(conn.execute(insert, {entry.filename_from, entry.filename, entry.source, entry.date_time_utc}));
    WriteTrail trail;
    trail.stamp(plain_sql_name(backend.prefix(), kTable.name()));
    // Runs on the transaction's own connection and before the commit; on another connection the
    // stamp could change without the rows.
    NUV_TRY(trail.touch_stamps(conn, update_name));
    NUV_TRY(transaction.commit());
    return {};
}

// `ids` takes precedence: when it is given, `older_than` is ignored. With neither, the whole bin
// is read.
CatalogResult<std::vector<RecycleEntry>> recycle_bin_entries(Backend& backend,
                                                             const std::optional<std::vector<std::int64_t>>& ids,
                                                             const std::optional<domain::DateTime>& older_than) {
    using namespace recycle_bin;
    std::vector<RecycleEntry> entries;
    // An empty list asks for no entries, unlike an absent one, and "IN ()" would not be valid SQL.
    if (ids && ids->empty()) return entries;
    std::string sql = fmt::format(
        "SELECT CAST(ID AS SIGNED) AS ID, FilenameFrom, Filename, CAST(Source AS SIGNED) AS Source, DateTimeUTC "
        "FROM {}",
        table_sql_name(backend.prefix(), kTable.name()));
    std::vector<db::Param> params;
    if (ids) {
        sql += fmt::format(" WHERE ID IN ({})", db::join_ids(*ids));
    } else if (older_than) {
        // The limit is inclusive: an entry dated exactly `older_than` is returned.
        sql += " WHERE DateTimeUTC<=?";
        params.emplace_back(*older_than);
    }
    // Entries come in ID order, not in the order of `ids`, and an id given twice yields one entry.
    sql += " ORDER BY ID";
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows = NUV_TRY(conn->query(sql, params));
    for (db::Row row : rows) {
        RecycleEntry entry;
        entry.id = db::column_i64(row, "ID");
        entry.filename_from = db::column_text_or_empty(row, "FilenameFrom");
        entry.filename = db::column_text_or_empty(row, "Filename");
        entry.source = db::column_i64(row, "Source");
        entry.date_time_utc = db::column_datetime(row, "DateTimeUTC");
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Returns the number of rows really deleted, which can be below the number of ids: 3, 3 and 9 give
// 1 when only 3 is in the bin.
CatalogResult<std::uint64_t> remove_from_recycle_bin(Backend& backend, std::span<const std::int64_t> ids,
                                                     std::string_view update_name) {
    using namespace recycle_bin;
    if (ids.empty()) return std::uint64_t{0};
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    const std::uint64_t deleted = NUV_TRY(conn.execute(
        fmt::format("DELETE FROM {} WHERE ID IN ({})", table_sql_name(backend.prefix(), kTable.name()), db::join_ids(ids))));
    // When no id matched, the table did not change, so its stamp is left alone.
    if (deleted > 0) {
        WriteTrail trail;
        trail.stamp(plain_sql_name(backend.prefix(), kTable.name()));
        NUV_TRY(trail.touch_stamps(conn, update_name));
    }
    NUV_TRY(transaction.commit());
    return deleted;
}

std::vector<std::pair<std::string, std::string>> channels_owning_table(const Backend& backend, TableRef table) {
    const std::optional<std::string_view> setting = ref_channel_setting(table);
    std::vector<std::pair<std::string, std::string>> owners;
    for (const db::Channel& channel : backend.channels()) {
        // A channel whose setting for this table is on is left out. A table that has no such
        // setting is owned by every channel.
        if (setting && ref_setting(channel, *setting)) continue;
        // The pair is acronym first, then name, in the order of the backend's channels.
        owners.emplace_back(channel.acronym, channel.name);
    }
    return owners;
}

}  // namespace nuv::catalog::mysql::recycle_db
