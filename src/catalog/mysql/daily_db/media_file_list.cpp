#include "catalog/mysql/daily_db/media_file_list.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

namespace nuv::catalog::mysql::daily_db {

namespace media_files {
namespace {

enum class Kind { Plain, ProgrammeSegments, EpisodeSegments };

struct MediaTable {
    TableRef name;
    Kind kind;
    std::optional<TableRef> parent;  // aliased p
    std::optional<TableRef> show;    // aliased s
};

// In the order the list gives them.
constexpr MediaTable kTables[] = {
    {"songs", Kind::Plain, {}, {}},
    {"clips", Kind::Plain, {}, {}},
    {"announces", Kind::Plain, {}, {}},
    {"voiceover", Kind::Plain, {}, {}},
    {"commercials", Kind::Plain, {}, {}},
    {"programs_segment", Kind::ProgrammeSegments, TableRef("programs"), {}},
    {"shows_episodes_segment", Kind::EpisodeSegments, TableRef("shows_episodes"), TableRef("shows")},
};

// One table of the statement: its quoted name and its columns.
struct Source {
    std::string quoted;
    std::vector<db::schema::ColumnDef> columns;
};

// The statement of one table's records after the cursor's, at most `limit` of them, its
// values bound (the channel's code and the cursor's record).
CatalogResult<db::BoundSql> statement(Backend& backend, db::Connection& conn, const MediaTable& table,
                                      const ChannelSelection& channel, const MediaFileCursor& after,
                                      std::size_t limit) {
    const auto source_of = [&](TableRef name) -> CatalogResult<Source> {
        return Source{table_sql_name(backend.prefix(), name.name()),
                      NUV_TRY(db::schema::show_columns(conn, plain_sql_name(backend.prefix(), name.name())))};
    };
    const Source t = NUV_TRY(source_of(table.name));
    Source p, s;
    if (table.parent) p = NUV_TRY(source_of(*table.parent));
    if (table.show) s = NUV_TRY(source_of(*table.show));
    const auto col = [](const Source& of, std::string_view alias, std::string_view column, bool numeric) {
        return column_expr(of.columns, alias, column, numeric);
    };
    const bool plain = table.kind == Kind::Plain;
    const bool episodes = table.kind == Kind::EpisodeSegments;

    std::string from = t.quoted + " t";
    if (!plain) from += " LEFT JOIN " + p.quoted + " p ON t.ID_Element=p.ID";
    if (episodes) from += " LEFT JOIN " + s.quoted + " s ON p.ID_Shows=s.ID";
    db::BoundSql sql{
        fmt::format("SELECT t.ID AS id, {} AS title, {} AS source, {} AS f1, {} AS f2, {} AS f3, {} AS segment, "
                    "{} AS element, {} AS show_id, {} AS episode_number, {} AS parent_title, {} AS show_title "
                    "FROM {}",
                    col(t, "t", "Title", false), plain ? col(t, "t", "Source", true) : col(p, "p", "Source", true),
                    col(t, "t", "Filename", false), col(t, "t", "Fileaudio", false),
                    col(t, "t", "RadioFileaudio", false), plain ? "0" : col(t, "t", "Segment", true),
                    plain ? "0" : "t.ID_Element", episodes ? col(p, "p", "ID_Shows", true) : "0",
                    episodes ? col(p, "p", "EpisodesNumber", true) : "0",
                    plain ? "''" : col(p, "p", "Title", false), episodes ? col(s, "s", "Title", false) : "''",
                    from),
        {}};

    // Segments belong to the channel of their programme or show: the condition is written
    // for the alias of the table that carries the channel, the code bound.
    const Source& carrier = plain ? t : episodes ? s : p;
    const std::string_view carrier_alias = plain ? "t" : episodes ? "s" : "p";
    const TableRef carrier_name = plain ? table.name : episodes ? *table.show : TableRef("programs");
    std::vector<db::BoundSql> conditions;
    if (db::schema::find_column(carrier.columns, "Channel")) {
        if (auto condition = channel_condition(channel, carrier_name, std::string(carrier_alias) + ".channel"))
            conditions.push_back(std::move(*condition));
    }
    // The records after the cursor's in the order of the list, a condition that the index on
    // the file name (which holds the ID beside it) reads as a range: no page sorts the whole
    // table. A NULL name sorts first; the table's start is "no name, after the lowest ID".
    const bool named = db::schema::find_column(t.columns, "Filename") != nullptr;
    const std::int64_t after_id = after.started ? after.id : std::numeric_limits<std::int64_t>::min();
    if (!named) {
        conditions.push_back({"t.ID > ?", {domain::Value::integer(after_id)}});
    } else if (!after.started || !after.name) {
        conditions.push_back(
            {"((t.Filename IS NULL AND t.ID > ?) OR t.Filename IS NOT NULL)", {domain::Value::integer(after_id)}});
    } else {
        conditions.push_back({"(t.Filename > ? OR (t.Filename = ? AND t.ID > ?))",
                              {domain::Value::text(*after.name), domain::Value::text(*after.name),
                               domain::Value::integer(after_id)}});
    }
    sql.sql += " WHERE ";
    sql += db::join(conditions, " AND ");
    sql.sql += named ? " ORDER BY t.Filename, t.ID" : " ORDER BY t.ID";
    sql.sql += fmt::format(" LIMIT {}", limit);
    return sql;
}

}  // namespace

}  // namespace media_files

std::string column_expr(std::span<const db::schema::ColumnDef> columns, std::string_view alias,
                        std::string_view column, bool numeric) {
    if (db::schema::find_column(columns, column)) return std::string(alias) + "." + db::quote_ident(column);
    return numeric ? "0" : "''";
}

CatalogResult<MediaFilePage> media_file_page(Backend& backend, std::optional<std::string_view> channel,
                                             const MediaFileCursor& from, std::size_t limit) {
    limit = std::max<std::size_t>(limit, 1);
    ChannelSelection selection;
    if (channel) selection = NUV_TRY(resolve_channel(backend.channels(), *channel));
    const auto present = [&](std::optional<TableRef> name) {
        return !name || backend.has_table(*name);
    };
    MediaFilePage page;
    MediaFileCursor at = from;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    for (; at.table < std::size(media_files::kTables); at = MediaFileCursor{at.table + 1, false, std::nullopt, 0}) {
        const media_files::MediaTable& table = media_files::kTables[at.table];
        if (!present(table.name) || !present(table.parent) || !present(table.show)) continue;
        const std::size_t wanted = limit - page.rows.size();
        const db::BoundSql sql = NUV_TRY(media_files::statement(backend, *conn, table, selection, at, wanted));
        db::Rows rows = NUV_TRY(conn->stream(sql.sql, sql.params()));
        const db::ColumnRef id = rows.column("id"), title = rows.column("title"), source = rows.column("source"),
                            f1 = rows.column("f1"), f2 = rows.column("f2"), f3 = rows.column("f3"),
                            segment = rows.column("segment"), element = rows.column("element"),
                            show_id = rows.column("show_id"), episode_number = rows.column("episode_number"),
                            parent_title = rows.column("parent_title"), show_title = rows.column("show_title");
        const auto text = [](const db::Row& row, db::ColumnRef column) {
            return db::column_text(row, column).value_or("");
        };
        std::size_t read = 0;
        while (NUV_TRY(rows.fetch())) {
            const db::Row row = rows.row();
            // The cursor keeps the file name as stored: NULL sorts before the empty name.
            std::optional<std::string> name;
            if (f1.found() && !row.cell(f1.index()).null) name = text(row, f1);
            page.rows.push_back({table.name, db::column_i64(row, id), text(row, title),
                                 db::column_i64(row, source), name.value_or(""), text(row, f2), text(row, f3),
                                 db::column_i64(row, segment), db::column_i64(row, element),
                                 db::column_i64(row, show_id), db::column_i64(row, episode_number),
                                 text(row, parent_title), text(row, show_title)});
            at.started = true;
            at.name = std::move(name);
            at.id = page.rows.back().id;
            ++read;
        }
        // A table that filled the page may hold more: the next page goes on after its last
        // record.
        if (read == wanted) {
            page.next = std::move(at);
            return page;
        }
    }
    return page;
}

CatalogResult<std::vector<MediaFileRow>> media_file_list(Backend& backend, std::optional<std::string_view> channel) {
    // One page as large as a statement's LIMIT takes: every table read whole.
    MediaFilePage page = NUV_TRY(media_file_page(backend, channel, {}, std::numeric_limits<std::size_t>::max()));
    return std::move(page.rows);
}

}  // namespace nuv::catalog::mysql::daily_db
