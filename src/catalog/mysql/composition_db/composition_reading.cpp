/*
 * Reads a composition in stages on one connection: the head, its detail rows, then the catalog
 * elements those rows play. The element IDs are first grouped by table, so each table is queried
 * once however many rows name it. The loaded elements are held in a lookup by table and ID and
 * copied onto the rows at the end. A missing composition ends the read at the head, and rows that
 * play nothing from the catalog end it before the media sources are read.
 */
#include "catalog/mysql/composition_db/composition_reading.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/sheet_db/source_roots.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <vector>

namespace nuv::catalog::mysql::composition_db {

namespace {

// The detail columns a row is read from, in the order DetailReader keeps them.
enum DetailField : std::uint8_t {
    // The enumerators index both kDetailColumns and the reader's columns, and kDetailFieldCount
    // must stay last because it sizes them.
    kTableElement, kIdElement, kDuration, kMode, kCommand, kValidityTime, kChain, kValidityDayOfWeek,
    kValidityGroup, kGainDb, kAgc, kDetailFieldCount
};
// The name at each index belongs to the DetailField of that value, for example kGainDb is 9 and
// "GainDB" is the name at index 9. Reordering one list alone still compiles but fills the wrong
// fields.
constexpr std::array<std::string_view, kDetailFieldCount> kDetailColumns = {
    "Table_Element", "ID_Element", "Duration", "Mode", "Command", "ValidityTime",
    "Chain", "ValidityDayOfWeek", "ValidityGroup", "GainDB", "Agc"};

// The columns of the detail rows, found once per result.
class DetailReader {
public:
    // Pushing the columns in the order of the names is what lets read() use a DetailField as the
    // index.
    explicit DetailReader(const db::Rows& rows) {
        columns_.reserve(kDetailFieldCount);
        for (std::string_view column : kDetailColumns) columns_.push_back(rows.column(column));
    }

    // A NULL text becomes empty and a NULL flag becomes false, so a sparse row still gives a
    // complete record.
    CompositionDetailRecord read(const db::Row& row) const {
        const auto text = [&](DetailField field) { return db::column_text(row, columns_[field]).value_or(""); };
        const auto number = [&](DetailField field) { return db::column_i64(row, columns_[field]); };
        const auto flag = [&](DetailField field) { return db::column_bool(row, columns_[field]).value_or(false); };
        CompositionDetailRecord detail;
        detail.table_element = text(kTableElement);
        detail.id_element = number(kIdElement);
        detail.duration = number(kDuration);
        detail.mode = text(kMode);
        detail.command = text(kCommand);
        detail.validity_time = number(kValidityTime);
        detail.chain = flag(kChain);
        detail.validity_day_of_week = number(kValidityDayOfWeek);
        detail.validity_group = number(kValidityGroup);
        detail.gain_db = number(kGainDb);
        detail.agc = flag(kAgc);
        return detail;
    }

private:
    std::vector<db::ColumnRef> columns_;
};

// The elements found, by lower-case table name and ID.
using ElementsById = std::unordered_map<std::int64_t, CompositionElement>;
using FoundElements = std::unordered_map<std::string, ElementsById>;

// A row plays an element of the catalog when it is a media row with an element ID.
bool refers_to_element(const CompositionDetailRecord& row) {
    // An empty command counts as FILE. A row with command "file" and ID 12 qualifies; the same row
    // with ID 0 does not.
    return (row.command.empty() || domain::equals_ascii_ci(row.command, "FILE")) && row.id_element > 0;
}

// The element IDs of each table (lower case) the rows name, repeats kept.
std::map<std::string, std::vector<std::int64_t>> referenced_elements(std::span<const CompositionDetailRecord> rows) {
    // A table gets an entry only together with its first ID, so no list here is empty and the IN
    // condition built from it is always well formed. Repeats do no harm: IN (7,7,9) returns row 7
    // once.
    std::map<std::string, std::vector<std::int64_t>> ids;
    for (const CompositionDetailRecord& row : rows)
        if (refers_to_element(row)) ids[row.table_element.sql_name()].push_back(row.id_element);
    return ids;
}

// The validity dates go to the export file as the desktop program's compact days; every
// other column keeps the text of the row readers (a modification date as "%Y-%m-%d
// %H:%M:%S", unlike the playlists' row maps).
bool is_validity_date(std::string_view key) { return key == "validityfrom" || key == "validityto"; }

// Adds the rows of one table to found, under the same table key that attach_elements looks up
// later. An ID without a row is simply not stored.
CatalogResult<void> load_elements(db::Connection& conn, const std::string& table, std::span<const std::int64_t> ids,
                                  const sheet_db::SourceRoots& sources, FoundElements& found) {
    db::Rows rows = NUV_TRY(
        conn.query("SELECT * FROM " + db::quote_ident(table) + " WHERE ID IN (" + db::join_ids(ids) + ")"));
    // The keys are lower-cased once per result and keep the column order, so keys[i] names column
    // i of each row. Lookups such as "source" rely on the lower case.
    std::vector<std::string> keys;
    for (const db::ResultColumn& column : rows.columns()) keys.push_back(domain::ascii_lower(column.name));
    const db::ColumnRef id_column = rows.column("ID");
    ElementsById& elements = found[table];
    for (db::Row row : rows) {
        CompositionElement element;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const db::ColumnRef column(i);
            std::string value;
            if (is_validity_date(keys[i])) {
                // 5 March 2024 becomes "20240305". Without a readable date the value stays empty,
                // but the key is still stored.
                if (const auto date = db::column_datetime(row, column))
                    value = domain::format_date_time_pattern(*date, "%Y%m%d");
            } else {
                value = db::column_text(row, column).value_or("");
            }
            element.row.insert_or_assign(keys[i], std::move(value));
        }
        // The source text is trimmed before the lookup. Without a Source column or a known root,
        // source_path keeps its initial value.
        const auto source = element.row.find("source");
        if (source != element.row.end()) {
            const auto root = sources.find(domain::trim_white_space(source->second));
            if (root != sources.end()) element.source_path = root->second;
        }
        elements.insert_or_assign(db::column_i64(row, id_column), std::move(element));
    }
    return {};
}

// Every row gets the element stored under its table and ID, whatever its command.
void attach_elements(std::vector<CompositionDetailRecord>& rows, const FoundElements& found) {
    // Rows that play the same element each get their own copy. A row with another command receives
    // an element only when some media row caused that table and ID to be loaded.
    for (CompositionDetailRecord& row : rows) {
        const auto table = found.find(row.table_element.sql_name());
        if (table == found.end()) continue;
        const auto element = table->second.find(row.id_element);
        if (element != table->second.end()) row.element = element->second;
    }
}

// The id comes from the caller, who selected the row by it. The detail rows are added afterwards.
CompositionRecord read_head(const db::Row& row, std::int64_t id) {
    CompositionRecord head;
    head.id = id;
    head.channel = db::column_text(row, "Channel").value_or("");
    head.description = db::column_text(row, "Description").value_or("");
    head.category = db::column_text(row, "Category").value_or("");
    head.groupname = db::column_text(row, "Groupname").value_or("");
    head.creation_date = db::column_datetime(row, "CreationDate");
    head.modify_date = db::column_datetime(row, "ModifyDate");
    return head;
}

}  // namespace

