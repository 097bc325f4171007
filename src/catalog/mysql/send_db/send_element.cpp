/*
 * Copies one catalog element into a table of the target channel, either as a new row or over an
 * existing copy, together with the detail rows, episodes, schedule lists and events that belong to
 * it. The work has two halves: SendPreparation reads the source and settles the values of the copy
 * without writing, and SendWrite carries the resulting SendPlan out inside a transaction. Both
 * halves add to the same SendOutcome, where media files to copy and Events documents to save or
 * remove are just listed, not acted upon. Within the write the element's own row comes first,
 * since its ID is what the rows below it are attached to. On a refresh the old dependent rows are
 * deleted before the source's are copied again.
 */
#include "catalog/mysql/send_db/send_element.hpp"

#include "catalog/chcopy/remap.hpp"
#include "catalog/elements/media_paths.hpp"
#include "catalog/mysql/chcopy_db/row_insert.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/saved_row.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "catalog/mysql/sheet_db/element_codes.hpp"
#include "catalog/mysql/sheet_db/new_element.hpp"
#include "catalog/send/send_rules.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "db/vbcompat.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <unordered_map>
#include <utility>

namespace nuv::catalog::mysql::send_db {

namespace send_element_steps {
namespace {

using chcopy_db::Row;
using chcopy_db::TableShape;
using domain::Value;

// The row a send writes: (column as the target names it, value), in the target's order.
using CopyRow = std::vector<std::pair<std::string, Value>>;

// A detail table of a send rule that the database has, with the rule's column.
struct DependentTable {
    // The column is known to exist in the shape, because find_detail_tables() drops a table
    // without it; copy_dependent() relies on this when it puts the name into its SQL.
    SendDetail rule;
    TableShape shape;
};

// The tables a show's copy takes its episodes and schedule lists from; each absent when the
// database lacks it.
struct ShowTables {
    std::optional<TableShape> episodes, episode_segments, lists, list_elements;
};

// Everything the write needs, read and decided before its transaction begins.
struct SendPlan {
    TableShape source, target;
    // The values stand in the order of source.column_defs, so they have to be read through that
    // shape.
    Row source_row;
    // Holds no ID, and no universal ID either: write_copy_row() supplies both for a new copy. For
    // a refresh Code and ID_Parent are missing too, so the UPDATE leaves them as stored.
    CopyRow copy;
    std::vector<DependentTable> dependents;
    bool source_is_shows = false;
    ShowTables shows;
    // Filled when the source table's records own events or the source is a show, whose episodes
    // own them; empty otherwise, and when the database lacks the table.
    std::optional<TableShape> events;
    std::optional<std::string> source_folder;  // of the source's media source
    // Collected with the plan but applied by SendWrite::run() as its last step, inside the
    // transaction.
    WriteTrail trail;
};

// An old element's ID, its copy's ID and its name (whose Events file gets it).
struct CopiedElement {
    std::int64_t old_id = 0;
    std::int64_t new_id = 0;
    std::string title;
};

bool has_column(const TableShape& shape, std::string_view column) {
    return db::schema::find_column(shape.column_defs, column) != nullptr;
}

// A stored number as the desktop program reads it: an integer as it is, a text by Val().
std::int64_t integer_of(const Value& value) {
    // The text reading is the fallback for columns that store numbers as text. place_media_file()
    // takes any result that is not above zero as no media source.
    if (const auto number = value.as_i64()) return *number;
    return db::vbcompat::clng(value.to_text());
}

// The column of a row read from the shape; does nothing when the shape lacks the column.
void set_value(const TableShape& shape, Row& row, std::string_view column, Value value) {
    const db::schema::ColumnDef* found = db::schema::find_column(shape.column_defs, column);
    if (!found) return;
    // The position comes from subtracting pointers, so find_column() has to return an element of
    // column_defs itself and not of a copy. The check against the row's size below keeps a row
    // shorter than its shape from being written past its end.
    const auto position = static_cast<std::size_t>(found - shape.column_defs.data());
    if (position < row.size()) row[position] = std::move(value);
}

// Ignores ASCII case, because callers spell column names their own way while the pairs carry the
// target table's spelling. Gives end() when the column is not in the copy.
CopyRow::iterator find_pair(CopyRow& copy, std::string_view column) {
    return std::find_if(copy.begin(), copy.end(),
                        [&](const auto& pair) { return domain::equals_ascii_ci(pair.first, column); });
}

// The column of the copy row, under the target's own name; nothing for a column the target
// table lacks.
void set_row_value(CopyRow& copy, const TableShape& target, std::string_view column, Value value) {
    const db::schema::ColumnDef* found = db::schema::find_column(target.column_defs, column);
    if (!found) return;
    // An existing pair is overwritten in place, so a column stands in the copy once: MySQL rejects
    // an INSERT that names the same column twice.
    if (auto pair = find_pair(copy, column); pair != copy.end()) pair->second = std::move(value);
    else copy.emplace_back(found->name, std::move(value));
}

// Does nothing when the column is absent. A removed column keeps its stored value in an UPDATE and
// takes the table's default in an INSERT, unless the write adds it by itself.
void remove_pair(CopyRow& copy, std::string_view column) {
    if (auto pair = find_pair(copy, column); pair != copy.end()) copy.erase(pair);
}

// "SELECT {columns} FROM {table} WHERE {condition} ORDER BY ID" read under the shape.
db::DbResult<std::vector<Row>> select_rows(db::Connection& conn, const TableShape& shape, std::string_view condition,
                                           std::span<const db::Param> params = {}) {
    // The condition goes into the SQL as it is, so values belong in params, in the order of its
    // question marks. Ordering by ID makes the copies get inserted in the order of their sources.
    return chcopy_db::read_rows(conn, shape,
                                fmt::format("SELECT {} FROM {} WHERE {} ORDER BY ID", chcopy_db::column_list(shape),
                                            db::quote_ident(shape.sql_name), condition),
                                params);
}

// The server's fresh universal ID: 32 upper-case hexadecimal characters.
db::DbResult<std::string> new_universal_id(db::Connection& conn) {
    // UUID() gives 36 characters, 4 of them hyphens, which leaves the 32. Asking the server costs
    // one round trip for each ID.
    db::Rows rows = NUV_TRY(conn.query("SELECT UPPER(REPLACE(UUID(),'-',''))"));
    if (!rows.next()) return fail(db::DbError{"UUID() senza risposta", "", 0, false});
    return db::column_text(rows.row(), db::ColumnRef(0)).value_or("");
}

// Expects the ID as the first column of the result; no rows give an empty list, not an error.
db::DbResult<std::vector<std::int64_t>> query_ids(db::Connection& conn, const std::string& sql,
                                                  std::initializer_list<db::Param> params) {
    db::Rows rows = NUV_TRY(conn.query(sql, params));
    std::vector<std::int64_t> ids;
    for (db::Row row : rows) ids.push_back(db::column_i64(row, db::ColumnRef(0)));
    return ids;
}

// The media source the target channel gives new elements of the table; none for the common
// channel and for a channel without one.
CatalogResult<std::optional<std::int64_t>> target_media_source(db::Connection& conn, const Backend& backend,
                                                               const SendRequest& request) {
    // The common channel is the one with the empty name and is answered before any lookup. For
    // another name a failed lookup ends the send, while a channel without a source is a normal
    // answer that place_media_file() turns into a note.
    if (request.channel.empty()) return std::optional<std::int64_t>();
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), request.channel));
    return source_for_table(conn, backend, selection, request.target_table);
}

