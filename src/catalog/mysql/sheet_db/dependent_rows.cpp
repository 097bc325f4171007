/*
 * Brings the rows that belong to one element in line with new lists of artists, events, segments
 * or schedule periods. Each writer reads the IDs the element already has, builds one SET list per
 * entry and hands both to rewrite_rows. All but the period writer then note the change in the
 * trail, and the segment writer also reports files that fell out of use. A failed statement
 * returns at once and nothing here opens or rolls back a transaction, so undoing the earlier
 * statements is up to the caller.
 */
#include "catalog/mysql/sheet_db/dependent_rows.hpp"

#include "catalog/sheet/period_texts.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/vbcompat.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace nuv::catalog::mysql::sheet_db {

namespace {

using domain::Value;

// The IDs of the element's rows in a table, in ID order.
db::DbResult<std::vector<std::int64_t>> row_ids(db::Connection& conn, const std::string& sql,
                                                std::initializer_list<db::Param> params) {
    // The statement must select the ID as its first column and bring its own ORDER BY, since the
    // callers pair rows and entries by position.
    db::Rows rows = NUV_TRY(conn.query(sql, params));
    std::vector<std::int64_t> ids;
    ids.reserve(rows.size());
    for (db::Row row : rows) ids.push_back(db::column_i64(row, db::ColumnRef(0)));
    return ids;
}

// Entry i (a SET list with its values) overwrites the row old[i] or is inserted; the rows
// beyond the entries go.
db::DbResult<void> rewrite_rows(db::Connection& conn, const std::string& quoted_table, std::span<const std::int64_t> old,
                                std::span<const db::BoundSql> entries) {
    // With old rows 4, 7 and 9 and two entries, 4 and 7 are updated and 9 is deleted; with four
    // entries all three are updated and the fourth is inserted. Reused rows keep their IDs. No
    // entries at all means every old row goes.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::vector<db::Param> params = entries[i].params();
        if (i < old.size()) {
            // The ID goes last because its placeholder follows those of the SET list. An update
            // leaves columns outside that list as the old row had them, so an entry must set
            // whatever may not carry over.
            params.emplace_back(old[i]);
            NUV_TRY(conn.execute("UPDATE " + quoted_table + " SET " + entries[i].sql + " WHERE ID=?", params));
        } else {
            NUV_TRY(conn.execute("INSERT INTO " + quoted_table + " SET " + entries[i].sql, params));
        }
    }
    // The test keeps the DELETE from running with an empty ID list.
    if (old.size() > entries.size())
        NUV_TRY(conn.execute("DELETE FROM " + quoted_table + " WHERE " +
                             db::ids_in_condition("ID", old.subspan(entries.size()))));
    return {};
}

