#include "catalog/mysql/chcopy_db/channel_copy.hpp"

#include "catalog/chcopy/copy_tables.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <limits>
#include <unordered_map>

namespace nuv::catalog::mysql::chcopy_db {

using domain::Value;

namespace {

struct DetailCopy {
    chcopy::CopyDetail spec;
    TableShape shape;
};

// What a copy works on, found before its transaction begins.
struct CopyPlan {
    const chcopy::CopyTable* entry = nullptr;
    TableShape main;
    std::vector<DetailCopy> details;
    std::optional<TableShape> events;  // none when the table's elements have no events here
    std::string group_filter;          // " AND GroupType={}" or empty
};

// The lower-cased names of a shape's columns, by position.
std::vector<std::string> lower_names(const TableShape& shape) {
    std::vector<std::string> names;
    for (const auto& column : shape.column_defs) names.push_back(domain::ascii_lower(column.name));
    return names;
}

// Each row translated value by value; `translate` gets the column's lower-case name, the
// value and a getter over the untranslated row.
template <class Translate>
std::vector<Row> translate_rows(std::vector<Row> rows, const TableShape& shape, Translate&& translate) {
    const std::vector<std::string> names = lower_names(shape);
    for (Row& row : rows) {
        const chcopy::ColumnGetter getter = [&](std::string_view column) { return row_value(shape, row, column); };
        Row translated;
        translated.reserve(row.size());
        for (std::size_t i = 0; i < row.size() && i < names.size(); ++i)
            translated.push_back(translate(names[i], row[i], getter));
        row = std::move(translated);
    }
    return rows;
}

CatalogResult<CopyPlan> plan_copy(db::Connection& conn, const CopyContext& context, const TableCopyRequest& request,
                                  const chcopy::CopyTable& entry) {
    CopyPlan plan;
    plan.entry = &entry;
    std::optional<TableShape> main = NUV_TRY(table_shape(conn, context, entry.table));
    if (!main) return fail(CatalogError::unknown_table(request.table));
    plan.main = std::move(*main);
    if (entry.details) {
        std::optional<TableShape> detail = NUV_TRY(table_shape(conn, context, entry.details->table));
        if (detail && db::schema::find_column(detail->column_defs, entry.details->key_column))
            plan.details.push_back({*entry.details, std::move(*detail)});
    }
    if (entry.has_events) plan.events = NUV_TRY(table_shape(conn, context, "events"));
    if (request.group_type) plan.group_filter = fmt::format(" AND GroupType={}", *request.group_type);
    return plan;
}

db::DbResult<std::vector<std::int64_t>> query_ids(db::Connection& conn, const std::string& sql,
                                                  std::span<const db::Param> params) {
    db::Rows rows = NUV_TRY(conn.query(sql, params));
    std::vector<std::int64_t> ids;
    for (db::Row row : rows) ids.push_back(db::column_i64(row, db::ColumnRef(0)));
    return ids;
}

// Source rows are read, translated and inserted this many at a time, so that a table of
// 100,000 songs with half a million events is never held in memory whole.
constexpr std::size_t kPageRows = 5000;

// The copy's statements, on an open transaction; fills the outcome and the map.
class CopyBody {
public:
    CopyBody(db::Connection& conn, const CopyPlan& plan, const TableCopyRequest& request, std::string_view prefix,
             chcopy::IdMap& map, TableCopyOutcome& outcome, const CopyProgress& progress)
        : conn_(conn), plan_(plan), request_(request), prefix_(prefix), map_(map), outcome_(outcome),
          progress_(progress), main_(db::quote_ident(plan.main.sql_name)),
          channel_rows_(fmt::format("SELECT ID FROM {} WHERE Channel=?{}", main_, plan.group_filter)) {}

