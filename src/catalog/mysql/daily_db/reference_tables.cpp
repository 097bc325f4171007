/*
 * Reads the small supporting tables of the schedule: colors, sources, the elements of a template's
 * hour, alternatives, and the template that a calendar event sets for a day. Each function checks
 * that its tables exist before taking a connection, and a missing table gives the empty answer.
 * The list readers pass database failures on to the caller, while calendar_events can only answer
 * with a name or nothing. Row conversion for sources sits in source_record, which works on a
 * single row and needs no connection.
 */
#include "catalog/mysql/daily_db/reference_tables.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::catalog::mysql::reference_tables {

// Builds the record from columns looked up by name, so the row has to come from a statement that
// selects them under these names. NULL texts become empty ones.
SourceRecord source_record(const db::Row& row) {
    SourceRecord source;
    source.id = db::column_i64(row, "ID");
    source.kind = db::column_i64(row, "Type");
    source.name = db::column_text(row, "Name").value_or("");
    source.path = db::column_text(row, "Path").value_or("");
    source.path1 = db::column_text(row, "Path1").value_or("");
    source.path2 = db::column_text(row, "Path2").value_or("");
    source.path3 = db::column_text(row, "Path3").value_or("");
    // The three numbered paths stay in their own fields as stored; this list collects just those
    // that are not blank, in order. With Path1 empty, Path2 two spaces and Path3 "media/b", it
    // holds only "media/b". Trimming serves the test alone: a kept path retains its surrounding
    // spaces.
    for (const std::string* path : {&source.path1, &source.path2, &source.path3})
        if (!domain::trim_white_space(*path).empty()) source.alternate_paths.push_back(*path);
    source.command_in = db::column_text(row, "CommandIN").value_or("");
    return source;
}

// Gives the rows in ID order, with NULL texts as empty ones.
CatalogResult<std::vector<ColorRecord>> colors(Backend& backend) {
    std::vector<ColorRecord> colors;
    if (!backend.has_table("colors")) return colors;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows =
        NUV_TRY(conn->query(fmt::format("SELECT * FROM {} ORDER BY ID", table_sql_name(backend.prefix(), "colors"))));
    // Column positions are looked up once here, not by name again for every row.
    const db::ColumnRef channel = rows.column("Channel");
    const db::ColumnRef table = rows.column("TableName");
    const db::ColumnRef group = rows.column("GroupName");
    const db::ColumnRef category = rows.column("Category");
    const db::ColumnRef fore = rows.column("ForeColor");
    const db::ColumnRef back = rows.column("BackColor");
    colors.reserve(rows.size());
    // The braces fill the record by position, so this order must stay in step with the record's
    // fields.
    for (db::Row row : rows)
        colors.push_back({db::column_text(row, channel).value_or(""), db::column_text(row, table).value_or(""),
                          db::column_text(row, group).value_or(""), db::column_text(row, category).value_or(""),
                          db::column_i64(row, fore), db::column_i64(row, back)});
    return colors;
}

// Lists the whole table in ID order, leaving the conversion of each row to source_record.
CatalogResult<std::vector<SourceRecord>> sources(Backend& backend) {
    std::vector<SourceRecord> sources;
    if (!backend.has_table("source")) return sources;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows =
        NUV_TRY(conn->query(fmt::format("SELECT * FROM {} ORDER BY ID", table_sql_name(backend.prefix(), "source"))));
    for (db::Row row : rows) sources.push_back(source_record(row));
    return sources;
}

// Works in two steps: the template's name, its channel, the weekday of the date and the begin time
// lead to a clock, and the clock leads to its elements. The begin time is compared for equality,
// so it must be exactly the stored one: 3600000 finds a row beginning at 3600000, but 3600001 does
// not. The channel must match too; there is no fallback to the common channel.
CatalogResult<std::vector<TemplateHourElement>> template_hour_elements(Backend& backend,
                                                                       std::string_view template_name,
                                                                       std::string_view channel,
                                                                       const domain::Date& date,
                                                                       std::int64_t time_of_day_ms) {
    std::vector<TemplateHourElement> elements;
    if (template_name.empty()) return elements;
    const std::string& prefix = backend.prefix();
    // All three tables are checked before the first query, although clock_element is needed only
    // by the second.
    for (const TableRef table : {TableRef("template"), TableRef("template_week"), TableRef("clock_element")})
        if (!backend.has_table(table)) return elements;

    // One connection serves both queries. In the first, the conditions on the joined template make
    // the LEFT JOIN act as an inner one: a week row whose template is gone has a NULL name and
    // drops out.
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The first week row by ID decides when two name the same hour.
    const std::optional<std::int64_t> clock = NUV_TRY(conn->query_i64(
        fmt::format("SELECT a.ID_Clock FROM {} a LEFT JOIN {} b ON b.ID=a.ID_Template WHERE b.Name=? AND "
                    "b.Channel=? AND a.DayOfWeek=? AND a.BeginHour=? ORDER BY a.ID",
                    table_sql_name(prefix, "template_week"), table_sql_name(prefix, "template")),
        {template_name, channel, domain::iso_weekday(date), time_of_day_ms}));
    // No matching week row and a clock id of zero or below both mean an hour without elements,
    // which is an empty list and not an error.
    if (!clock || *clock <= 0) return elements;

    // Position decides the order of the elements, and the caller receives them in that order
    // without the position itself.
    db::Rows rows = NUV_TRY(conn->query(
        fmt::format("SELECT * FROM {} WHERE ID_Clock=? ORDER BY Position", table_sql_name(prefix, "clock_element")),
        {*clock}));
    const db::ColumnRef note = rows.column("Note");
    const db::ColumnRef title = rows.column("Title");
    const db::ColumnRef filename = rows.column("Filename");
    const db::ColumnRef duration = rows.column("Duration");
    const db::ColumnRef mark_in = rows.column("MarkIn");
    const db::ColumnRef mark_out = rows.column("MarkOut");
    for (db::Row row : rows) {
        elements.push_back({db::column_text(row, note).value_or(""), db::column_text(row, title).value_or(""),
                            db::column_text(row, filename).value_or(""), db::column_i64(row, duration),
                            db::column_i64(row, mark_in), db::column_i64(row, mark_out)});
    }
    return elements;
}