// Cuts blanks at the end only. The trimmed view points into text, so the distance between the two
// starts is the number of leading blanks: '  Ann ' gives 2 + 3 = 5 characters, '  Ann'.
std::string_view without_trailing_space(std::string_view text) {
    const std::string_view trimmed = domain::trim_white_space(text);
    return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

// The value lists in write_events and write_periods are matched to these placeholders by position
// alone; a column added or moved here must be added or moved there too.
constexpr std::string_view kEventAssignments =
    "ID_Element=?,Table_Element=?,Item=?,Param=?,TimeRef=?,TimeStart=?,TimeEnd=?,Duration=?,TimeEnter=?,TimeExit=?,"
    "TimeShow=?,EventType=?,PosX=?,PosY=?,EventLoop=?,Segment=?,Destination=?,Enable=?,Hide=?";
constexpr std::string_view kPeriodAssignments = "IDCommercial=?,DateStart=?,DateEnd=?,Days=?,TimeList=?,Priority=?";

// A date that is not given is stored as NULL, a given one as midnight of its day.
Value date_value(const std::optional<domain::Date>& date) {
    if (!date) return Value::null();
    return Value::date_time(domain::DateTime{date->year, date->month, date->day, 0, 0, 0, 0});
}

// What a segment takes from its element: the default automation, mirrored into every
// segment where both tables have it, and the source its files are found in.
struct ElementMediaFields {
    // Three states: no value when the element's table lacks the column or its row was not found,
    // and the segments' automation is then left out of the SET list; a null Value when the cell is
    // empty, which writes NULL into the segments; otherwise the ID.
    std::optional<Value> automation;
    std::string source;
};

db::DbResult<ElementMediaFields> element_media_fields(db::Connection& conn, const RowsOwner& owner,
                                                      std::span<const db::schema::ColumnDef> columns) {
    const db::schema::ColumnDef* automation = db::schema::find_column(columns, "ID_AutomationDefault");
    const db::schema::ColumnDef* source = db::schema::find_column(columns, "Source");
    ElementMediaFields fields;
    if (!automation && !source) return fields;
    // A column the table lacks is selected as NULL, so the automation stays at position 0 and the
    // source at position 1 whichever of them exists.
    db::Rows rows = NUV_TRY(conn.query(
        "SELECT " + (automation ? "CAST(" + db::quote_ident(automation->name) + " AS SIGNED)" : std::string("NULL")) +
            "," + (source ? db::quote_ident(source->name) : std::string("NULL")) + " FROM " +
            db::quote_ident(owner.sql_table) + " WHERE ID=?",
        {owner.id}));
    if (!rows.next()) return fields;
    if (automation) {
        const db::Cell cell = rows.row().cell(0);
        fields.automation = cell.is_empty() ? Value::null() : Value::integer(db::column_i64(rows.row(), db::ColumnRef(0)));
    }
    fields.source = db::column_text(rows.row(), db::ColumnRef(1)).value_or("");
    return fields;
}

// A segment's SET list in the segment table's column order.
db::BoundSql segment_assignments(const ColumnValues& segment, std::size_t number, const RowsOwner& owner,
                                 const SegmentTables& tables, const ElementMediaFields& element) {
    // Assignments with a value go into bound, those without a placeholder into literal, which is
    // appended at the end. Thus bound.values matches the question marks one to one.
    db::BoundSql bound;
    std::string literal;
    const auto assign = [&](std::string_view column, Value value) {
        if (!bound.sql.empty()) bound.sql += ',';
        bound.sql += db::quote_ident(column) + "=?";
        bound.values.push_back(std::move(value));
    };
    for (const db::schema::ColumnDef& column : tables.segment_columns) {
        const std::string key = domain::ascii_lower(column.name);
        // These columns are not taken from the segment's own values: the ID belongs to the row,
        // and the other three are set after the loop from the element and the segment's position.
        if (key == "id" || key == "segment" || key == "id_element" || key == "id_automationdefault") continue;
        if (const auto given = segment.find(key); given != segment.end()) {
            Value value = given->second;
            // Text meant for a number column is converted before it is bound; values that are not
            // text, and text for other columns, pass unchanged.
            if (const std::string* text = value.if_text()) {
                if (db::schema::is_integer_type(column.type)) value = Value::integer(db::vbcompat::truncated_val(*text));
                else if (db::schema::is_float_type(column.type)) value = Value::real(db::vbcompat::val(*text));
            }
            assign(column.name, std::move(value));
        } else {
            // A column the segment does not give is reset rather than skipped, because the row may
            // be an old one that held another segment, whose value would stay. A 'varchar(50)'
            // contains 'char' and becomes empty text; an 'int' column gets its DEFAULT.
            const bool textual = column.type.find("char") != std::string::npos || column.type.find("text") != std::string::npos;
            if (!literal.empty()) literal += ',';
            literal += db::quote_ident(column.name) + (textual ? "=''" : "=DEFAULT");
        }
    }
    assign("ID_ELEMENT", Value::integer(owner.id));
    assign("Segment", Value::integer(static_cast<std::int64_t>(number)));
    if (const db::schema::ColumnDef* automation = db::schema::find_column(tables.segment_columns, "ID_AutomationDefault");
        automation && element.automation)
        assign(automation->name, *element.automation);
    // The element's ID and the segment number are assigned on every call, so there is always
    // something before this comma.
    if (!literal.empty()) bound.sql += ',' + literal;
    return bound;
}

// A file's name as the segments compare it: trimmed, lower case.
std::string file_key(std::string_view name) { return domain::to_lower_unicode(domain::trim_white_space(name)); }

}  // namespace

// Drops texts that are empty or only blanks; those kept are not trimmed.
std::vector<std::string> non_blank(std::span<const std::string> texts) {
    std::vector<std::string> kept;
    for (const std::string& text : texts)
        if (!domain::trim_white_space(text).empty()) kept.push_back(text);
    return kept;
}