// Reads the source element and decides its copy: the first half of a send, which writes
// nothing. Notes and file copies go into the outcome.
class SendPreparation {
public:
    SendPreparation(db::Connection& conn, const Backend& backend, const SendRequest& request, SendOutcome& outcome)
        : conn_(conn), backend_(backend), request_(request), outcome_(outcome), context_(chcopy_db::copy_context(backend)) {}

    // The order matters: the source row is read with the source's shape, the copy row needs both
    // shapes, and naming and media placement then change pairs that build_copy_row() put there.
    // The stamps come last because they follow from the detail tables found. It can run once, as
    // the plan is moved out at the end.
    CatalogResult<SendPlan> run() {
        NUV_TRY(read_shapes());
        NUV_TRY(read_source_row());
        build_copy_row();
        NUV_TRY(name_the_copy());
        NUV_TRY(place_media_file());
        // Taken after name_the_copy(), so that the outcome and the Events documents carry the name
        // the copy really gets and not the one it had at the source.
        outcome_.title = copy_title();
        NUV_TRY(find_detail_tables());
        stamp_tables();
        return std::move(plan_);
    }

private:
    // Without either of these two tables there is nothing to send, so a missing one is an error,
    // whereas missing detail tables are just skipped.
    CatalogResult<void> read_shapes() {
        auto source = NUV_TRY(chcopy_db::table_shape(conn_, context_, request_.source_table));
        if (!source) return fail(CatalogError::unknown_table(request_.source_table.name()));
        auto target = NUV_TRY(chcopy_db::table_shape(conn_, context_, request_.target_table));
        if (!target) return fail(CatalogError::unknown_table(request_.target_table.name()));
        plan_.source = std::move(*source);
        plan_.target = std::move(*target);
        plan_.source_is_shows = request_.source_table == "shows";
        return {};
    }

    CatalogResult<void> read_source_row() {
        const db::Param id[] = {request_.source_id};
        std::vector<Row> rows = NUV_TRY(chcopy_db::read_rows(
            conn_, plan_.source,
            fmt::format("SELECT {} FROM {} WHERE ID=?", chcopy_db::column_list(plan_.source),
                        db::quote_ident(plan_.source.sql_name)),
            id));
        // An ID without a row ends the send here, before a transaction exists.
        if (rows.empty()) return fail(CatalogError::database(fmt::format("elemento {} non trovato", request_.source_id)));
        plan_.source_row = std::move(rows.front());
        return {};
    }

    Value source_value(std::string_view column) const {
        return chcopy_db::row_value(plan_.source, plan_.source_row, column);
    }