// The names come back unquoted, so statements must pass them through quote_ident.
std::optional<CompositionTables> composition_tables(const Backend& backend) {
    const std::string& prefix = backend.prefix();
    if (!backend.has_table("compositions") ||
        !backend.has_table("compositions_detail"))
        return std::nullopt;
    return CompositionTables{plain_sql_name(prefix, "compositions"), plain_sql_name(prefix, "compositions_detail")};
}

CatalogResult<std::optional<CompositionRecord>> read_composition(Backend& backend, db::Connection& conn,
                                                                 std::int64_t id) {
    const auto tables = composition_tables(backend);
    if (!tables) return std::optional<CompositionRecord>();
    CompositionRecord composition;
    {
        // The head's result is confined to this block, so it is gone before the detail query uses
        // the connection.
        db::Rows rows = NUV_TRY(conn.query("SELECT * FROM " + db::quote_ident(tables->head) + " WHERE ID=?", {id}));
        if (!rows.next()) return std::optional<CompositionRecord>();
        composition = read_head(rows.row(), id);
    }
    {
        // The rows keep this order in the record, and ID decides between equal positions.
        db::Rows rows = NUV_TRY(conn.query(
            "SELECT * FROM " + db::quote_ident(tables->detail) + " WHERE IDComposition=? ORDER BY Position, ID", {id}));
        const DetailReader reader(rows);
        composition.rows.reserve(rows.size());
        for (db::Row row : rows) composition.rows.push_back(reader.read(row));
    }
    const auto referenced = referenced_elements(composition.rows);
    if (referenced.empty()) return std::optional<CompositionRecord>(std::move(composition));

    // The folders are read once for all the element tables, and only when at least one row needs
    // an element.
    const sheet_db::SourceRoots sources = sheet_db::source_roots(backend, conn);
    const auto& present = backend.present_tables();
    FoundElements found;
    for (const auto& [table, ids] : referenced) {
        // A table the database lacks is skipped here, since selecting from it would fail the whole
        // read. A query that fails on a present table does end the read with its error.
        if (std::find(present.begin(), present.end(), table) == present.end()) continue;
        NUV_TRY(load_elements(conn, table, ids, sources, found));
    }
    attach_elements(composition.rows, found);
    return std::optional<CompositionRecord>(std::move(composition));
}

// The tables are checked before a connection is acquired, so a database without them costs none.
// The overload checks again because it can be called directly.
CatalogResult<std::optional<CompositionRecord>> read_composition(Backend& backend, std::int64_t id) {
    if (!composition_tables(backend)) return std::optional<CompositionRecord>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    return read_composition(backend, *conn, id);
}

}  // namespace nuv::catalog::mysql::composition_db