// Blank artists are dropped before entries and old rows are paired, so they leave no gap: 'A', ''
// and 'B' take two rows. Each name loses its trailing blanks but keeps the leading ones.
db::DbResult<void> write_artists(db::Connection& conn, const RowsOwner& owner, const sheet::ArtistList& list,
                                 std::string_view link_table, std::span<const std::string> artists, WriteTrail& trail) {
    const std::string quoted = db::quote_ident(link_table);
    const std::vector<std::int64_t> old = NUV_TRY(row_ids(
        conn, "SELECT CAST(ID AS SIGNED) FROM " + quoted + " WHERE " + db::quote_ident(list.key) + "=? ORDER BY ID",
        {owner.id}));
    std::string set = db::quote_ident(list.key) + "=?," + db::quote_ident(list.column) + "=?";
    // Channel comes last here and its value is pushed last below; the two conditions must stay the
    // same or values and placeholders no longer match.
    if (list.has_channel) set += ",Channel=?";
    std::vector<db::BoundSql> entries;
    for (const std::string& artist : non_blank(artists)) {
        db::BoundSql entry{set, {Value::integer(owner.id), Value::text(std::string(without_trailing_space(artist)))}};
        if (list.has_channel) entry.values.push_back(Value::text(std::string(owner.record_channel)));
        entries.push_back(std::move(entry));
    }
    NUV_TRY(rewrite_rows(conn, quoted, old, entries));
    // Stamped even when there were neither old nor new artists, unlike the events and segments.
    trail.stamp(link_table);
    return {};
}

db::DbResult<void> write_events(db::Connection& conn, const RowsOwner& owner, std::string_view events_table,
                                std::span<const ElementEvent> events, WriteTrail& trail) {
    const std::string quoted = db::quote_ident(events_table);
    // The element's ID alone does not identify its events: the table's name is stored beside it
    // and has to match as well.
    const std::vector<std::int64_t> old = NUV_TRY(row_ids(
        conn, "SELECT CAST(ID AS SIGNED) FROM " + quoted + " WHERE ID_ELEMENT=? AND TABLE_ELEMENT=? ORDER BY ID",
        {owner.id, owner.sql_table}));
    std::vector<db::BoundSql> entries;
    entries.reserve(events.size());
    for (const ElementEvent& event : events) {
        entries.push_back({std::string(kEventAssignments),
                           {Value::integer(owner.id), Value::text(std::string(owner.sql_table)), Value::text(event.item),
                            Value::text(event.param), Value::integer(event.time_ref), Value::integer(event.start),
                            Value::integer(event.end), Value::integer(event.duration), Value::integer(event.enter),
                            Value::integer(event.exit), Value::integer(event.show), Value::integer(event.type),
                            Value::integer(event.x), Value::integer(event.y), Value::boolean(event.loop),
                            Value::integer(event.segment), Value::integer(event.destination),
                            Value::boolean(event.enable), Value::boolean(event.hide)}});
    }
    NUV_TRY(rewrite_rows(conn, quoted, old, entries));
    // An element that had no events and gets none leaves no stamp.
    if (!old.empty() || !events.empty()) trail.stamp(events_table);
    return {};
}