    // The columns both tables have, but the ID, in the target's order; the target channel;
    // the execution mode the target table plays it with.
    void build_copy_row() {
        // Going through the target's columns keeps its order and spelling. With a target of ID,
        // Code, Title, Duration and a source of ID, Title, Code, Artist the copy gets Code and
        // Title: Artist has no place to go, and Duration takes its default in a new row or keeps
        // its value in a refreshed one.
        for (const db::schema::ColumnDef& column : plan_.target.column_defs) {
            if (domain::equals_ascii_ci(column.name, "id") || !has_column(plan_.source, column.name)) continue;
            plan_.copy.emplace_back(column.name, source_value(column.name));
        }
        set("Channel", Value::text(request_.channel));
        // The mode is translated because the target table may play the element differently from
        // the source table. A value that does not read as an integer counts as 0 before the
        // translation.
        if (has_column(plan_.target, "ExecutionMode")) {
            const std::int64_t mode = source_value("ExecutionMode").as_i64().value_or(0);
            set("ExecutionMode", Value::integer(request_.target_table->send.copy_execution_mode(mode)));
        }
    }

    void set(std::string_view column, Value value) { set_row_value(plan_.copy, plan_.target, column, std::move(value)); }

    // A new copy links to its source and gets a code and a name free in the target channel;
    // a refreshed copy keeps its own code, link and universal ID.
    CatalogResult<void> name_the_copy() {
        // Returning here also skips the search for a free name, so a refreshed copy takes the
        // source's present name unchanged.
        if (request_.existing_copy) {
            for (const char* kept : {"Code", "ID_Parent", "ID_Universal"}) remove_pair(plan_.copy, kept);
            return {};
        }
        set("ID_Parent", source_value("ID_Universal"));
        // The source's universal ID has just become the copy's parent link. Left in the copy it
        // would give two elements the same identity, and the INSERT would name the column twice,
        // since write_copy_row() adds a fresh one.
        remove_pair(plan_.copy, "ID_Universal");
        if (has_column(plan_.target, "Code")) {
            const std::string code = source_value("Code").to_text();
            // This list holds the codes that could collide, not every code of the channel;
            // next_free_code() then chooses with the same code mode, so both calls have to agree
            // on it.
            const std::vector<std::string> used = NUV_TRY(
                codes_in_use(conn_, backend_, request_.target_table, request_.channel, code, request_.code_mode));
            set("Code", Value::text(send::next_free_code(code, request_.code_mode, used)));
        }
        const std::string_view name_column = request_.target_table->send.unique_name_column;
        // An empty column name means the table's rule asks for no unique names, and the source's
        // name is then copied as it is.
        if (!name_column.empty() && has_column(plan_.target, name_column)) {
            db::Rows rows = NUV_TRY(conn_.query(fmt::format("SELECT {} FROM {} WHERE Channel=?",
                                                            db::quote_ident(name_column),
                                                            db::quote_ident(plan_.target.sql_name)),
                                                {request_.channel}));
            std::vector<std::string> names;
            for (db::Row row : rows) names.push_back(db::column_text(row, db::ColumnRef(0)).value_or(""));
            set(name_column, Value::text(send::unique_name(source_value(name_column).to_text(), names)));
        }
        return {};
    }

    // The source's media folder, and the media file put into the target channel's source
    // when the caller asks for it: a file copy, or a note why there is none.
    CatalogResult<void> place_media_file() {
        // The folder is found before the early returns below because copy_segments() resolves the
        // segments' images against it even when the media file itself is not copied.
        const std::int64_t source = integer_of(source_value("Source"));
        if (source > 0) plan_.source_folder = source_path(conn_, backend_, source);
        // The caller's wish alone is not enough: the target table's send rule must allow the
        // copying too. In every case that returns early the row keeps the Source value taken from
        // the source element.
        if (!request_.copy_files || !request_.target_table->send.has(SendFlag::CopiesMediaFile)) return {};
        const std::string file(domain::trim_white_space(source_value("Filename").to_text()));
        if (file.empty()) return {};
        const std::string from = resolve_root_path(file, plan_.source_folder);
        const std::optional<std::int64_t> target_source = NUV_TRY(target_media_source(conn_, backend_, request_));
        if (!target_source) {
            outcome_.notes.push_back(fmt::format("{}: non copiato, il canale {} non ha la sorgente per {}", from,
                                                 request_.channel.empty() ? "comune" : request_.channel,
                                                 request_.target_table->send.caption));
            return {};
        }
        // This folder is always set: a media source without a path gives an empty text here,
        // unlike source_folder, which can be absent.
        const std::optional<std::string> target_folder(source_path(conn_, backend_, *target_source).value_or(""));
        const std::string to = resolve_root_path(file, target_folder);
        // Paths that differ only in ASCII case count as one file. Source is then left unchanged as
        // well, since the element already points to the right place.
        if (domain::equals_ascii_ci(to, from)) {
            outcome_.notes.push_back(fmt::format("{}: non serve copiarlo, la sorgente è la stessa", from));
            return {};
        }
        set("Source", Value::integer(*target_source));
        // The copy is only recorded, with the folder each path was resolved against; no file is
        // touched here.
        outcome_.file_copies.push_back({from, to, plan_.source_folder, target_folder});
        return {};
    }