    db::DbResult<void> run() {
        const db::Param target[] = {request_.target_channel};
        if (progress_) total_ = NUV_TRY(count_source_rows());

        // The highest IDs before anything is deleted: the copies' IDs are above every ID the
        // tables held, so that no copy takes the ID of a row that was deleted just now.
        const std::int64_t main_floor = NUV_TRY(max_id(conn_, plan_.main));
        std::vector<std::int64_t> detail_floors;
        for (const DetailCopy& detail : plan_.details) detail_floors.push_back(NUV_TRY(max_id(conn_, detail.shape)));
        const std::int64_t events_floor = plan_.events ? NUV_TRY(max_id(conn_, *plan_.events)) : 0;

        for (const DetailCopy& detail : plan_.details)
            NUV_TRY(conn_.execute(fmt::format("DELETE FROM {} WHERE {} IN ({})", db::quote_ident(detail.shape.sql_name),
                                              db::quote_ident(detail.spec.key_column), channel_rows_),
                                  target));
        if (plan_.events) {
            const std::string events = db::quote_ident(plan_.events->sql_name);
            const db::Param params[] = {plan_.main.sql_name, request_.target_channel};
            const std::vector<std::int64_t> ids = NUV_TRY(query_ids(
                conn_,
                fmt::format("SELECT DISTINCT CAST(ID_ELEMENT AS SIGNED) FROM {} WHERE TABLE_ELEMENT=? AND ID_ELEMENT IN ({})",
                            events, channel_rows_),
                params));
            outcome_.events_to_remove = events_file_removals(ids, plan_.main.sql_name, request_.target_channel);
            NUV_TRY(conn_.execute(
                fmt::format("DELETE FROM {} WHERE TABLE_ELEMENT=? AND ID_ELEMENT IN ({})", events, channel_rows_), params));
        }
        outcome_.removed = NUV_TRY(
            conn_.execute(fmt::format("DELETE FROM {} WHERE Channel=?{}", main_, plan_.group_filter), target));

        // The source's rows: the deletions above touched the target channel only.
        const db::Param source[] = {request_.source_channel};
        outcome_.copied = NUV_TRY(copy_pages(
            plan_.main, fmt::format("FROM {} WHERE Channel=?{}", main_, plan_.group_filter), source, main_floor,
            [&](std::vector<Row> rows) {
                return map_main_rows(std::move(rows), plan_.main, prefix_, request_.target_channel, map_);
            },
            [](const std::vector<Row>&, std::span<const std::int64_t>) {}));

        for (std::size_t d = 0; d < plan_.details.size(); ++d) {
            const DetailCopy& detail = plan_.details[d];
            outcome_.details += NUV_TRY(copy_pages(
                detail.shape,
                fmt::format("FROM {} WHERE {} IN ({})", db::quote_ident(detail.shape.sql_name),
                            db::quote_ident(detail.spec.key_column), channel_rows_),
                source, detail_floors[d],
                [&](std::vector<Row> rows) {
                    // The key column finds the copies' IDs: the main rows are in the map.
                    return translate_rows(std::move(rows), detail.shape,
                                          [&](std::string_view column, const Value& value,
                                              const chcopy::ColumnGetter& getter) {
                                              return chcopy::map_detail_value(prefix_, detail.spec.table, column, value,
                                                                              getter, request_.target_channel, map_);
                                          });
                },
                [](const std::vector<Row>&, std::span<const std::int64_t>) {}));
        }
        if (plan_.events) {
            const TableShape& shape = *plan_.events;
            const db::Param params[] = {plan_.main.sql_name, request_.source_channel};
            std::unordered_map<std::int64_t, std::size_t> entry_of;  // element ID → its Events file
            outcome_.events = NUV_TRY(copy_pages(
                shape,
                fmt::format("FROM {} WHERE TABLE_ELEMENT=? AND ID_ELEMENT IN ({})", db::quote_ident(shape.sql_name),
                            channel_rows_),
                params, events_floor,
                [&](std::vector<Row> rows) { return map_event_rows(std::move(rows), shape, prefix_, map_); },
                [&](const std::vector<Row>& rows, std::span<const std::int64_t>) {
                    for (const Row& row : rows) {
                        const chcopy::ColumnGetter getter = [&](std::string_view column) {
                            return row_value(shape, row, column);
                        };
                        const std::int64_t element = getter("id_element").as_i64().value_or(0);
                        const auto [found, added] = entry_of.try_emplace(element, outcome_.events_to_save.size());
                        if (added) outcome_.events_to_save.push_back({plan_.main.sql_name, element, {}});
                        outcome_.events_to_save[found->second].events.push_back(chcopy::event_from_row(getter));
                    }
                }));
        }

        WriteTrail trail;
        trail.stamp(plan_.main.sql_name);
        if (has_channel_stamps(plan_.entry->table)) trail.stamp_channel(plan_.main.sql_name, request_.target_channel);
        for (const DetailCopy& detail : plan_.details) {
            trail.stamp(detail.shape.sql_name);
            if (has_channel_stamps(detail.spec.table))
                trail.stamp_channel(detail.shape.sql_name, request_.target_channel);
        }
        if (plan_.events) trail.stamp(plan_.events->sql_name);
        return trail.touch_stamps(conn_, request_.update_name);
    }

private:
    // The rows that "SELECT {columns} {from_where}" gives, in ID order a page at a time: each
    // page translated, inserted under new IDs above `floor` (and above the pages before),
    // its old and new IDs recorded in the map under the table's SQL name, then handed with
    // its new IDs to `inserted`. Gives the number of rows inserted.
    template <class Translate, class Inserted>
    db::DbResult<std::uint64_t> copy_pages(const TableShape& shape, const std::string& from_where,
                                           std::span<const db::Param> params, std::int64_t floor,
                                           Translate&& translate, Inserted&& inserted) {
        const db::schema::ColumnDef* id = db::schema::find_column(shape.column_defs, "ID");
        if (!id) return fail(db::DbError{fmt::format("{} non ha la colonna ID", shape.sql_name), "", 0, false});
        const std::string sql = fmt::format("SELECT {} {} AND {}>? ORDER BY {} LIMIT {}", column_list(shape), from_where,
                                            db::quote_ident(id->name), db::quote_ident(id->name), kPageRows);
        std::vector<db::Param> page_params(params.begin(), params.end());
        page_params.emplace_back(std::int64_t{0});
        std::uint64_t count = 0;
        std::int64_t after = std::numeric_limits<std::int64_t>::min();
        for (;;) {
            page_params.back() = db::Param(after);
            std::vector<Row> rows = NUV_TRY(read_rows(conn_, shape, sql, page_params));
            if (rows.empty()) break;
            const bool last_page = rows.size() < kPageRows;
            std::vector<std::int64_t> old_ids;
            old_ids.reserve(rows.size());
            for (const Row& row : rows) old_ids.push_back(row_value(shape, row, id->name).as_i64().value_or(0));
            after = old_ids.back();
            rows = translate(std::move(rows));
            const std::vector<std::int64_t> new_ids = NUV_TRY(insert(shape, rows, floor));
            for (std::size_t i = 0; i < new_ids.size(); ++i) map_.record(shape.sql_name, old_ids[i], new_ids[i]);
            inserted(rows, new_ids);
            count += new_ids.size();
            if (last_page) break;
        }
        return count;
    }