// Rewrites the element's segments and adds to freed the files that only the old ones named. The
// old file names are collected first, since rewrite_rows overwrites or deletes the rows that hold
// them. Entries already in freed are kept and not repeated.
db::DbResult<void> write_segments(db::Connection& conn, const RowsOwner& owner, const SegmentTables& tables,
                                  std::span<const ColumnValues> segments, WriteTrail& trail,
                                  std::vector<RemovedFiles>& freed) {
    const std::string quoted = db::quote_ident(tables.segment_table);
    // The old segments' media, with the columns this segment table has.
    std::string select = "SELECT CAST(ID AS SIGNED) AS ID";
    // The alias gives each column the name used for it below, whatever its spelling in the schema.
    for (std::string_view name : {"Title", "Filename", "Fileaudio", "RadioFileaudio"}) {
        if (const db::schema::ColumnDef* column = db::schema::find_column(tables.segment_columns, name))
            select += "," + db::quote_ident(column->name) + " AS " + std::string(name);
    }
    struct OldSegment {
        std::int64_t id = 0;
        RemovedFiles files;
    };
    std::vector<OldSegment> old_segments;
    {
        // The texts are copied into old_segments, and the block ends the result set before the
        // next statement runs on the connection.
        db::Rows rows = NUV_TRY(conn.query(select + " FROM " + quoted + " WHERE ID_ELEMENT=? ORDER BY ID", {owner.id}));
        const db::ColumnRef title = rows.column("Title"), filename = rows.column("Filename"),
                            fileaudio = rows.column("Fileaudio"), radio = rows.column("RadioFileaudio");
        for (db::Row row : rows) {
            // File names are trimmed here, so a name of blanks only counts as no file in the tests
            // for empty below. The title is kept as stored.
            const auto text = [&row](db::ColumnRef ref) {
                return std::string(domain::trim_white_space(db::column_text(row, ref).value_or("")));
            };
            old_segments.push_back({db::column_i64(row, db::ColumnRef(0)),
                                    {db::column_text(row, title).value_or(""), "", text(filename), text(fileaudio),
                                     text(radio), ""}});
        }
    }
    // Taken from the stored row, so a caller that changes the element's source or default
    // automation must write the element before its segments.
    const ElementMediaFields element = NUV_TRY(element_media_fields(conn, owner, tables.element_columns));

    std::vector<std::int64_t> old;
    for (const OldSegment& segment : old_segments) old.push_back(segment.id);
    std::vector<db::BoundSql> entries;
    entries.reserve(segments.size());
    // Segments are numbered from 1 by their position in the list, whatever number their values
    // carry.
    for (std::size_t i = 0; i < segments.size(); ++i)
        entries.push_back(segment_assignments(segments[i], i + 1, owner, tables, element));
    NUV_TRY(rewrite_rows(conn, quoted, old, entries));

    // Files of the old segments that no new segment names, kept or deleted alike.
    std::unordered_set<std::string> used;
    // Names are gathered from all new segments before any old one is judged: a file that moves
    // from the first segment to the second is still in use and is not freed.
    for (const ColumnValues& segment : segments) {
        for (std::string_view key : {"filename", "fileaudio", "radiofileaudio"}) {
            if (const auto value = segment.find(key); value != segment.end()) used.insert(file_key(value->second.to_text()));
        }
    }
    // Starts with the names already in freed, so that a file is reported once. These are compared
    // as exact text, whereas use by a new segment is tested through file_key.
    std::unordered_set<std::string> listed;
    for (const RemovedFiles& files : freed)
        for (const std::string* name : {&files.filename, &files.fileaudio, &files.radio_fileaudio})
            if (!name->empty()) listed.insert(*name);
    for (OldSegment& segment : old_segments) {
        bool taken = false;
        for (std::string* name : {&segment.files.filename, &segment.files.fileaudio, &segment.files.radio_fileaudio}) {
            // The insert runs only for a name that is present and unused, and its failure marks a
            // repeat. If two old segments name a.mp4 and no new one does, the first keeps it and
            // the second has it cleared; a segment left with no name is skipped.
            if (name->empty() || used.contains(file_key(*name)) || !listed.insert(*name).second) name->clear();
            else taken = true;
        }
        if (!taken) continue;
        segment.files.source = element.source;
        freed.push_back(std::move(segment.files));
    }

    if (!old.empty() || !segments.empty()) {
        trail.stamp(tables.segment_table);
        trail.stamp_channel(tables.segment_table, owner.record_channel);
    }
    return {};
}

// An empty list of periods deletes all those of the commercial. Days and times are stored as the
// texts that sheet::period_days and sheet::period_times make, and this writer takes no trail, so
// it stamps nothing.
db::DbResult<void> write_periods(db::Connection& conn, const RowsOwner& owner, std::string_view periods_table,
                                 std::span<const SchedulePeriod> periods) {
    const std::string quoted = db::quote_ident(periods_table);
    const std::vector<std::int64_t> old = NUV_TRY(
        row_ids(conn, "SELECT CAST(ID AS SIGNED) FROM " + quoted + " WHERE IDCOMMERCIAL=? ORDER BY ID", {owner.id}));
    std::vector<db::BoundSql> entries;
    entries.reserve(periods.size());
    for (const SchedulePeriod& period : periods) {
        entries.push_back({std::string(kPeriodAssignments),
                           {Value::integer(owner.id), date_value(period.date_start), date_value(period.date_end),
                            Value::text(sheet::period_days(period.days)), Value::text(sheet::period_times(period.times)),
                            Value::integer(period.priority)}});
    }
    return rewrite_rows(conn, quoted, old, entries);
}

}  // namespace nuv::catalog::mysql::sheet_db
