/*
 * Looks up the rows behind the elements put into a clock, choosing the reader by table name.
 * Filters and program segments need more than their stored row and have readers of their own;
 * other tables are selected directly by ID. Whatever the reader, the rows are finally put in the
 * order of the asked IDs.
 */
#include "catalog/mysql/clock_db/clock_element_refs.hpp"

#include "catalog/clocks/element_refs.hpp"
#include "catalog/mysql/clock_db/filter_rows.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/daily_db/row_maps.hpp"
#include "catalog/tables/row_readers.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "domain/text.hpp"

#include <unordered_map>

namespace nuv::catalog::mysql::clock_db {

namespace {

// Each segment whose program is there, as its program's row showing the segment.
CatalogResult<std::vector<RowMap>> segment_rows(Backend& backend, db::Connection& conn,
                                                std::span<const std::int64_t> ids) {
    // Two queries replace one per segment: the segments by ID, then their programs by the
    // segments' id_element, matched in memory.
    const std::string segments_table = plain_sql_name(backend.prefix(), "programs_segment");
    const std::vector<RowMap> segments = NUV_TRY(select_by_ids(backend, conn, segments_table, ids));
    std::vector<std::int64_t> program_ids;
    program_ids.reserve(segments.size());
    for (const RowMap& segment : segments) program_ids.push_back(row_int(segment, "id_element"));
    std::unordered_map<std::int64_t, RowMap> programs;
    for (RowMap& program :
         NUV_TRY(select_by_ids(backend, conn, plain_sql_name(backend.prefix(), "programs"), program_ids))) {
        // The ID is taken out first, because the move in the next line empties the row it is read
        // from.
        const std::int64_t id = row_int(program, "id");
        programs.insert_or_assign(id, std::move(program));
    }
    std::vector<RowMap> rows;
    rows.reserve(segments.size());
    // Two segments of one program each get their own row, both built from the same map entry. A
    // segment whose program is gone is left out, so the result can be shorter than the list asked.
    for (const RowMap& segment : segments)
        if (const auto program = programs.find(row_int(segment, "id_element")); program != programs.end())
            rows.push_back(clocks::segment_in_program(segment, program->second));
    return rows;
}

}  // namespace

CatalogResult<std::vector<RowMap>> clock_element_refs(Backend& backend, std::string_view table,
                                                      std::span<const std::int64_t> ids) {
    // The table as a clock's row stores it.
    const RowTable named(table);
    // One connection serves whichever branch runs, including both queries of the segments.
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    std::vector<RowMap> rows;
    if (named.is("filters"))
        rows = NUV_TRY(read_filter_rows(backend, *conn, ids, FilterLengths::With));
    else if (named.is("programs_segment"))
        rows = NUV_TRY(segment_rows(backend, *conn, ids));
    else
        rows = NUV_TRY(select_by_ids(backend, *conn, table, ids));
    // The readers' own row order does not matter, since the order asked is restored here.
    return clocks::rows_in_asked_order(std::move(rows), ids);
}

}  // namespace nuv::catalog::mysql::clock_db