    // Reads the copy and not the source row, as the name may have been made unique since. Gives an
    // empty text when the copy has no name column.
    std::string copy_title() {
        const std::string_view column = request_.target_table->send.name_column();
        const auto pair = find_pair(plan_.copy, column);
        return pair == plan_.copy.end() ? std::string() : pair->second.to_text();
    }

    CatalogResult<std::optional<TableShape>> shape_of(TableRef table) {
        return chcopy_db::table_shape(conn_, context_, table);
    }

    // The rule tables follow only a copy into the same table; a show takes its episodes and
    // schedule lists; the events follow every table whose records own some.
    CatalogResult<void> find_detail_tables() {
        // For a send between different tables no rule is looked at, and the list of dependents
        // stays empty.
        if (request_.source_table == request_.target_table) {
            for (const SendDetail& rule : request_.source_table->send.details) {
                std::optional<TableShape> shape = NUV_TRY(shape_of(detail_table(rule)));
                if (shape && has_column(*shape, rule.column)) plan_.dependents.push_back({rule, std::move(*shape)});
            }
        }
        if (plan_.source_is_shows) {
            plan_.shows.episodes = NUV_TRY(shape_of("shows_episodes"));
            plan_.shows.episode_segments = NUV_TRY(shape_of("shows_episodes_segment"));
            plan_.shows.lists = NUV_TRY(shape_of("shows_episodes_schedule_list"));
            plan_.shows.list_elements = NUV_TRY(shape_of("shows_episodes_schedule_element"));
        }
        // A show needs the events table for its episodes even if its own table is not marked as
        // owning events.
        if (request_.source_table->send.has(SendFlag::CopiesEvents) || plan_.source_is_shows) plan_.events = NUV_TRY(shape_of("events"));
        return {};
    }

    // The tables are stamped because the plan covers them, whether or not the write finds rows to
    // copy in them.
    void stamp_tables() {
        WriteTrail& trail = plan_.trail;
        trail.stamp(plan_.target.sql_name);
        if (!request_.channel.empty() && stamps_channel(request_.target_table))
            trail.stamp_channel(plan_.target.sql_name, request_.channel);
        for (const DependentTable& dependent : plan_.dependents) trail.stamp(dependent.shape.sql_name);
        // Goes through pointers to the optional shapes, so that nothing is copied and the tables
        // the database lacks are passed over.
        for (const auto* shape : {&plan_.shows.episodes, &plan_.shows.episode_segments, &plan_.shows.lists,
                                  &plan_.shows.list_elements, &plan_.events})
            if (*shape) trail.stamp((*shape)->sql_name);
    }

    db::Connection& conn_;
    const Backend& backend_;
    const SendRequest& request_;
    SendOutcome& outcome_;
    const chcopy_db::CopyContext context_;
    SendPlan plan_;
};

// Writes the copy, its detail rows, a show's episodes and lists and the events, and stamps
// the tables, on an open transaction: the second half of a send.
class SendWrite {
public:
    SendWrite(db::Connection& conn, const SendRequest& request, const SendPlan& plan, SendOutcome& outcome)
        : conn_(conn), request_(request), plan_(plan), outcome_(outcome) {}

    // write_copy_row() has to run first, because it sets copy_id_, under which the later steps
    // write and delete.
    CatalogResult<std::int64_t> run() {
        NUV_TRY(write_copy_row());
        for (const DependentTable& dependent : plan_.dependents) NUV_TRY(copy_dependent(dependent));
        if (plan_.source_is_shows) {
            NUV_TRY(copy_episodes());
            NUV_TRY(copy_schedule_lists());
        }
        // A show's own events are not copied: for a show the events handled are those of its
        // episodes, in copy_episodes().
        if (plan_.events && !plan_.source_is_shows) NUV_TRY(copy_own_events());
        // The stamps go over the same connection as the rows, so they belong to the same
        // transaction and become visible together with them.
        NUV_TRY(plan_.trail.touch_stamps(conn_, request_.update_name));
        return copy_id_;
    }

private:
    const std::string& channel() const { return request_.channel; }
    // Decides between UPDATE and INSERT for the copy, and whether old dependent rows are deleted
    // first.
    bool refresh() const { return request_.existing_copy.has_value(); }

