#pragma once
// Weekly templates as their tables store them: the head in template, the week in
// template_week (each row naming a clock_list row). Reads run outside any transaction; each
// save is one transaction that stamps table_last_update and rolls back whole on any failure.

#include "catalog/catalog_error.hpp"
#include "catalog/clocks/template_records.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::template_db {

// The head and its week (by day, begin hour, then ID; an inner join with clock_list, so a row
// whose clock is gone is left out); none when the database lacks template or no template has
// the id, an empty week when it lacks template_week or clock_list.
CatalogResult<std::optional<TemplateRecord>> read_template(Backend& backend, std::int64_t id);

// The clocks' summaries in the order of the ids (an id twice gives two, an unknown id none);
// no statement for no ids or without clock_list.
CatalogResult<std::vector<ClockSummary>> clock_summaries(Backend& backend, std::span<const std::int64_t> ids);

// Checks the name among the templates of the head's channel (letter case ignored, the head's
// own row excluded) before the transaction, then runs save_template_body in one transaction.
// Gives the template's id.
CatalogResult<std::int64_t> save_template(Backend& backend, const TemplateRecord& head, std::string_view update_name,
                                          const domain::DateTime& now);

// In one transaction, save_week_body. Gives the rows' ids in row order.
CatalogResult<std::vector<std::int64_t>> save_template_week(Backend& backend, std::string_view channel,
                                                            std::span<const TemplateRow> rows,
                                                            std::span<const std::int64_t> stored_ids,
                                                            std::string_view update_name, std::int64_t template_id,
                                                            const domain::DateTime& now);

// The SQL names (unquoted) of the tables a save writes.
struct TemplateTables {
    std::string head;  // template
    std::string week;  // template_week
};

// On the caller's transaction: an existing head (its row locked first, so that one deleted
// meanwhile is refused even when no value changes) takes name, note, rules, type and the
// modify date; a new one is inserted with its channel and its creation date or the time of
// the save. Stamps template for the channel and as a whole. Gives the template's id.
CatalogResult<std::int64_t> save_template_body(db::Connection& conn, const TemplateTables& tables,
                                               const TemplateRecord& head, std::string_view update_name,
                                               const domain::DateTime& now);

// On the caller's transaction: the template's row locked and its ModifyDate set; each row
// whose id is a week row of this template updated (only when a value changed), every other
// row inserted for the template and the channel; the stored ids no row kept deleted in one
// statement; template_week stamped for the channel and as a whole (template is not). Gives
// the rows' ids in row order.
CatalogResult<std::vector<std::int64_t>> save_week_body(db::Connection& conn, const TemplateTables& tables,
                                                        std::string_view channel, std::span<const TemplateRow> rows,
                                                        std::span<const std::int64_t> stored_ids,
                                                        std::string_view update_name, std::int64_t template_id,
                                                        const domain::DateTime& now);

}  // namespace nuv::catalog::mysql::template_db
