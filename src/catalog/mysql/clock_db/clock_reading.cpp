/*
 * Reads clocks and their elements out of the database into records, together with the rows those
 * elements refer to. The single-clock reads fetch the head first and stop there if it is missing,
 * then read the elements, then collect the ids the elements name per table so that each table is
 * asked for all its ids at once. The rows come back into a map keyed by table and id, which is
 * either handed over as it is or used to pair each element with its row. Two further reads take
 * many channels or many clocks in one statement and leave the referenced rows out.
 */
#include "catalog/mysql/clock_db/clock_reading.hpp"

#include "catalog/clocks/element_refs.hpp"
#include "catalog/clocks/rules_list.hpp"
#include "catalog/mysql/clock_db/filter_rows.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/daily_db/row_maps.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <array>

namespace nuv::catalog::mysql::clock_db {

namespace {

// The element row's columns, in the order ElementRowReader keeps them (the marks follow).
enum Field : std::uint8_t {
    // These values index both kFieldColumns and the reader's columns_, so a new field goes at the
    // same place in the enum and in the name list, before kFieldCount. With 23 fields the first
    // mark sits at index 23.
    kId, kChannel, kTableElement, kIdElement, kTitle, kFilename, kFileaudio, kRadioFileaudio, kDuration, kCategory,
    kNote, kRunTime, kPosition, kAdjustable, kSuspended, kChain, kModifiedByUser, kIdEpisodeSchedule, kBlockDays,
    kBlockType, kSegment, kSkipIfWithoutAnnounce, kIdClock, kFieldCount
};
// A name too many does not compile, but one too few does: the last entries would then be empty
// names.
constexpr std::array<std::string_view, kFieldCount> kFieldColumns = {
    "ID",       "Channel",        "Table_Element", "ID_Element", "Title",    "Filename",
    "Fileaudio", "RadioFileaudio", "Duration",      "Category",   "Note",     "RunTime",
    "Position", "Adjustable",     "Suspended",     "Chain",      "ModifiedByUser", "ID_EpisodeSchedule",
    "BlockDays", "BlockType",     "Segment",       "SkipIfWithoutAnnounce", "ID_Clock"};

// Kept unquoted, so each statement that uses them has to pass them through quote_ident.
struct ClockTables {
    std::string list;  // SQL names, unquoted
    std::string element;
};

// Both tables of ordinary clocks, when the database has them.
std::optional<ClockTables> clock_tables(const Backend& backend) {
    // Needs both tables: with only one of them there is no clock to read, and the callers answer
    // with none before they take a connection.
    const std::string& prefix = backend.prefix();
    if (!backend.has_table("clock_list") ||
        !backend.has_table("clock_element"))
        return std::nullopt;
    return ClockTables{plain_sql_name(prefix, "clock_list"), plain_sql_name(prefix, "clock_element")};
}

// No row is a successful empty result, so the callers can tell an unknown id from a failed query,
// which leaves through NUV_TRY.
CatalogResult<std::optional<ClockRecord>> read_head(db::Connection& conn, const ClockTables& tables, std::int64_t id) {
    db::Rows rows = NUV_TRY(conn.query("SELECT * FROM " + db::quote_ident(tables.list) + " WHERE ID=?", {id}));
    if (!rows.next()) return std::optional<ClockRecord>();
    return std::optional<ClockRecord>(read_clock_row(rows.row()));
}

// The ID in the ordering settles equal positions: rows with ids 9, 7 and 5 at positions 1, 2 and 2
// come out as 9, 5, 7. ID_Clock holds the owner's id in whichever element table is given.
CatalogResult<std::vector<ClockElementRecord>> read_elements(db::Connection& conn, std::string_view element_table,
                                                             std::int64_t owner) {
    db::Rows rows = NUV_TRY(conn.query(
        "SELECT * FROM " + db::quote_ident(element_table) + " WHERE ID_Clock=? ORDER BY Position, ID", {owner}));
    const ElementRowReader reader(rows);
    std::vector<ClockElementRecord> elements;
    elements.reserve(rows.size());
    for (db::Row row : rows) elements.push_back(reader.read(row));
    return elements;
}

// Files the rows under table and id, since the same id can occur in several tables. If a key comes
// twice, the later row replaces the earlier one.
void add_rows(const std::string& table, std::vector<RowMap> rows, std::map<ElementRowKey, RowMap>& found) {
    for (RowMap& row : rows) {
        // Taken out before the row is moved into the map, because the key is built from it.
        const std::int64_t id = row_int(row, "id");
        found.insert_or_assign(ElementRowKey{table, id}, std::move(row));
    }
}

}  // namespace

// Columns are looked up by name for each row, which suits the short lists of heads; element rows
// go through ElementRowReader instead.
ClockRecord read_clock_row(const db::Row& row) {
    ClockRecord head;
    head.id = db::column_i64(row, "ID");
    head.channel = db::column_text(row, "Channel").value_or("");
    head.name = db::column_text(row, "Name").value_or("");
    head.replace_name = db::column_text(row, "ReplaceName").value_or("");
    head.duration = db::column_i64(row, "Duration");
    head.id_automation = db::column_i64(row, "IDAutomation");
    head.note = db::column_text(row, "Note").value_or("");
    // The rule ids are stored in one text column, which save_clock fills with join_ids; here the
    // text becomes a list again.
    head.rules = clocks::parse_rules_list(db::column_text(row, "RulesList").value_or(""));
    // Both dates stay optional: a missing one is kept as none and not replaced by a default.
    head.creation_date = db::column_datetime(row, "CreationDate");
    head.modify_date = db::column_datetime(row, "ModifyDate");
    return head;
}

// The order of the pushes gives columns_ its layout: a field at its enum value, mark i at
// kFieldCount + i. The references belong to this result, so the reader is used with rows of the
// same one.
ElementRowReader::ElementRowReader(const db::Rows& rows) {
    columns_.reserve(kFieldCount + mark_columns.size());
    for (std::string_view name : kFieldColumns) columns_.push_back(rows.column(name));
    for (const MarkColumn& mark : mark_columns) columns_.push_back(rows.column(mark.column));
}

// Each mark is stored through the member pointer in mark_columns, so a mark added there is read
// without a change here. Marks are fetched as text and converted by vb_clng, a NULL one as the
// empty text.
ClockElementRecord ElementRowReader::read(const db::Row& row) const {
    const auto text = [&](Field field) { return db::column_text(row, columns_[field]).value_or(""); };
    const auto number = [&](Field field) { return db::column_i64(row, columns_[field]); };
    const auto flag = [&](Field field) { return db::column_bool(row, columns_[field]).value_or(false); };
    ClockElementRecord element;
    // The marks read as every schedule document reads them from its rows.
    for (std::size_t i = 0; i < mark_columns.size(); ++i)
        element.marks.*mark_columns[i].member =
            vb_clng(db::column_text(row, columns_[kFieldCount + i]).value_or(""));
    element.id = number(kId);
    element.channel = text(kChannel);
    element.table_element = text(kTableElement);
    element.id_element = number(kIdElement);
    element.title = text(kTitle);
    element.filename = text(kFilename);
    element.fileaudio = text(kFileaudio);
    element.radio_fileaudio = text(kRadioFileaudio);
    element.duration = number(kDuration);
    element.category = text(kCategory);
    element.note = text(kNote);
    element.run_time = number(kRunTime);
    element.position = number(kPosition);
    element.adjustable = flag(kAdjustable);
    element.suspended = flag(kSuspended);
    element.chain = flag(kChain);
    element.modified_by_user = flag(kModifiedByUser);
    element.id_episode_schedule = number(kIdEpisodeSchedule);
    element.block_days = number(kBlockDays);
    element.block_type = number(kBlockType);
    element.segment = number(kSegment);
    element.skip_if_without_announce = flag(kSkipIfWithoutAnnounce);
    return element;
}

// read leaves the owner out of the record, so a result that mixes several clocks needs this to
// tell whose element a row is.
std::int64_t ElementRowReader::clock_of(const db::Row& row) const { return db::column_i64(row, columns_[kIdClock]); }

// All statements run one after another on the one pooled connection. An element whose row is not
// found still appears in the elements; it just has no entry in the rows.
CatalogResult<std::optional<ClockRead>> read_clock(Backend& backend, std::int64_t id) {
    const auto tables = clock_tables(backend);
    if (!tables) return std::optional<ClockRead>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    auto head = NUV_TRY(read_head(*conn, *tables, id));
    if (!head) return std::optional<ClockRead>();
    ClockRead clock;
    clock.head = std::move(*head);
    clock.elements = NUV_TRY(read_elements(*conn, tables->element, id));
    // Elements that name the same row share one entry in clock.rows.
    for (const auto& [table, ids] : clocks::referenced_ids(clock.elements, clocks::RowsFor::Export))
        add_rows(table, NUV_TRY(select_by_ids(backend, *conn, table, ids)), clock.rows);
    return std::optional<ClockRead>(std::move(clock));
}

// Works on the caller's connection and takes the element table as an argument, so it serves a
// show's elements as well as a clock's.
CatalogResult<std::vector<ClockElementRow>> read_elements_with_refs(Backend& backend, db::Connection& conn,
                                                                    std::string_view element_table,
                                                                    std::int64_t owner) {
    std::vector<ClockElementRecord> elements = NUV_TRY(read_elements(conn, element_table, owner));
    std::map<ElementRowKey, RowMap> found;
    for (const auto& [table, ids] : clocks::referenced_ids(elements, clocks::RowsFor::Editor)) {
        // Filters need their category and group name added from the detail rows. The average
        // lengths are left out, as each would cost further queries per filter.
        if (RowTable(table).is("filters"))
            add_rows(table, NUV_TRY(read_filter_rows(backend, conn, ids, FilterLengths::Without)), found);
        else
            add_rows(table, NUV_TRY(select_by_ids(backend, conn, table, ids)), found);
    }
    std::vector<ClockElementRow> paired;
    paired.reserve(elements.size());
    for (ClockElementRecord& element : elements) {
        std::optional<RowMap> row;
        // An element that names no row for the editor is paired with none, without a lookup.
        if (clocks::names_row(element, clocks::RowsFor::Editor)) {
            // The key has to be spelled as add_rows stored it, so the table names from
            // referenced_ids and sql_name() must agree.
            const auto at = found.find(ElementRowKey{element.table_element.sql_name(), element.id_element});
            // Copied and not moved out of the map, because a later element may name the same row.
            if (at != found.end()) row = at->second;
        }
        // The element is moved only now, after the lookup has used its table and id. One pair is
        // added per element, so the order by position is kept.
        paired.push_back({std::move(element), std::move(row)});
    }
    return paired;
}

// Differs from read_clock in the choice of rows (Editor, not Export) and in giving each element
// its own copy of the row.
CatalogResult<std::optional<ClockFull>> read_clock_body(Backend& backend, std::int64_t id) {
    const auto tables = clock_tables(backend);
    if (!tables) return std::optional<ClockFull>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    auto head = NUV_TRY(read_head(*conn, *tables, id));
    if (!head) return std::optional<ClockFull>();
    ClockFull clock;
    clock.head = std::move(*head);
    clock.elements = NUV_TRY(read_elements_with_refs(backend, *conn, tables->element, id));
    return std::optional<ClockFull>(std::move(clock));
}

CatalogResult<std::vector<ClockRecord>> clocks_of_channels(Backend& backend, std::span<const std::string> channels) {
    std::vector<ClockRecord> clocks;
    // No channels means no clocks, and an IN condition over an empty list would have nothing to
    // compare with.
    if (channels.empty() || !backend.has_table("clock_list")) return clocks;
    const db::BoundSql in = db::sql_in_condition("Channel", std::vector<std::string>(channels.begin(), channels.end()));
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // Ordered by ID over all the channels together, so the clocks of one channel need not stand
    // side by side.
    db::Rows rows = NUV_TRY(conn->query("SELECT * FROM " + table_sql_name(backend.prefix(), "clock_list") + " WHERE " +
                                            in.sql + " ORDER BY ID",
                                        in.params()));
    clocks.reserve(rows.size());
    for (db::Row row : rows) clocks.push_back(read_clock_row(row));
    return clocks;
}

CatalogResult<std::vector<ClockElementOf>> clock_elements_of(Backend& backend, std::span<const std::int64_t> clocks) {
    std::vector<ClockElementOf> elements;
    if (clocks.empty() || !backend.has_table("clock_element")) return elements;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The ids are integers and stand in the statement text itself, so nothing is bound. The order
    // follows the clock ids, not the list given: for clocks 7 and 3 all elements of 3 come first,
    // and a clock without elements adds nothing.
    db::Rows rows = NUV_TRY(conn->query("SELECT * FROM " + table_sql_name(backend.prefix(), "clock_element") +
                                        " WHERE " + db::ids_in_condition("ID_Clock", clocks) +
                                        " ORDER BY ID_Clock, Position, ID"));
    const ElementRowReader reader(rows);
    elements.reserve(rows.size());
    for (db::Row row : rows) elements.push_back({reader.clock_of(row), reader.read(row)});
    return elements;
}

}  // namespace nuv::catalog::mysql::clock_db