    CatalogResult<void> write_copy_row() {
        const std::string target = db::quote_ident(plan_.target.sql_name);
        if (refresh()) {
            copy_id_ = *request_.existing_copy;
            // Someone may have deleted the copy since it was found: its details and events
            // would then be written for a missing ID.
            NUV_TRY(lock_saved_row(conn_, target, copy_id_));
            // An UPDATE with nothing to set would not be valid SQL. The ID is already known, so
            // the dependent rows are still renewed.
            if (plan_.copy.empty()) return {};
            std::string assignments;
            std::vector<db::Param> params;
            // With the pairs Title and Channel this builds `Title`=?,`Channel`=? and adds their
            // values in the same order.
            for (const auto& [column, value] : plan_.copy) {
                if (!assignments.empty()) assignments += ',';
                assignments += db::quote_ident(column) + "=?";
                params.emplace_back(value);
            }
            // The ID is bound last, because its question mark stands in the WHERE clause behind
            // the assignments.
            params.emplace_back(copy_id_);
            NUV_TRY(conn_.execute(fmt::format("UPDATE {} SET {} WHERE ID=?", target, assignments), params));
            return {};
        }
        // The ID is chosen here and written explicitly: a highest ID of 41 makes the copy number
        // 42.
        copy_id_ = NUV_TRY(chcopy_db::max_id(conn_, plan_.target)) + 1;
        // Columns, marks and parameters must grow in step. A copy with Code and Title ends as
        // (`ID`,`Code`,`Title`) with three marks and three values.
        std::string columns = "`ID`", marks = "?";
        std::vector<db::Param> params{copy_id_};
        for (const auto& [column, value] : plan_.copy) {
            columns += ',' + db::quote_ident(column);
            marks += ",?";
            params.emplace_back(value);
        }
        std::string universal;
        // Added only where the target table has the column, under the table's own spelling.
        if (const db::schema::ColumnDef* column = db::schema::find_column(plan_.target.column_defs, "ID_Universal")) {
            universal = NUV_TRY(new_universal_id(conn_));
            columns += ',' + db::quote_ident(column->name);
            marks += ",?";
            params.emplace_back(universal);
        }
        NUV_TRY(conn_.execute(fmt::format("INSERT INTO {} ({}) VALUES ({})", target, columns, marks), params));
        return {};
    }

    // Before rows of a table are deleted: its highest ID, above which the copies are
    // numbered, so that no copy takes the ID of a row deleted just now (and what still names
    // that row elsewhere does not find the copy).
    CatalogResult<void> keep_floor(const TableShape& shape) {
        // The first reading is kept, since one taken after a deletion could be lower. If the
        // highest ID is 90 and the refresh deletes 85 to 90, a later reading gives 84 and the
        // copies would reuse 85 onwards; the kept 90 makes them start above it.
        if (floors_.contains(shape.sql_name)) return {};
        floors_.emplace(shape.sql_name, NUV_TRY(chcopy_db::max_id(conn_, shape)));
        return {};
    }

    // Returns the new IDs in the order of the rows, which copy_episodes() and
    // copy_schedule_lists() depend on to match old with new. A table nothing was deleted from has
    // no recorded floor and passes 0.
    CatalogResult<std::vector<std::int64_t>> insert(const TableShape& shape, std::span<const Row> rows) {
        const auto floor = floors_.find(shape.sql_name);
        return NUV_TRY(chcopy_db::insert_with_new_ids(conn_, shape, rows, floor == floors_.end() ? 0 : floor->second));
    }

    CatalogResult<void> copy_dependent(const DependentTable& dependent) {
        const TableShape& shape = dependent.shape;
        const std::string key = db::quote_ident(dependent.rule.column);
        // Rows exist under the copy only when it is refreshed; a new copy's ID has just been
        // assigned, so there is nothing to delete.
        if (refresh()) {
            NUV_TRY(keep_floor(shape));
            NUV_TRY(conn_.execute(fmt::format("DELETE FROM {} WHERE {}=?", db::quote_ident(shape.sql_name), key),
                                  {copy_id_}));
        }
        // Segments take their own path because their images need new file names; the plain copy
        // below would leave two segments sharing one image file.
        if (dependent.rule.table == "programs_segment") {
            const std::pair<std::int64_t, std::int64_t> program[] = {{request_.source_id, copy_id_}};
            return copy_segments(shape, program);
        }
        const db::Param source[] = {request_.source_id};
        std::vector<Row> rows = NUV_TRY(select_rows(conn_, shape, key + "=?", source));
        for (Row& row : rows) {
            set_value(shape, row, dependent.rule.column, Value::integer(copy_id_));
            // Has no effect in a detail table without a channel column.
            set_value(shape, row, "Channel", Value::text(channel()));
        }
        outcome_.rows_copied += NUV_TRY(insert(shape, rows)).size();
        return {};
    }

    // A refreshed show's episodes, with their segments and events, go before the source's
    // are copied again: otherwise each refresh would add another set beside the old one.
    CatalogResult<void> remove_old_episodes(const TableShape& episodes) {
        const std::string table = db::quote_ident(episodes.sql_name);
        NUV_TRY(keep_floor(episodes));
        // The IDs are read before anything is deleted, because segments and events are found only
        // through them; once the episodes are gone, nothing would lead to those rows any more.
        const std::vector<std::int64_t> old =
            NUV_TRY(query_ids(conn_, fmt::format("SELECT ID FROM {} WHERE ID_Shows=?", table), {copy_id_}));
        if (!old.empty()) {
            const auto& segments = plan_.shows.episode_segments;
            if (segments && has_column(*segments, "ID_Element")) {
                NUV_TRY(keep_floor(*segments));
                NUV_TRY(conn_.execute(fmt::format("DELETE FROM {} WHERE {}", db::quote_ident(segments->sql_name),
                                                  db::ids_in_condition("ID_Element", old))));
            }
            // Events name their owner by table and ID together, so the episodes' table has to be
            // passed along with the IDs.
            if (plan_.events) NUV_TRY(remove_events(episodes.sql_name, old));
        }
        NUV_TRY(conn_.execute(fmt::format("DELETE FROM {} WHERE ID_Shows=?", table), {copy_id_}));
        return {};
    }

