/*
 * Loads a channel's day as DailyRow records and attaches to them the maps of the elements they
 * play. read_playlist reads all rows first, groups their element ids by table, fetches each
 * table's elements with one call of playlist_element_refs and hands out shared pointers, so rows
 * that play the same element share one read-only map. Segments are completed from their parent
 * table on the way. The column arrays pair SQL names with DailyRow members, and DayRowReader looks
 * the names up once per result before it reads the rows.
 */
#include "catalog/mysql/daily_db/day_rows.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/daily_db/row_maps.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_ref.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace nuv::catalog::mysql::daily_db {

namespace day_rows {
namespace {

// Pairs a column with the member it fills. Each array holds one value type, so that a single loop
// with that type's conversion can fill all its members.
template <class T>
struct StoredColumn {
    std::string_view column;
    T DailyRow::*member;
};

// The stated size must equal the number of entries, here and in the arrays below: with too few
// entries the code still compiles, but the rest would have an empty name and a null member pointer
// that read() would write through.
constexpr std::array<StoredColumn<std::string>, 9> kTextColumns = {{
    {"Id_Id", &DailyRow::key},
    {"ChannelDB", &DailyRow::channel},
    {"Title", &DailyRow::title},
    {"Category", &DailyRow::category},
    {"Note", &DailyRow::note},
    {"Filename", &DailyRow::filename},
    {"Fileaudio", &DailyRow::fileaudio},
    {"RadioFileaudio", &DailyRow::radiofileaudio},
    {"Certificate", &DailyRow::certificate},
}};

// ID is the row's own number, ID_Element that of the element it plays; the latter together with
// Table_Element leads read_playlist to the element map.
constexpr std::array<StoredColumn<std::int64_t>, 21> kNumberColumns = {{
    {"ID", &DailyRow::id},
    {"ID_Element", &DailyRow::id_element},
    {"Duration", &DailyRow::duration},
    {"Segment", &DailyRow::segment},
    {"ID_Shows", &DailyRow::id_shows},
    {"ID_Episode", &DailyRow::id_episode},
    {"EpisodesNumber", &DailyRow::episodes_number},
    {"BlockDays", &DailyRow::block_days},
    {"BlockType", &DailyRow::block_type},
    {"ClockBeginHour", &DailyRow::clock_begin_hour},
    {"SpotType", &DailyRow::spot_type},
    {"ID_Filter", &DailyRow::id_filter},
    {"CheckBit", &DailyRow::check_bit},
    {"ID_ClockElement", &DailyRow::id_clock_element},
    {"ID_SourcePlaylistElement", &DailyRow::id_source_playlist_element},
    {"Position", &DailyRow::position},
    {"RunTime", &DailyRow::run_time},
    {"RunTimeEnd", &DailyRow::run_time_end},
    {"OnAirMarkIn", &DailyRow::on_air_mark_in},
    {"OnAirMarkOut", &DailyRow::on_air_mark_out},
    {"OnAirDuration", &DailyRow::on_air_duration},
}};

constexpr std::array<StoredColumn<bool>, 6> kFlagColumns = {{
    {"Adjustable", &DailyRow::adjustable},
    {"Suspended", &DailyRow::suspended},
    {"Chain", &DailyRow::chain},
    {"Errors", &DailyRow::errors},
    {"ModifiedByUser", &DailyRow::modified_by_user},
    {"IgnoredUnimportantRules", &DailyRow::ignored_unimportant_rules},
}};

constexpr std::array<StoredColumn<std::optional<domain::Date>>, 2> kDateColumns = {{
    {"BlockDate", &DailyRow::block_date},
    {"BreakDate", &DailyRow::break_date},
}};

// The result runs parallel to the array: entry i is the column of columns[i], also when the table
// lacks it, and read() relies on the equal index.
template <std::size_t N, class T>
std::vector<db::ColumnRef> find_columns(const db::Rows& rows, const std::array<StoredColumn<T>, N>& columns) {
    std::vector<db::ColumnRef> found;
    found.reserve(N);
    for (const StoredColumn<T>& column : columns) found.push_back(rows.column(column.column));
    return found;
}

// The columns of the day's rows, found once per result; a column the table lacks reads as
// the empty text, 0, false or no date.
class DayRowReader {
public:
    // The column references belong to this one result, so a reader must not be used for the rows
    // of another query.
    explicit DayRowReader(const db::Rows& rows)
        : table_(rows.column("Table_Element")),
          texts_(find_columns(rows, kTextColumns)),
          numbers_(find_columns(rows, kNumberColumns)),
          flags_(find_columns(rows, kFlagColumns)),
          dates_(find_columns(rows, kDateColumns)) {
        marks_.reserve(mark_columns.size());
        for (const MarkColumn& mark : mark_columns) marks_.push_back(rows.column(mark.column));
    }