// The common channel's rows are included whatever the list holds, so an empty list of channels
// still gives those. A repeated channel does not repeat rows, as IN tests each row once. The
// statement sets no order, so callers can't rely on one.
CatalogResult<std::vector<AlternativeRecord>> alternatives(Backend& backend, std::span<const std::string> channels) {
    std::vector<AlternativeRecord> alternatives;
    if (!backend.has_table("alternative")) return alternatives;
    // The common channel first, then each acronym: one placeholder each.
    std::string placeholders = "?";
    // The first parameter is the empty channel code and pairs with the first placeholder. Text and
    // parameters must grow together: two channels give "?,?,?" with three values.
    std::vector<db::Param> params{std::string_view()};
    params.reserve(channels.size() + 1);
    for (const std::string& channel : channels) {
        placeholders += ",?";
        params.emplace_back(channel);
    }
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // Only the placeholders and the table name go into the text; the channel codes travel as
    // parameters.
    db::Rows rows = NUV_TRY(conn->query(fmt::format("SELECT * FROM {} WHERE Channel IN ({})",
                                                    table_sql_name(backend.prefix(), "alternative"), placeholders),
                                        params));
    const db::ColumnRef id = rows.column("ID");
    const db::ColumnRef channel = rows.column("Channel");
    const db::ColumnRef table_element = rows.column("Table_Element");
    const db::ColumnRef id_element = rows.column("Id_Element");
    const db::ColumnRef description = rows.column("Description");
    const db::ColumnRef table_query = rows.column("TableQuery");
    const db::ColumnRef title_query = rows.column("TitleQuery");
    const db::ColumnRef category_query = rows.column("CategoryQuery");
    alternatives.reserve(rows.size());
    for (db::Row row : rows) {
        alternatives.push_back({db::column_i64(row, id), db::column_text(row, channel).value_or(""),
                                db::column_text(row, table_element).value_or(""), db::column_i64(row, id_element),
                                db::column_text(row, description).value_or(""),
                                db::column_text(row, table_query).value_or(""),
                                db::column_text(row, title_query).value_or(""),
                                db::column_text(row, category_query).value_or("")});
    }
    return alternatives;
}

// Returns the template name of the first event by ID that covers the day, even if later events
// cover it too. An empty text means that an event was found but its template is gone or has no
// name; no value means that no event was found or that the database could not be asked.
std::optional<std::string> calendar_events(Backend& backend, std::string_view channel, const domain::Date& date) {
    const std::string& prefix = backend.prefix();
    for (const TableRef table : {TableRef("calendar_events"), TableRef("template")})
        if (!backend.has_table(table)) return std::nullopt;
    // The return type carries no error, so NUV_TRY can't be used here and failures of the
    // connection or the query are turned into no value by hand.
    auto conn = backend.pool().acquire();
    if (!conn) return std::nullopt;
    auto rows = (*conn)->query(
        fmt::format("SELECT e.StartAt, e.EndAt, t.Name FROM {} e LEFT JOIN {} t ON t.ID=e.ID_Element "
                    "WHERE e.Channel=? AND e.EventType=0 ORDER BY e.ID",
                    table_sql_name(prefix, "calendar_events"), table_sql_name(prefix, "template")),
        {channel});
    if (!rows) return std::nullopt;
    // An event covers the day when it has begun by its midnight (a start later that day does
    // not count) and has not ended before it (an end at any time of the day counts).
    const domain::DateTime midnight{date.year, date.month, date.day, 0, 0, 0, 0};
    const db::ColumnRef start = rows->column("StartAt");
    const db::ColumnRef end = rows->column("EndAt");
    const db::ColumnRef name = rows->column("Name");
    for (db::Row row : *rows) {
        const auto starts = db::column_datetime(row, start);
        const auto ends = db::column_datetime(row, end);
        // An event needs both bounds: one without a start or an end is passed over, not taken as
        // open-ended.
        if (!starts || !ends) continue;
        if (*starts <= midnight && *ends >= midnight) return db::column_text(row, name).value_or("");
    }
    return std::nullopt;
}

}  // namespace nuv::catalog::mysql::reference_tables