    // The events of the elements of the table (SQL name), with the Events files of those that
    // had some to remove.
    CatalogResult<void> remove_events(const std::string& sql_table, std::span<const std::int64_t> ids) {
        // Needs the events table to be present; the callers check this first.
        NUV_TRY(keep_floor(*plan_.events));
        const std::string events = db::quote_ident(plan_.events->sql_name);
        const std::string condition = db::ids_in_condition("ID_ELEMENT", ids);
        // The owners must be read before the DELETE, which removes the evidence of who had events.
        // DISTINCT gives one entry for an element with many events.
        const std::vector<std::int64_t> owners = NUV_TRY(query_ids(
            conn_,
            fmt::format("SELECT DISTINCT CAST(ID_ELEMENT AS SIGNED) FROM {} WHERE TABLE_ELEMENT=? AND {} ORDER BY 1",
                        events, condition),
            {sql_table}));
        // On a refresh the same ID can also end up in events_to_save, when the source has events
        // to give the copy anew.
        for (const std::int64_t owner : owners) outcome_.events_to_remove.push_back({sql_table, channel(), owner});
        NUV_TRY(conn_.execute(fmt::format("DELETE FROM {} WHERE TABLE_ELEMENT=? AND {}", events, condition),
                              {sql_table}));
        return {};
    }

