/*
 * Reads a catalog table into a grid. The channel text is resolved first, then a query is built,
 * display columns are added to its result columns, and each streamed row is converted cell by
 * cell. The two packet tables have grouped queries of their own; other tables get one made from
 * the database's column definitions plus computed expressions. A query's column list and its
 * select list must stay in the same order, because cells are fetched by position.
 */
#include "catalog/mysql/table_db/table_reader.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/cell_value.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/sheet_db/songs_channels.hpp"
#include "catalog/mysql/table_db/lookup_lists.hpp"
#include "catalog/tables/storage_table.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/row_values.hpp"
#include "db/schema.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace nuv::catalog::mysql {

namespace {

using columns::ResultColumn;
using domain::Value;

// How the packet queries show the common channel.
constexpr std::string_view kCommonCode = "CMN";
// The description of the manual playlist that holds the filler list: not a playlist.
constexpr std::string_view kFillList = "#FILL LIST#";
// A MARKOUT of 0 counts as the end of the element: with DURATION 5000 and MARKIN 200, MARKOUT 0
// gives 4800 and MARKOUT 3000 gives 2800.
constexpr std::string_view kMarkLength = "(IF(MARKOUT=0,DURATION,MARKOUT)-MARKIN)";

// Endings of the last-play columns, tried in this order: LastPlay, LastPlay1, LastPlay2,
// LastPlay3.
constexpr std::array<std::string_view, 4> kPlaySuffixes = {"", "1", "2", "3"};

// Gives the first match and ignores ASCII case, so the spelling here need not follow the
// database's.
std::optional<std::size_t> find_result_column(std::span<const ResultColumn> columns, std::string_view name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (domain::equals_ascii_ci(columns[i].name, name)) return i;
    return std::nullopt;
}

// Guards the computed expressions: one that names a column the table lacks would make the whole
// query fail.
bool has_columns(std::span<const ResultColumn> own, std::initializer_list<std::string_view> names) {
    return std::all_of(names.begin(), names.end(),
                       [&](std::string_view name) { return find_result_column(own, name).has_value(); });
}

// What one read is about: the table, its name and the resolved channel.
struct Target {
    TableRef ref;
    std::string table;
    ChannelSelection selection;
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;
};

// The channel is resolved twice because the backend's answer carries the length format and the
// other one the selection used in SQL conditions. Callers do this before taking a connection, so
// an unknown channel fails without using the pool.
CatalogResult<Target> resolve_target(Backend& backend, TableRef table, std::string_view channel) {
    const auto resolved = backend.resolve_channel(channel);
    if (!resolved) return fail(CatalogError::database(fmt::format("canale {} non trovato", channel)));
    return Target{table, std::string(table.name()), NUV_TRY(resolve_channel(backend.channels(), channel)),
                  resolved->length_format};
}

// No value means that the rows are not filtered by channel. The caller also drops the condition
// when the table has no Channel column.
std::optional<db::BoundSql> channel_condition_for(const Target& target, const std::optional<DetailKey>& detail) {
    const std::string& t = target.table;
    if (t == "userrights" || t == "users" || t == "colors") return std::nullopt;
    if (t == "settings") {
        // Settings match exactly one code; without a single channel that is the empty code, not
        // every channel.
        const db::Channel* channel = target.selection.channel;
        return db::BoundSql{"channel=?", {Value::text(channel ? channel->acronym : std::string())}};
    }
    // Properties are shared by songs (group 0) and clips (group 1), and follow their rules.
    TableRef rules_of = target.ref;
    // Parent 1 takes the clips' rules and another parent the songs' rules. Without a detail key
    // the table keeps its own.
    if (rules_of == "properties" && detail) rules_of = detail->parent == 1 ? TableRef("clips") : TableRef("songs");
    return channel_condition(target.selection, rules_of);
}

// Gives one row for each channel and artist, with the lowest ID of the group as its id. Rows 4 "X"
// and 7 "Y" of one artist become ID 4, List "X, Y" and ListID "4,7". Both lists are ordered by ID,
// so their entries correspond as long as no Value is NULL.
TableQuery artist_packet_query(const Backend& backend, const Target& target) {
    const auto condition = channel_condition(target.selection, "artist_packet");
    TableQuery query;
    query.sql = fmt::format(
        "SELECT CAST(MIN(ID) AS SIGNED) AS ID,IF(Channel='','{0}',Channel) AS Channel,MIN(Artist) AS Artist,"
        "GROUP_CONCAT(Value ORDER BY ID SEPARATOR ', ') AS List,GROUP_CONCAT(ID ORDER BY ID SEPARATOR ',') AS ListID "
        "FROM {1}{2} GROUP BY Channel,Artist",
        kCommonCode, table_sql_name(backend.prefix(), "artist_packet"),
        condition ? fmt::format(" WHERE {}", condition->sql) : std::string());
    if (condition) query.values = condition->values;
    // These columns are written by hand and must follow the select list above in number and order.
    query.columns = {{"ID", "bigint(20)"},
                     {"Channel", "varchar(7)"},
                     {"Artist", "varchar(100)"},
                     {"List", "text"},
                     {"ListID", "text"}};
    return query;
}

// Gives one row for each origin song, gathering its similar songs from all the channels in view,
// so the Channel column may hold several codes.
TableQuery song_packet_query(const Backend& backend, const Target& target) {
    std::string joins;
    // The titles stored with the pair serve alone when there is no songs table, and otherwise as
    // the fallback for a song that is not found there.
    std::string title = "MAX(p.Title)";
    std::string list = "p.Value";
    if (backend.has_table("songs")) {
        // Left joins keep a pair whose origin or similar song has no row in songs.
        joins = fmt::format(" LEFT JOIN {0} s ON s.ID=p.IdSongOrigin LEFT JOIN {0} t ON t.ID=p.IdSongSimilar",
                            table_sql_name(backend.prefix(), "songs"));
        title = "IFNULL(MAX(s.Title),MAX(p.Title))";
        list = "IFNULL(t.Title,p.Value)";
    }
    // Left without a value when the selection is neither one channel nor the common one. The
    // condition is placed after WHERE even then, so it must be valid SQL without a list as well.
    std::optional<std::vector<std::string>> channels;
    if (target.selection.channel) channels = sheet_db::ref_songs_channel(target.selection.channel);
    else if (target.selection.common_only) channels = std::vector<std::string>{""};
    db::BoundSql condition = db::sql_in_condition("p.Channel", channels);
    TableQuery query;
    // DISTINCT is needed because the same pair can be stored in several channels. List is sorted
    // by title and ListID by id, so their entries do not correspond: songs 5 "Zebra" and 9 "Alpha"
    // give "Alpha, Zebra" and "5, 9".
    query.sql = fmt::format(
        "SELECT CAST(p.IdSongOrigin AS SIGNED) AS ID,"
        "GROUP_CONCAT(DISTINCT IF(p.Channel='','{0}',p.Channel) ORDER BY p.Channel SEPARATOR ', ') AS Channel,"
        "{1} AS Title,CAST(p.IdSongOrigin AS SIGNED) AS IdSongOrigin,"
        "GROUP_CONCAT(DISTINCT {2} ORDER BY {2} SEPARATOR ', ') AS List,"
        "GROUP_CONCAT(DISTINCT p.IdSongSimilar ORDER BY p.IdSongSimilar SEPARATOR ', ') AS ListID "
        "FROM {3} p{4} WHERE {5} GROUP BY p.IdSongOrigin",
        kCommonCode, title, list, table_sql_name(backend.prefix(), "song_packet"), joins, condition.sql);
    query.values = std::move(condition.values);
    query.columns = {{"ID", "bigint(20)"},   {"Channel", "varchar(200)"}, {"Title", "varchar(100)"},
                     {"IdSongOrigin", "bigint(20)"}, {"List", "text"},    {"ListID", "text"}};
    return query;
}

// Lists the extra select expressions of a table, in the order in which they follow its own
// columns. Each is added only when the columns or the other table it names exist.
std::vector<ComputedColumn> computed_columns(const Backend& backend, TableRef table, std::span<const ResultColumn> own) {
    const std::string_view t = table.name();
    const std::string& prefix = backend.prefix();
    // The subqueries put this name before the outer table's columns, to tell them from columns of
    // the same name in the inner table.
    const std::string self = table_sql_name(prefix, t);
    const bool has_marks = has_columns(own, {"MarkOut", "Duration", "MarkIn"});
    std::vector<ComputedColumn> computed;
    // A segment's marked length comes after its intro and outro, an element's before them.
    const bool mark_length = has_marks && table->has(TableTrait::MarkLength);
    const bool segment = table->media == MediaFile::SegmentFile;
    if (mark_length && !segment) computed.push_back(mark_length_column("LengthMark"));
    // Intro and outro are counted from the mark-in and do not go below 0: with MARKIN 500, an
    // INTRO of 1500 gives 1000 and one of 300 gives 0.
    if (table->has(TableTrait::IntroOutro) && has_columns(own, {"MarkIn"})) {
        if (has_columns(own, {"Intro"}))
            computed.push_back({"IntroActual", "bigint(20)", "(IF(INTRO>MARKIN,INTRO-MARKIN,0))"});
        if (has_columns(own, {"Outtro"}))
            computed.push_back({"OuttroActual", "bigint(20)", "(IF(OUTTRO>MARKIN,OUTTRO-MARKIN,0))"});
    }
    if (const auto segments = segments_table(table); table == "programs" && segments && backend.has_table(*segments))
        computed.push_back({"TotSegment", "bigint(20)",
                            fmt::format("(SELECT COUNT(*) FROM {0} WHERE {0}.ID_ELEMENT={1}.ID)",
                                        table_sql_name(prefix, segments->name()), self)});
    if (mark_length && segment) computed.push_back(mark_length_column("LengthMark"));
    if (has_marks && t == "shows_episodes") computed.push_back(mark_length_column("TotLength"));
    // A subquery used as a value may return one row at most, hence the LIMIT. A row with an empty
    // channel gets NULL as its name.
    if (t == "colors" && has_columns(own, {"Channel"}) && backend.has_table("channel"))
        computed.push_back({"Name", "varchar(100)",
                            fmt::format("(SELECT C.Name FROM {0} C WHERE C.Acronym={1}.Channel AND {1}.Channel<>'' LIMIT 1)",
                                        table_sql_name(prefix, "channel"), self)});
    if (t == "filters" && backend.has_table("filters_detail")) {
        // Both columns come from filters_detail and differ in the Element they look for; where a
        // filter has several such details, the one with the lowest ID is shown.
        for (const auto& [name, element] : {std::pair{"ColorGroup", "GROUPNAME"}, std::pair{"ColorCategory", "CATEGORY"}})
            computed.push_back({name, "varchar(100)",
                                fmt::format("(SELECT D.ValueFrom FROM {0} D WHERE D.IDFilter={1}.ID AND D.Element='{2}' "
                                            "ORDER BY D.ID LIMIT 1)",
                                            table_sql_name(prefix, "filters_detail"), self, element)});
    }
    if (t == "settings" && has_columns(own, {"ID_Value"}) && backend.has_table("automation"))
        computed.push_back({"Name", "varchar(100)",
                            fmt::format("(SELECT A.Name FROM {0} A WHERE A.ID={1}.ID_Value)",
                                        table_sql_name(prefix, "automation"), self)});
    // The artists are joined with GROUP_CONCAT's default comma, and a song without any gets NULL.
    if (t == "songs" && backend.has_table("songs_artist"))
        computed.push_back({"ArtistList", "text",
                            fmt::format("(SELECT GROUP_CONCAT(A.artist) FROM {0} A WHERE A.idsong={1}.id)",
                                        table_sql_name(prefix, "songs_artist"), self)});
    return computed;
}

// Asks the database for the table's columns at each read, so the select list follows the actual
// schema. The query has no ORDER BY, and callers must not count on a row order.
CatalogResult<TableQuery> element_query(db::Connection& conn, const Backend& backend, const Target& target,
                                        const std::optional<DetailKey>& detail) {
    const std::string& t = target.table;
    const auto definitions = NUV_TRY(db::schema::show_columns(conn, fmt::format("{}_{}", backend.prefix(), t)));
    TableQuery query;
    for (const auto& definition : definitions) query.columns.push_back({definition.name, definition.type});
    // Done before the select list is built, so these columns are not even requested from the
    // server.
    if (t == "users") drop_password_columns(query.columns);
    // Marks where the table's own columns end. Computed ones are appended after it, and later
    // lookups use it to leave them out.
    query.own_columns = query.columns.size();

    std::string select;
    for (const ResultColumn& column : query.columns) {
        if (!select.empty()) select += ',';
        select += db::quote_ident(column.name);
    }
    // The computed list is complete before the loop starts, so growing query.columns inside it
    // cannot disturb the span from which the list was made.
    for (ComputedColumn& computed : computed_columns(backend, target.ref, query.columns)) {
        if (!select.empty()) select += ',';
        select += computed.expression;
        select += " AS ";
        select += db::quote_ident(computed.name);
        query.columns.push_back({std::move(computed.name), std::move(computed.sql_type)});
    }

    std::vector<db::BoundSql> conditions;
    // Taken only now, because the appends above may have moved the vector's storage.
    const auto own = std::span<const ResultColumn>(query.columns).first(query.own_columns);
    if (auto channel = channel_condition_for(target, detail); channel && has_columns(own, {"Channel"}))
        conditions.push_back(std::move(*channel));
    // The parent is an integer, so it can be written into the text without a placeholder.
    if (detail) conditions.push_back({fmt::format("{}={}", db::quote_ident(detail->column), detail->parent), {}});
    // A fixed text without quotes or backslashes: the same literal under every SQL mode.
    if (t == "manual_playlist") conditions.push_back({fmt::format("Description<>'{}'", kFillList), {}});
    query.sql = fmt::format("SELECT {} FROM {}", select, table_sql_name(backend.prefix(), t));
    if (!conditions.empty()) {
        db::BoundSql where = db::join(conditions, " AND ");
        query.sql += " WHERE ";
        query.sql += where.sql;
        query.values = std::move(where.values);
    }
    return query;
}

// The packet queries need no connection and pay no heed to the detail key.
CatalogResult<TableQuery> build_query(db::Connection& conn, const Backend& backend, const Target& target,
                                      const std::optional<DetailKey>& detail) {
    if (target.table == "artist_packet") return artist_packet_query(backend, target);
    if (target.table == "song_packet") return song_packet_query(backend, target);
    return element_query(conn, backend, target, detail);
}

// Where a cell of the grid comes from, decided once per read.
struct CellSource {
    enum class From : std::uint8_t {
        Query,      // the selected column at `position`
        LocalTime,  // the same, a UTC date-time shown in local time
        RuleNames,  // the same, a RulesList shown as rule descriptions
        DaysSince,  // the time elapsed since the last-play date at `position`
    };
    From from = From::Query;
    std::size_t position = 0;
    // The type of the column that is read, which for DaysSince is the last-play column and not the
    // text column shown.
    grid::DataType type = grid::DataType::Text;
};

// Expects zero or more seconds. 93784 gives 1 day and 02:03:04, with the day count padded to eight
// places so that the texts sort in order of elapsed time.
std::string days_since_text(std::int64_t seconds) {
    return fmt::format("{:>8}  {:02}:{:02}:{:02}", seconds / 86400, seconds % 86400 / 3600, seconds % 3600 / 60,
                       seconds % 60);
}

Value grid_cell(const db::Row& row, const CellSource& source, std::span<const RuleDescription> rules,
                const domain::DateTime& now) {
    Value cell = convert_cell(row.cell(source.position), source.type);
    switch (source.from) {
    case CellSource::From::Query: return cell;
    case CellSource::From::LocalTime:
        // A cell that did not convert to a date-time, such as NULL, passes through unchanged.
        if (const auto* utc = cell.if_date_time()) return Value::date_time(domain::utc_to_local(*utc));
        return cell;
    case CellSource::From::RuleNames: {
        const std::string* text = cell.if_text();
        // A cell without text is treated as an empty list and gives empty text, not null.
        return Value::text(rule_list_text(text ? *text : std::string_view(), rules));
    }
    case CellSource::From::DaysSince: {
        const auto* last_play = cell.if_date_time();
        // -1 stands for a missing date. A last play later than now is negative as well, and both
        // leave the cell null.
        const std::int64_t seconds = last_play ? domain::seconds_between(*last_play, now) : -1;
        return seconds >= 0 ? Value::text(days_since_text(seconds)) : Value::null();
    }
    }
    return cell;
}

}  // namespace

