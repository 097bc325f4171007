#pragma once
// Saving a rule or a filter with its detail rows: the head row, the detail rows brought in
// line with the record's details (existing rows reused in the order of their ids), and the
// change stamps, all in one transaction.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/filters/filter_records.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::filter_db {

// A save's statements before anything runs: the tables, the head's columns and values and
// each detail's, in the record's order.
struct PreparedSave {
    using Pairs = std::vector<std::pair<std::string, domain::Value>>;
    std::string base;          // "rules" or "filters"
    std::string head_table;    // SQL names, unquoted
    std::string detail_table;
    std::string key_column;    // "IDRules" or "IDFilter"
    std::string channel;       // the record's channel; empty for the common channel
    std::string description;
    Pairs head;
    std::vector<Pairs> details;
};

// The statements of the record, or UnknownTable with "rules" or "filters" when the database
// lacks the head or the detail table.
CatalogResult<PreparedSave> prepare_save(const Backend& backend, const RuleOrFilter& record);

// Runs a prepared save: the record with the id (refused when it is gone) or a new one.
// "Descrizione già inserita" refuses a description that another record of the same channel
// has in any letter case. The outcome carries the head table, the id and the line
// "Record inserted : {}" or "Record modified : {}" with the head's statement written out.
CatalogResult<EditOutcome> write_rule_or_filter(Backend& backend, std::optional<std::int64_t> id,
                                                const PreparedSave& save, std::string_view computer);

// prepare_save, then write_rule_or_filter.
CatalogResult<EditOutcome> save_rule_or_filter(Backend& backend, std::optional<std::int64_t> id,
                                               const RuleOrFilter& record, std::string_view computer);

}  // namespace nuv::catalog::mysql::filter_db