    CatalogResult<void> copy_episodes() {
        const auto& episodes = plan_.shows.episodes;
        // Without the table or its link to the show there is nothing to match episodes by, and the
        // show is sent without them.
        if (!episodes || !has_column(*episodes, "ID_Shows")) return {};
        if (refresh()) NUV_TRY(remove_old_episodes(*episodes));
        const db::Param source[] = {request_.source_id};
        const std::vector<Row> read = NUV_TRY(select_rows(conn_, *episodes, "ID_Shows=?", source));
        // Two sets are kept: the untouched one still tells each episode's old ID and title after
        // the other has been changed for its new show.
        std::vector<Row> rows = read;
        for (Row& row : rows) {
            set_value(*episodes, row, "ID_Shows", Value::integer(copy_id_));
            set_value(*episodes, row, "Channel", Value::text(channel()));
        }
        const std::vector<std::int64_t> ids = NUV_TRY(insert(*episodes, rows));
        outcome_.rows_copied += ids.size();
        std::vector<CopiedElement> copied;
        // The two lists run in parallel. Episodes read with IDs 5 and 8 and inserted as 31 and 32
        // give the pairs 5 to 31 and 8 to 32.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            copied.push_back({chcopy_db::row_value(*episodes, read[i], "ID").as_i64().value_or(0), ids[i],
                              chcopy_db::row_value(*episodes, read[i], "Title").to_text()});
        }
        if (plan_.shows.episode_segments) {
            std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
            for (const CopiedElement& episode : copied) pairs.emplace_back(episode.old_id, episode.new_id);
            NUV_TRY(copy_segments(*plan_.shows.episode_segments, pairs));
        }
        // Both names are the episodes' table, since the copies stay in it; only the owner's ID
        // changes.
        if (plan_.events) NUV_TRY(copy_events(episodes->sql_name, episodes->sql_name, copied));
        return {};
    }

    CatalogResult<void> copy_schedule_lists() {
        const auto& lists = plan_.shows.lists;
        // The lists are also left out when the episodes' table is missing, although no episode is
        // read here.
        if (!plan_.shows.episodes || !lists || !has_column(*lists, "ID_Shows")) return {};
        const auto& elements = plan_.shows.list_elements;
        const bool with_elements = elements && has_column(*elements, "ID_Element");
        const std::string table = db::quote_ident(lists->sql_name);
        if (refresh()) {
            NUV_TRY(keep_floor(*lists));
            // As with the episodes, the old lists' IDs come first, because their elements can be
            // found only through them.
            const std::vector<std::int64_t> old =
                NUV_TRY(query_ids(conn_, fmt::format("SELECT ID FROM {} WHERE ID_Shows=?", table), {copy_id_}));
            if (with_elements && !old.empty()) {
                NUV_TRY(keep_floor(*elements));
                NUV_TRY(conn_.execute(fmt::format("DELETE FROM {} WHERE {}", db::quote_ident(elements->sql_name),
                                                  db::ids_in_condition("ID_Element", old))));
            }
            NUV_TRY(conn_.execute(fmt::format("DELETE FROM {} WHERE ID_Shows=?", table), {copy_id_}));
        }
        const db::Param source[] = {request_.source_id};
        const std::vector<Row> read = NUV_TRY(select_rows(conn_, *lists, "ID_Shows=?", source));
        std::vector<Row> rows = read;
        for (Row& row : rows) set_value(*lists, row, "ID_Shows", Value::integer(copy_id_));
        const std::vector<std::int64_t> ids = NUV_TRY(insert(*lists, rows));
        outcome_.rows_copied += ids.size();
        // Without copied lists there is no list an element could be put under.
        if (!with_elements || ids.empty()) return {};

        std::unordered_map<std::int64_t, std::int64_t> new_list;
        std::vector<std::int64_t> old_ids;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::int64_t old = chcopy_db::row_value(*lists, read[i], "ID").as_i64().value_or(0);
            old_ids.push_back(old);
            new_list.try_emplace(old, ids[i]);
        }
        std::vector<Row> members = NUV_TRY(select_rows(conn_, *elements, db::ids_in_condition("ID_Element", old_ids)));
        for (Row& row : members) {
            // Moves each element to the copy of its list: if list 7 was copied as 19, an element
            // that names 7 is written with 19. An owner that is not in the map falls back to 0.
            const auto found = new_list.find(chcopy_db::row_value(*elements, row, "ID_Element").as_i64().value_or(0));
            set_value(*elements, row, "ID_Element", Value::integer(found == new_list.end() ? 0 : found->second));
        }
        outcome_.rows_copied += NUV_TRY(insert(*elements, members)).size();
        return {};
    }

    CatalogResult<void> copy_own_events() {
        const std::string& target = plan_.target.sql_name;
        if (refresh()) {
            const std::int64_t ids[] = {copy_id_};
            // The old events are looked for under the target table's name, where the copy lives,
            // while the new ones below are read under the source table's.
            NUV_TRY(remove_events(target, ids));
        }
        const CopiedElement element[] = {{request_.source_id, copy_id_, outcome_.title}};
        return copy_events(plan_.source.sql_name, target, element);
    }

    // The segments of the old elements under their copies; a segment's image gets a new
    // name in the Metadata folder beside its media file, and the image file is to be copied
    // there.
    CatalogResult<void> copy_segments(const TableShape& shape, std::span<const std::pair<std::int64_t, std::int64_t>> pairs) {
        // Serves both a program, with a single pair, and a show's episodes, with one pair for each
        // episode.
        if (pairs.empty() || !has_column(shape, "ID_Element")) return {};
        std::unordered_map<std::int64_t, std::int64_t> new_owner;
        std::vector<std::int64_t> old_ids;
        for (const auto& [old_id, new_id] : pairs) {
            old_ids.push_back(old_id);
            new_owner.try_emplace(old_id, new_id);
        }
        std::vector<Row> rows = NUV_TRY(select_rows(conn_, shape, db::ids_in_condition("ID_Element", old_ids)));
        for (Row& row : rows) {
            const auto owner = new_owner.find(chcopy_db::row_value(shape, row, "ID_Element").as_i64().value_or(0));
            set_value(shape, row, "ID_Element", Value::integer(owner == new_owner.end() ? 0 : owner->second));
            const std::string image = chcopy_db::row_value(shape, row, "Image").to_text();
            // A segment without an image is still copied, just with no file to go with it.
            if (domain::trim_white_space(image).empty()) continue;
            // A fresh ID for each image keeps the new names apart, even when several segments use
            // the same image.
            const std::string universal = NUV_TRY(new_universal_id(conn_));
            std::string renamed =
                send::metadata_image_name(chcopy_db::row_value(shape, row, "Filename").to_text(), image, universal);
            // Both paths lie in the source's folder, even if the element's media file goes to
            // another one. The copy is recorded before the new name is moved into the row below.
            outcome_.file_copies.push_back({resolve_root_path(image, plan_.source_folder),
                                            resolve_root_path(renamed, plan_.source_folder), plan_.source_folder,
                                            plan_.source_folder});
            set_value(shape, row, "Image", Value::text(std::move(renamed)));
        }
        outcome_.rows_copied += NUV_TRY(insert(shape, rows)).size();
        return {};
    }

    // The events of the old elements of `read_table` under their copies in `written_table`
    // (SQL names), and the Events documents of the copies that got some.
    CatalogResult<void> copy_events(const std::string& read_table, const std::string& written_table,
                                    std::span<const CopiedElement> copied) {
        if (copied.empty()) return {};
        // The events table must be present here; both callers test it before they call.
        const TableShape& shape = *plan_.events;
        std::unordered_map<std::int64_t, std::int64_t> new_owner;
        std::vector<std::int64_t> old_ids;
        for (const CopiedElement& element : copied) {
            old_ids.push_back(element.old_id);
            new_owner.try_emplace(element.old_id, element.new_id);
        }
        const db::Param table[] = {read_table};
        // The table name is part of the search because IDs are unique only within one table:
        // element 12 of another table may have events too, and those must not be taken along.
        std::vector<Row> rows = NUV_TRY(
            select_rows(conn_, shape, "TABLE_ELEMENT=? AND " + db::ids_in_condition("ID_ELEMENT", old_ids), table));
        for (Row& row : rows) {
            const auto owner = new_owner.find(chcopy_db::row_value(shape, row, "ID_Element").as_i64().value_or(0));
            set_value(shape, row, "ID_Element", Value::integer(owner == new_owner.end() ? 0 : owner->second));
            // The owner's table is rewritten together with its ID, since a send into a different
            // table would otherwise leave the copied events pointing at the source's table.
            set_value(shape, row, "Table_Element", Value::text(written_table));
        }
        outcome_.events_copied += NUV_TRY(insert(shape, rows)).size();

        for (const CopiedElement& element : copied) {
            SentEvents sent{written_table, element.title, element.new_id, {}};
            for (const Row& row : rows) {
                const chcopy::ColumnGetter getter = [&](std::string_view column) {
                    return chcopy_db::row_value(shape, row, column);
                };
                // The rows already carry their new owners, so the comparison is with the new ID
                // and not the old one.
                if (getter("ID_Element").as_i64() == element.new_id) sent.events.push_back(chcopy::event_from_row(getter));
            }
            // A copy that got no events is left out, so no empty document is listed for it.
            if (!sent.events.empty()) outcome_.events_to_save.push_back(std::move(sent));
        }
        return {};
    }

    db::Connection& conn_;
    const SendRequest& request_;
    const SendPlan& plan_;
    SendOutcome& outcome_;
    // Stays 0 until write_copy_row() sets it to the refreshed copy's ID or to the new one.
    std::int64_t copy_id_ = 0;
    // Holds a table only once rows of it are about to be deleted, with the highest ID it had just
    // before.
    std::unordered_map<std::string, std::int64_t> floors_;  // by SQL name
};