// The expression uses bare column names, so the selected table must have MarkIn, MarkOut and
// Duration.
ComputedColumn mark_length_column(std::string_view name) {
    return {std::string(name), "bigint(20)", std::string(kMarkLength)};
}

void drop_password_columns(std::vector<ResultColumn>& columns) {
    std::erase_if(columns, [](const ResultColumn& column) { return domain::equals_ascii_ci(column.name, "pwd"); });
}

std::optional<std::size_t> utc_column_position(std::span<const ResultColumn> columns) {
    return find_result_column(columns, "DateTimeUTC");
}

std::vector<RuleDescription> read_rule_descriptions(db::Rows& rows) {
    const db::ColumnRef id = rows.column("ID");
    const db::ColumnRef description = rows.column("Description");
    std::vector<RuleDescription> rules;
    rules.reserve(rows.size());
    for (db::Row row : rows) rules.emplace_back(db::column_i64(row, id), db::column_text(row, description).value_or(""));
    return rules;
}

// Goes through the rules and not the list, so an id listed twice is shown once and an unknown id
// is left out. With rules 1 "Night" and 3 "Day", the list "3, 1, 9" gives "Day, Night".
std::string rule_list_text(std::string_view rules_list, std::span<const RuleDescription> rules) {
    std::vector<std::string_view> pieces = domain::split_all(rules_list, ',');
    for (auto& piece : pieces) piece = domain::trim_white_space(piece);
    // These views point into the rules' descriptions, which must stay in place until the names are
    // joined.
    std::vector<std::string_view> names;
    for (const auto& [id, description] : rules) {
        // Ids are compared as decimal text, so a piece "03" does not match rule 3.
        const fmt::format_int decimal(id);
        if (std::find(pieces.begin(), pieces.end(), std::string_view(decimal.data(), decimal.size())) != pieces.end())
            names.push_back(description);
    }
    std::stable_sort(names.begin(), names.end());
    return domain::join_all(names, ", ");
}