    // The source channel's rows of the table, its detail tables and its events: the copy's
    // total for its progress.
    db::DbResult<std::uint64_t> count_source_rows() {
        const db::Param source[] = {request_.source_channel};
        std::uint64_t count = static_cast<std::uint64_t>(
            NUV_TRY(conn_.query_i64(fmt::format("SELECT COUNT(*) FROM {} WHERE Channel=?{}", main_, plan_.group_filter),
                                    source))
                .value_or(0));
        for (const DetailCopy& detail : plan_.details) {
            count += static_cast<std::uint64_t>(
                NUV_TRY(conn_.query_i64(fmt::format("SELECT COUNT(*) FROM {} WHERE {} IN ({})",
                                                    db::quote_ident(detail.shape.sql_name),
                                                    db::quote_ident(detail.spec.key_column), channel_rows_),
                                        source))
                    .value_or(0));
        }
        if (plan_.events) {
            const db::Param params[] = {plan_.main.sql_name, request_.source_channel};
            count += static_cast<std::uint64_t>(
                NUV_TRY(conn_.query_i64(
                            fmt::format("SELECT COUNT(*) FROM {} WHERE TABLE_ELEMENT=? AND ID_ELEMENT IN ({})",
                                        db::quote_ident(plan_.events->sql_name), channel_rows_),
                            params))
                    .value_or(0));
        }
        return count;
    }