    DailyRow read(const db::Row& row) const {
        DailyRow record;
        // The row's table is read here, once: its prefix and the table it names.
        record.table_element = RowTable(db::column_text(row, table_).value_or(""));
        for (std::size_t i = 0; i < kTextColumns.size(); ++i)
            record.*kTextColumns[i].member = db::column_text(row, texts_[i]).value_or("");
        for (std::size_t i = 0; i < kNumberColumns.size(); ++i)
            record.*kNumberColumns[i].member = db::column_i64(row, numbers_[i]);
        for (std::size_t i = 0; i < kFlagColumns.size(); ++i)
            record.*kFlagColumns[i].member = db::column_bool(row, flags_[i]).value_or(false);
        for (std::size_t i = 0; i < kDateColumns.size(); ++i) {
            // The members are optional, so a null or unreadable cell leaves them without a date.
            if (const auto value = db::column_datetime(row, dates_[i]))
                record.*kDateColumns[i].member = domain::Date{value->year, value->month, value->day};
        }
        // The marks as the element maps give them (CLng of the cell's text), which is not
        // the rounding of the other numbers.
        for (std::size_t i = 0; i < mark_columns.size(); ++i)
            record.marks.*mark_columns[i].member = vb_clng(db::column_text(row, marks_[i]).value_or(""));
        return record;
    }

private:
    db::ColumnRef table_;
    std::vector<db::ColumnRef> texts_;
    std::vector<db::ColumnRef> numbers_;
    std::vector<db::ColumnRef> flags_;
    std::vector<db::ColumnRef> dates_;
    std::vector<db::ColumnRef> marks_;
};

std::int64_t map_id(const RowMap& row, std::string_view key) { return row_int(row, key); }

// The segments take their parent's group and category, and its title as "parent_title".
CatalogResult<void> add_parent_data(const Backend& backend, db::Connection& conn, std::string_view parent_table,
                                    std::vector<RowMap>& segments) {
    std::vector<std::int64_t> parent_ids;
    parent_ids.reserve(segments.size());
    for (const RowMap& segment : segments) parent_ids.push_back(map_id(segment, "id_element"));
    const std::vector<RowMap> parents =
        NUV_TRY(select_by_ids(backend, conn, plain_sql_name(backend.prefix(), parent_table), parent_ids));
    // The map points into `parents`, which must outlive it and must not change while it is in use.
    std::map<std::int64_t, const RowMap*> by_id;
    for (const RowMap& parent : parents) by_id.emplace(map_id(parent, "id"), &parent);
    for (RowMap& segment : segments) {
        const auto found = by_id.find(map_id(segment, "id_element"));
        if (found == by_id.end()) continue;
        const RowMap& parent = *found->second;
        for (std::string_view key : {"groupname", "category"}) {
            // A key that the parent's map lacks leaves the segment's own value standing.
            if (const auto value = parent.find(key); value != parent.end())
                segment.insert_or_assign(std::string(key), value->second);
        }
        // The title goes under a key of its own because the segment's title must survive, whereas
        // group and category are replaced.
        segment.insert_or_assign("parent_title", row_text(parent, "title"));
    }
    return {};
}

// Each element table that the rows name (by its SQL name) with the ids of its elements, one
// per row; notes name no element whatever their ID_Element.
std::map<std::string, std::vector<std::int64_t>, std::less<>> element_refs_of(std::span<const DailyRow> rows) {
    // Rows that play the elements 5, 5 and 9 of one table give the list 5, 5, 9;
    // playlist_element_refs copes with the repeats.
    std::map<std::string, std::vector<std::int64_t>, std::less<>> refs;
    for (const DailyRow& row : rows) {
        // The last loop of read_playlist skips rows by the same test; the two must stay alike, or
        // rows would look for elements that were not fetched.
        if (row.id_element == 0 || element_table_class(row.table_element) == TableClass::Note) continue;
        refs[row.table_element.sql_name()].push_back(row.id_element);
    }
    return refs;
}

}  // namespace

}  // namespace day_rows