// Builds the query without running it, though an ordinary table still needs a connection to ask
// for its columns.
CatalogResult<TableQuery> table_query(Backend& backend, TableRef table, std::string_view channel,
                                      const std::optional<DetailKey>& detail) {
    const Target target = NUV_TRY(resolve_target(backend, table, channel));
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    return build_query(*conn, backend, target, detail);
}

CatalogResult<grid::GridData> read_table(Backend& backend, TableRef table, std::string_view channel,
                                         const std::optional<DetailKey>& detail) {
    // The time is taken once, so all rows of the read measure their elapsed time from the same
    // moment.
    return read_table(backend, table, channel, detail, domain::local_now());
}

CatalogResult<grid::GridData> read_table(Backend& backend, TableRef table, std::string_view channel,
                                         const std::optional<DetailKey>& detail, const domain::DateTime& now) {
    const Target target = NUV_TRY(resolve_target(backend, table, channel));
    const std::string& t = target.table;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    TableQuery query = NUV_TRY(build_query(*conn, backend, target, detail));

    // Display columns, derived after the query. What they need from the database (rule
    // names, lookup lists) is read before the rows: while these stream in, the connection
    // can run nothing else.
    std::vector<ResultColumn> result = std::move(query.columns);
    // Positions below this exist in the query's result; from here on they are display columns that
    // the server does not send.
    const std::size_t selected = result.size();
    std::vector<std::size_t> last_plays;  // the LastPlay column of each LastPlayDays column
    if (table->has(TableTrait::LastPlayed)) {
        for (std::string_view suffix : kPlaySuffixes) {
            // Taken anew in each round, since the append below may move the storage.
            const auto own = std::span<const ResultColumn>(result).first(query.own_columns);
            if (const auto last_play = find_result_column(own, fmt::format("LastPlay{}", suffix))) {
                // The two appends belong together: entry i here serves result column selected + i.
                // With 10 selected columns and LastPlay1 as the second match at 5, column 11 finds
                // last_plays[1], which is 5.
                last_plays.push_back(*last_play);
                result.push_back({fmt::format("LastPlayDays{}", suffix), "varchar(20)"});
            }
        }
    }
    // Valid from here on because nothing is appended to the result columns any more.
    const auto selected_columns = std::span<const ResultColumn>(result).first(selected);
    const auto local_time = t == "recyclebin" ? utc_column_position(selected_columns) : std::nullopt;
    std::optional<std::size_t> rules_list;
    std::vector<RuleDescription> rules;
    if ((t == "filters" || t == "template" || t == "clock_list") &&
        backend.has_table("rules")) {
        rules_list = find_result_column(selected_columns, "RulesList");
        // The rules are queried only when there is a column to show them in.
        if (rules_list) {
            db::Rows rule_rows = NUV_TRY(conn->query(fmt::format("SELECT CAST(ID AS SIGNED) AS ID, Description FROM {}",
                                                                 table_sql_name(backend.prefix(), "rules"))));
            rules = read_rule_descriptions(rule_rows);
        }
    }

    columns::ColumnContext context;
    context.caption = [&backend](std::string_view text) { return backend.translate(text); };
    context.prefix = backend.prefix();
    context.lookups = lookup_list(*conn, backend, t);
    context.length.delete_zero = backend.length_zeroes();
    context.length.format = target.length_format;

    grid::GridData data;
    data.schema = columns::schema_for(storage_table(t, detail.has_value(), detail ? detail->parent : 0), result, context);
    // Takes over the name as the schema spells it; without such a column the schema's id is left
    // as it was.
    if (const auto id = grid::find_column(data.schema.columns, "id")) data.schema.id = data.schema.columns[*id].name;

    std::vector<CellSource> sources;
    // One source is made for each grid cell, in the schema's order, so the row loop has no names
    // to look up.
    for (const std::size_t position : columns::cell_positions(data.schema, result)) {
        CellSource source;
        if (position >= selected) {
            source.from = CellSource::From::DaysSince;
            source.position = last_plays[position - selected];
        } else {
            source.position = position;
            // An empty optional equals no position, so tables without this column or the next one
            // need no extra check.
            if (position == local_time) source.from = CellSource::From::LocalTime;
            if (position == rules_list) source.from = CellSource::From::RuleNames;
        }
        source.type = columns::data_type_of(result[source.position]);
        sources.push_back(source);
    }

    // Each row is converted as it arrives, while the server is still producing the next
    // ones, straight into its place in the grid: the result is never held whole in the
    // client beside the grid made from it.
    db::Rows rows = NUV_TRY(conn->stream(query.sql, db::params_of(query.values)));
    // A failure in the middle of the stream returns the error and discards the rows gathered so
    // far.
    while (NUV_TRY(rows.fetch())) {
        const db::Row row = rows.row();
        // This reference holds only until the next row is appended, so it is taken afresh for each
        // row.
        std::vector<Value>& cells = data.rows.emplace_back().cells;
        cells.reserve(sources.size());
        for (const CellSource& source : sources) cells.push_back(grid_cell(row, source, rules, now));
    }
    return data;
}

}  // namespace nuv::catalog::mysql