// The server's error for a column the table lacks.
constexpr unsigned kUnknownColumn = 1054;

// A LIKE pattern of the codes that begin with the text.
std::string codes_beginning_with(std::string_view text) { return db::like_escape(text) + "%"; }

}  // namespace

}  // namespace send_element_steps

using namespace send_element_steps;

// Collects codes of the channel that could clash with the given one, in one of three ways: across
// the code tables by prefix when the code mode is not 0, by number in the target table for a
// numeric code, and by beginning in the target table for other codes. The result may hold
// duplicates and codes that do not clash.
CatalogResult<std::vector<std::string>> codes_in_use(db::Connection& conn, const Backend& backend,
                                                     TableRef target_table, std::string_view channel,
                                                     std::string_view code, std::uint64_t code_mode) {
    // Each statement has two question marks: the channel first, then this parameter.
    struct CodeQuery {
        std::string sql;
        std::string parameter;
    };
    std::vector<CodeQuery> queries;
    if (code_mode != 0) {
        const std::string pattern = codes_beginning_with(send::code_prefix(code));
        for (const TableRef table : sheet_db::code_tables()) {
            // A database may lack some of these tables, and a query on a missing one would end the
            // whole search with an error.
            if (!backend.has_table(table)) continue;
            queries.push_back({fmt::format("SELECT Code FROM {} WHERE Channel=? AND Code LIKE ?",
                                           table_sql_name(backend.prefix(), table.name())),
                               pattern});
        }
    } else if (send::is_numeric_code(code)) {
        // Adding 0 makes MySQL compare the codes as numbers and not as text. For the code 100 this
        // finds 100, 0100 and 250 but not 99, which as text would sort after 100.
        queries.push_back({fmt::format("SELECT Code FROM {} WHERE Channel=? AND Code+0>=?",
                                       table_sql_name(backend.prefix(), target_table.name())),
                           domain::format_f64(db::vbcompat::val(code))});
    } else {
        // The code is escaped, so a percent sign or underscore in it matches only itself. NEWS
        // becomes NEWS% and finds NEWS as well as NEWS1.
        queries.push_back({fmt::format("SELECT Code FROM {} WHERE Channel=? AND Code LIKE ?",
                                       table_sql_name(backend.prefix(), target_table.name())),
                           codes_beginning_with(code)});
    }
    std::vector<std::string> codes;
    for (const CodeQuery& query : queries) {
        auto rows = conn.query(query.sql, {channel, query.parameter});
        // A table without codes holds none that could collide.
        if (!rows && rows.error().code == kUnknownColumn) continue;
        // Any other error ends the search, because an incomplete list could let a used code pass
        // as free.
        if (!rows) return fail(CatalogError(rows.error()));
        for (db::Row row : *rows) codes.push_back(db::column_text(row, db::ColumnRef(0)).value_or(""));
    }
    return codes;
}

// The outcome is handed back only after the commit has succeeded, so the caller gets its file and
// Events lists only for rows that were really written.
CatalogResult<SendOutcome> send_element(Backend& backend, const SendRequest& request) {
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    SendOutcome outcome;
    // The plan has to outlive the write, which keeps a reference to it; errors in this step return
    // before the transaction is begun.
    const SendPlan plan = NUV_TRY(SendPreparation(*conn, backend, request, outcome).run());
    // Declared after the pooled connection, so it is destroyed before the connection is released
    // on every way out.
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*conn));
    outcome.new_id = NUV_TRY(SendWrite(transaction.connection(), request, plan, outcome).run());
    NUV_TRY(transaction.commit());
    return outcome;
}

}  // namespace nuv::catalog::mysql::send_db
