#include "catalog/mysql/chcopy_db/channel_copy.hpp"

#include "catalog/chcopy/copy_tables.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <span>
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

// The IDs of the copy's main rows are read once, in one scan of the main table (Channel has
// no index); every other statement then works on them a slice at a time: the detail and
// events tables through their indexes on the owner's ID, the main table through its primary
// key. Statements that found the channel's rows by "IN (SELECT ID FROM main WHERE Channel=?)"
// scanned the main table again for every page they read, and a DELETE of that form probed
// the subquery for every row of the detail and events tables.
//
// A slice is also the step of the copy's progress, counted in main rows: each target row
// once as it goes with its details and events, each source row once per pass (the rows, each
// detail table, the events). Counting the detail and events rows beforehand held the
// progress still for seconds on a large table.
constexpr std::size_t kIdsPerStatement = 1000;

// The slice of `ids` that starts at `start`.
std::span<const std::int64_t> slice_at(std::span<const std::int64_t> ids, std::size_t start) {
    return ids.subspan(start, std::min(kIdsPerStatement, ids.size() - start));
}

// A statement over a slice of IDs: "{head}(?,...){tail}", with `first` bound before the IDs
// when set. The text is built again only when the slice's size changes (the last slice), so
// that the connection's prepared statement serves every full slice.
class SliceStatement {
public:
    SliceStatement(std::string head, std::string tail = {}, std::optional<db::Param> first = std::nullopt)
        : head_(std::move(head)), tail_(std::move(tail)), first_(first) {}

    // The statement's text for the slice; its parameters are params().
    const std::string& bind(std::span<const std::int64_t> slice) {
        if (slice.size() != marks_) {
            marks_ = slice.size();
            sql_ = head_ + '(';
            for (std::size_t i = 0; i < marks_; ++i) sql_ += i == 0 ? "?" : ",?";
            sql_ += ')';
            sql_ += tail_;
        }
        params_.clear();
        if (first_) params_.push_back(*first_);
        for (const std::int64_t id : slice) params_.emplace_back(id);
        return sql_;
    }
    std::span<const db::Param> params() const { return params_; }

private:
    std::string head_, tail_;
    std::optional<db::Param> first_;
    std::size_t marks_ = 0;
    std::string sql_;
    std::vector<db::Param> params_;
};

// The main rows of both channels, in ID order.
struct ChannelIds {
    std::vector<std::int64_t> target;  // deleted
    std::vector<std::int64_t> source;  // copied
};

// The copy's statements, on an open transaction; fills the outcome and the map.
class CopyBody {
public:
    CopyBody(db::Connection& conn, const CopyPlan& plan, const TableCopyRequest& request, std::string_view prefix,
             chcopy::IdMap& map, TableCopyOutcome& outcome, const CopyProgress& progress)
        : conn_(conn), plan_(plan), request_(request), prefix_(prefix), map_(map), outcome_(outcome),
          progress_(progress), main_(db::quote_ident(plan.main.sql_name)),
          events_(plan.events ? db::quote_ident(plan.events->sql_name) : std::string()) {}

