/*
 * Duplicates a clock into a channel in two stages. The first, outside the transaction, reads the
 * source with its elements and the clock names the target channel sees, from which the copy's name
 * is made. The second inserts the head, uses the ID the server gave it as owner of the element
 * rows, stamps both tables and commits. Nothing is written before the source has been found.
 */
#include "catalog/mysql/clock_db/clock_copy.hpp"

#include "catalog/clocks/copy_names.hpp"
#include "catalog/mysql/clock_db/clock_choices.hpp"
#include "catalog/mysql/clock_db/clock_reading.hpp"
#include "catalog/mysql/clock_db/clock_element_save.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"

#include <string>
#include <vector>

namespace nuv::catalog::mysql::clock_db {

CatalogResult<std::int64_t> copy_clock(Backend& backend, std::int64_t id, std::string_view channel,
                                       std::string_view update_name, const domain::DateTime& now) {
    const auto source = NUV_TRY(read_clock_body(backend, id));
    if (!source) return fail(CatalogError::composed("Clock non trovato (forse cancellato)"));
    const std::string list = plain_sql_name(backend.prefix(), "clock_list");
    const std::string element_table = plain_sql_name(backend.prefix(), "clock_element");

    // The block gives this connection back before another is acquired for the transaction, so that
    // the copy does not hold two from the pool at once.
    std::vector<std::string> names;
    {
        db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
        db::BoundSql statement{"SELECT Name AS t FROM " + db::quote_ident(list) + " WHERE ", {}};
        statement += channel_filter(backend, channel, "clock_list");
        names = NUV_TRY(select_texts(*conn, statement));
    }
    const std::string name = clocks::copy_name(source->head.name, names, backend.translate("Copy"));
    std::vector<ClockElementRecord> elements;
    elements.reserve(source->elements.size());
    // The elements are copied as records, without the IDs of their source rows, and only their
    // channel is changed.
    for (const ClockElementRow& row : source->elements) {
        elements.push_back(row.element);
        elements.back().channel = std::string(channel);
    }

    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    const ClockRecord& head = source->head;
    NUV_TRY(conn.execute("INSERT INTO " + db::quote_ident(list) +
                             " (Channel,Duration,Name,ReplaceName,IDAutomation,Note,RulesList,CreationDate,ModifyDate) "
                             "VALUES (?,?,?,?,?,?,?,?,?)",
                         {channel, head.duration, name, head.replace_name, head.id_automation, head.note,
                          db::join_ids(head.rules), now, now}));
    // Has to be read before the elements are inserted, as their inserts on the same connection
    // would replace the value.
    const auto copy = static_cast<std::int64_t>(conn.last_insert_id());
    // The empty list says that the new head has no stored element rows to reuse.
    NUV_TRY(write_element_rows(conn, element_table, elements, {}, copy));
    WriteTrail trail;
    for (const std::string& table : {element_table, list}) {
        trail.stamp_channel(table, channel);
        trail.stamp(table);
    }
    // The stamps are written inside the transaction, so they become visible together with the rows
    // they announce.
    NUV_TRY(trail.touch_stamps(conn, update_name));
    NUV_TRY(transaction.commit());
    return copy;
}

}  // namespace nuv::catalog::mysql::clock_db