    db::DbResult<std::vector<std::int64_t>> insert(const TableShape& shape, std::span<const Row> rows,
                                                   std::int64_t floor) {
        const std::uint64_t before = inserted_;
        InsertProgress step;
        if (progress_) {
            step = [&](std::uint64_t done, std::uint64_t) {
                inserted_ = before + done;
                progress_(inserted_, std::max(total_, inserted_));
            };
        }
        auto ids = NUV_TRY(insert_with_new_ids(conn_, shape, rows, floor, step));
        inserted_ = before + ids.size();
        return ids;
    }

    db::Connection& conn_;
    const CopyPlan& plan_;
    const TableCopyRequest& request_;
    std::string_view prefix_;
    chcopy::IdMap& map_;
    TableCopyOutcome& outcome_;
    const CopyProgress& progress_;
    const std::string main_;          // the main table, quoted
    const std::string channel_rows_;  // the IDs of a channel's main rows (one "?": the channel)
    std::uint64_t total_ = 0;
    std::uint64_t inserted_ = 0;
};

}  // namespace

std::vector<Row> map_main_rows(std::vector<Row> rows, const TableShape& shape, std::string_view prefix,
                               std::string_view target_channel, const chcopy::IdMap& map) {
    return translate_rows(std::move(rows), shape,
                          [&](std::string_view column, const Value& value, const chcopy::ColumnGetter&) {
                              return chcopy::map_main_value(prefix, column, value, target_channel, map);
                          });
}

std::vector<Row> map_event_rows(std::vector<Row> rows, const TableShape& shape, std::string_view prefix,
                                const chcopy::IdMap& map) {
    return translate_rows(std::move(rows), shape,
                          [&](std::string_view column, const Value& value, const chcopy::ColumnGetter& getter) {
                              return chcopy::map_event_value(prefix, column, value, getter, map);
                          });
}

std::vector<EventsFileRemoval> events_file_removals(std::span<const std::int64_t> ids, std::string_view sql_table,
                                                    std::string_view channel) {
    std::vector<EventsFileRemoval> removals;
    removals.reserve(ids.size());
    for (const std::int64_t id : ids) removals.push_back({std::string(sql_table), std::string(channel), id});
    return removals;
}

CatalogResult<TableCopyOutcome> copy_channel_table(db::Connection& conn, const CopyContext& context,
                                                   const TableCopyRequest& request, chcopy::IdMap& map,
                                                   const CopyProgress& progress) {
    if (domain::equals_ascii_ci(request.source_channel, request.target_channel))
        return fail(CatalogError::composed(fmt::format(
            "non si importa dal canale {} (dev'essere un altro canale dello stesso tipo)", request.source_channel)));
    const chcopy::CopyTable* entry = chcopy::find_copy_table(request.table);
    if (!entry) return fail(CatalogError::unknown_table(request.table));
    const CopyPlan plan = NUV_TRY(plan_copy(conn, context, request, *entry));
    TableCopyOutcome outcome;
    if (!db::schema::find_column(plan.main.column_defs, "Channel")) {
        outcome.note = fmt::format("{} non ha la colonna Channel", plan.main.sql_name);
        return outcome;
    }

    chcopy::IdMap grown = map;
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(conn));
    NUV_TRY(CopyBody(transaction.connection(), plan, request, context.prefix, grown, outcome, progress).run());
    NUV_TRY(transaction.commit());
    map = std::move(grown);
    return outcome;
}

CatalogResult<TableCopyOutcome> copy_channel_table(Backend& backend, const TableCopyRequest& request,
                                                   chcopy::IdMap& map) {
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    return copy_channel_table(*pooled, copy_context(backend), request, map);
}

TableCopier table_copier(const Backend& backend) {
    db::DbSettings settings = backend.settings();
    settings.max_connections = 1;
    return [settings = std::move(settings), context = copy_context(backend)](
               const TableCopyRequest& request, chcopy::IdMap& map,
               const TableCopyProgress& progress) -> CatalogResult<TableCopyOutcome> {
        // A pool of one, opened and closed with the call, for its session set-up (character
        // set, lock waits bounded below the time-out) and its bounded connect.
        db::Pool pool = NUV_TRY(db::config::connect(settings));
        db::PooledConnection conn = NUV_TRY(pool.acquire());
        return copy_channel_table(*conn, context, request, map, progress);
    };
}

}  // namespace nuv::catalog::mysql::chcopy_db