// Returns the elements in the order of `ids`, each once at its first mention, and leaves out those
// not found: 9, 5, 9, 3 without a stored 3 gives 9, 5. It works on the caller's connection, so
// read_playlist can load a whole day over a single one.
CatalogResult<std::vector<RowMap>> playlist_element_refs(const Backend& backend, db::Connection& conn,
                                                         std::string_view table, std::span<const std::int64_t> ids) {
    std::vector<RowMap> rows = NUV_TRY(select_by_ids(backend, conn, table, ids));
    // A segment shows its parent's group, category and title.
    // The table as a day's rows name it.
    const std::optional<TableRef> named = RowTable(table).table();
    // Tables without a known name or without a segment parent skip this step, and an empty result
    // spares the parent query.
    if (const auto parent = named ? segment_parent(*named) : std::nullopt; parent && !rows.empty())
        NUV_TRY(day_rows::add_parent_data(backend, conn, parent->name(), rows));
    std::map<std::int64_t, RowMap> by_id;
    // From here on the maps in `rows` are moved out; the parent data had to be added before this.
    for (RowMap& row : rows) by_id.emplace(day_rows::map_id(row, "id"), std::move(row));
    std::vector<RowMap> ordered;
    ordered.reserve(by_id.size());
    for (const std::int64_t id : ids) {
        const auto found = by_id.find(id);
        if (found == by_id.end()) continue;
        ordered.push_back(std::move(found->second));
        // The entry is removed once its map is moved out, so that a repeated id finds nothing
        // instead of an emptied map.
        by_id.erase(found);
    }
    return ordered;
}

// For callers that hold no connection; it borrows one for the length of the call.
CatalogResult<std::vector<RowMap>> playlist_element_refs(Backend& backend, std::string_view table,
                                                         std::span<const std::int64_t> ids) {
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    return playlist_element_refs(backend, *conn, table, ids);
}

CatalogResult<std::vector<DailyRow>> read_playlist(Backend& backend, std::string_view channel,
                                                   const domain::Date& day) {
    std::vector<DailyRow> records;
    if (!backend.has_table("playlist")) return records;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    {
        // The enclosing scope ends the result and its reader before the same connection serves the
        // element queries; the records keep their own values.
        const std::string day_text = db::format_date(day);
        // The ID settles the order of rows with an equal Position, so every read of an unchanged
        // day gives the same sequence.
        db::Rows rows = NUV_TRY(conn->query("SELECT * FROM " + table_sql_name(backend.prefix(), "playlist") +
                                                " WHERE DT_Element=? AND Channel=? ORDER BY Position, ID",
                                            {day_text, channel}));
        const day_rows::DayRowReader reader(rows);
        records.reserve(rows.size());
        for (db::Row row : rows) records.push_back(reader.read(row));
    }

    // Every element map once per read, shared by the rows that play the element.
    std::map<std::pair<std::string, std::int64_t>, std::shared_ptr<const RowMap>, std::less<>> elements;
    // Each table is asked for once, however many rows name it, and a failure in one of them fails
    // the whole read.
    for (const auto& [table, ids] : day_rows::element_refs_of(records)) {
        std::vector<RowMap> maps = NUV_TRY(playlist_element_refs(backend, *conn, table, ids));
        for (RowMap& map : maps) {
            // The id is taken before the map is moved into its shared copy; reading it inside the
            // same call could find the map already emptied.
            const std::int64_t id = day_rows::map_id(map, "id");
            elements.emplace(std::pair(table, id), std::make_shared<const RowMap>(std::move(map)));
        }
    }
    if (elements.empty()) return records;
    for (DailyRow& record : records) {
        if (record.id_element == 0 || element_table_class(record.table_element) == TableClass::Note) continue;
        // The key must be built from sql_name() just as in element_refs_of. A row whose element is
        // no longer stored is still returned, with its element pointer left as it was.
        const auto found = elements.find(std::pair(record.table_element.sql_name(), record.id_element));
        if (found != elements.end()) record.element = found->second;
    }
    return records;
}

}  // namespace nuv::catalog::mysql::daily_db