    db::DbResult<void> run() {
        // The highest IDs before anything is deleted: the copies' IDs are above every ID the
        // tables held, so that no copy takes the ID of a row that was deleted just now.
        const std::int64_t main_floor = NUV_TRY(max_id(conn_, plan_.main));
        std::vector<std::int64_t> detail_floors;
        for (const DetailCopy& detail : plan_.details) detail_floors.push_back(NUV_TRY(max_id(conn_, detail.shape)));
        const std::int64_t events_floor = plan_.events ? NUV_TRY(max_id(conn_, *plan_.events)) : 0;

        const ChannelIds ids = NUV_TRY(read_channel_ids());
        total_ = ids.target.size() + ids.source.size() * (1 + plan_.details.size() + (plan_.events ? 1 : 0));
        NUV_TRY(delete_target(ids.target));

        // The source's rows: the deletions above touched the target channel only.
        outcome_.copied = NUV_TRY(copy_slices(
            plan_.main, SliceStatement(fmt::format("SELECT {} FROM {} WHERE ID IN ", column_list(plan_.main), main_),
                                       " ORDER BY ID"),
            ids.source, main_floor,
            [&](std::vector<Row> rows) {
                return map_main_rows(std::move(rows), plan_.main, prefix_, request_.target_channel, map_);
            },
            [](const std::vector<Row>&) {}));

        for (std::size_t d = 0; d < plan_.details.size(); ++d) {
            const DetailCopy& detail = plan_.details[d];
            outcome_.details += NUV_TRY(copy_slices(
                detail.shape,
                SliceStatement(fmt::format("SELECT {} FROM {} WHERE {} IN ", column_list(detail.shape),
                                           db::quote_ident(detail.shape.sql_name),
                                           db::quote_ident(detail.spec.key_column)),
                               " ORDER BY ID"),
                ids.source, detail_floors[d],
                [&](std::vector<Row> rows) {
                    // The key column finds the copies' IDs: the main rows are in the map.
                    return translate_rows(std::move(rows), detail.shape,
                                          [&](std::string_view column, const Value& value,
                                              const chcopy::ColumnGetter& getter) {
                                              return chcopy::map_detail_value(prefix_, detail.spec.table.name(), column, value,
                                                                              getter, request_.target_channel, map_);
                                          });
                },
                [](const std::vector<Row>&) {}));
        }
        if (plan_.events) {
            const TableShape& shape = *plan_.events;
            std::unordered_map<std::int64_t, std::size_t> entry_of;  // element ID → its Events file
            outcome_.events = NUV_TRY(copy_slices(
                shape,
                SliceStatement(fmt::format("SELECT {} FROM {} WHERE TABLE_ELEMENT=? AND ID_ELEMENT IN ",
                                           column_list(shape), events_),
                               " ORDER BY ID", db::Param(plan_.main.sql_name)),
                ids.source, events_floor,
                [&](std::vector<Row> rows) { return map_event_rows(std::move(rows), shape, prefix_, map_); },
                [&](const std::vector<Row>& rows) {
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
        if (stamps_channel(plan_.entry->table)) trail.stamp_channel(plan_.main.sql_name, request_.target_channel);
        for (const DetailCopy& detail : plan_.details) {
            trail.stamp(detail.shape.sql_name);
            if (stamps_channel(detail.spec.table))
                trail.stamp_channel(detail.shape.sql_name, request_.target_channel);
        }
        if (plan_.events) trail.stamp(plan_.events->sql_name);
        return trail.touch_stamps(conn_, request_.update_name);
    }

private:
    // The IDs of the target's and the source's main rows, in one scan of the main table. The
    // read locks the rows it scans, as the deletion did: no other session changes the
    // channels' rows, or adds one, until the copy ends.
    db::DbResult<ChannelIds> read_channel_ids() {
        const db::Param params[] = {request_.target_channel, request_.target_channel, request_.source_channel};
        db::Rows rows = NUV_TRY(conn_.query(
            fmt::format("SELECT CAST(ID AS SIGNED), Channel=? FROM {} WHERE (Channel=? OR Channel=?){} ORDER BY ID "
                        "FOR UPDATE",
                        main_, plan_.group_filter),
            params));
        ChannelIds ids;
        for (db::Row row : rows)
            (db::column_i64(row, db::ColumnRef(1)) != 0 ? ids.target : ids.source)
                .push_back(db::column_i64(row, db::ColumnRef(0)));
        return ids;
    }

    // The target's rows, a slice of main rows at a time: their detail rows, their events
    // (their elements' Events files to go), then the rows themselves.
    db::DbResult<void> delete_target(std::span<const std::int64_t> ids) {
        std::vector<SliceStatement> details;
        for (const DetailCopy& detail : plan_.details)
            details.emplace_back(fmt::format("DELETE FROM {} WHERE {} IN ", db::quote_ident(detail.shape.sql_name),
                                             db::quote_ident(detail.spec.key_column)));
        const db::Param table(plan_.main.sql_name);
        SliceStatement with_events(
            fmt::format("SELECT DISTINCT CAST(ID_ELEMENT AS SIGNED) FROM {} WHERE TABLE_ELEMENT=? AND ID_ELEMENT IN ",
                        events_),
            " ORDER BY 1", table);
        SliceStatement events(fmt::format("DELETE FROM {} WHERE TABLE_ELEMENT=? AND ID_ELEMENT IN ", events_), "", table);
        SliceStatement main(fmt::format("DELETE FROM {} WHERE ID IN ", main_));
        std::vector<std::int64_t> removals;
        for (std::size_t start = 0; start < ids.size(); start += kIdsPerStatement) {
            const std::span<const std::int64_t> slice = slice_at(ids, start);
            for (SliceStatement& statement : details) {
                const std::string& sql = statement.bind(slice);
                NUV_TRY(conn_.execute(sql, statement.params()));
            }
            if (plan_.events) {
                const std::string& select = with_events.bind(slice);
                db::Rows rows = NUV_TRY(conn_.query(select, with_events.params()));
                for (db::Row row : rows) removals.push_back(db::column_i64(row, db::ColumnRef(0)));
                const std::string& sql = events.bind(slice);
                NUV_TRY(conn_.execute(sql, events.params()));
            }
            const std::string& sql = main.bind(slice);
            outcome_.removed += NUV_TRY(conn_.execute(sql, main.params()));
            advance(slice.size());
        }
        outcome_.events_to_remove = events_file_removals(removals, plan_.main.sql_name, request_.target_channel);
        return {};
    }

    // The rows that `select` gives for each slice of the source's main rows, in slice order:
    // each slice's rows translated, inserted under new IDs above `floor` (and above the
    // slices before), their old and new IDs recorded in the map under the table's SQL name,
    // then handed to `inserted`. Gives the number of rows inserted.
    template <class Translate, class Inserted>
    db::DbResult<std::uint64_t> copy_slices(const TableShape& shape, SliceStatement select,
                                            std::span<const std::int64_t> ids, std::int64_t floor,
                                            Translate&& translate, Inserted&& inserted) {
        const db::schema::ColumnDef* id = db::schema::find_column(shape.column_defs, "ID");
        if (!id) return fail(db::DbError{fmt::format("{} non ha la colonna ID", shape.sql_name), "", 0, false});
        const auto id_position = static_cast<std::size_t>(id - shape.column_defs.data());
        std::uint64_t count = 0;
        for (std::size_t start = 0; start < ids.size(); start += kIdsPerStatement) {
            const std::span<const std::int64_t> slice = slice_at(ids, start);
            const std::string& sql = select.bind(slice);
            std::vector<Row> rows = NUV_TRY(read_rows(conn_, shape, sql, select.params()));
            if (rows.empty()) {
                advance(slice.size());
                continue;
            }
            std::vector<std::int64_t> old_ids;
            old_ids.reserve(rows.size());
            for (const Row& row : rows)
                old_ids.push_back(id_position < row.size() ? row[id_position].as_i64().value_or(0) : 0);
            rows = translate(std::move(rows));
            const std::vector<std::int64_t> new_ids = NUV_TRY(insert_with_new_ids(conn_, shape, rows, floor));
            for (std::size_t i = 0; i < new_ids.size(); ++i) map_.record(shape.sql_name, old_ids[i], new_ids[i]);
            inserted(rows);
            count += new_ids.size();
            advance(slice.size());
        }
        return count;
    }

    // Another slice of main rows done.
    void advance(std::uint64_t rows) {
        done_ += rows;
        if (progress_) progress_(done_, total_);
    }

    db::Connection& conn_;
    const CopyPlan& plan_;
    const TableCopyRequest& request_;
    std::string_view prefix_;
    chcopy::IdMap& map_;
    TableCopyOutcome& outcome_;
    const CopyProgress& progress_;
    const std::string main_;    // the main table, quoted
    const std::string events_;  // the events table, quoted; empty without events
    std::uint64_t total_ = 0;   // main rows, once per pass (see kIdsPerStatement)
    std::uint64_t done_ = 0;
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
    const std::optional<TableRef> table = TableRef::named(request.table);
    const chcopy::CopyTable* entry = table ? chcopy::find_copy_table(*table) : nullptr;
    if (!entry) return fail(CatalogError::unknown_table(request.table));
    const CopyPlan plan = NUV_TRY(plan_copy(conn, context, request, *entry));
    TableCopyOutcome outcome;
    if (!db::schema::find_column(plan.main.column_defs, "Channel")) {
        outcome.note = fmt::format("{} non ha la colonna Channel", plan.main.sql_name);
        return outcome;
    }

    chcopy::IdMap grown = map;
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(conn));
    NUV_TRY(CopyBody(transaction.connection(), plan, request, context.prefix(), grown, outcome, progress).run());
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
