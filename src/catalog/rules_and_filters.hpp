#pragma once
// The catalog's rules and filters, the criteria of playlist generation (records in
// catalog/filters/filter_records.hpp), and what their sheets ask of the catalog while a user
// edits them (catalog/filters/filter_queries.hpp). Checks and SQL conditions are the pure
// functions of catalog/filters/.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/filters/filter_queries.hpp"
#include "catalog/filters/filter_records.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

class RulesAndFilters {
public:
    // The filter with its details; none when no filter has the id.
    virtual CatalogResult<std::optional<Filter>> read_filter(std::int64_t id) = 0;
    // The rule with its details; none when no rule has the id.
    virtual CatalogResult<std::optional<Rule>> read_rule(std::int64_t id) = 0;
    // Stores the record (a new one without an id) with its detail rows, all or nothing, and
    // stamps its tables with the computer's name. The outcome carries the head table, the id
    // and one log line; "Descrizione già inserita" and "elemento non trovato (forse
    // cancellato)" are its refusals.
    virtual CatalogResult<EditOutcome> save_rule_or_filter(std::optional<std::int64_t> id, const RuleOrFilter& record,
                                                           std::string_view computer) = 0;

    // The distinct non-empty values of a field over the tables that have it, containing the
    // search text literally, sorted, at most `limit`.
    virtual CatalogResult<std::vector<std::string>> distinct_values(std::string_view channel,
                                                                    std::span<const std::string> tables,
                                                                    std::string_view field, std::string_view search,
                                                                    std::uint64_t limit) = 0;
    // How many visible rows of the channel's table the details select, and the first
    // `preview` of them.
    virtual CatalogResult<FilterPreview> apply_filter(std::string_view channel, std::string_view table,
                                                      std::span<const FilterDetail> details,
                                                      std::uint64_t preview) = 0;
    // The channel's filters that contain no other filter.
    virtual CatalogResult<std::vector<IdText>> simple_filters(std::string_view channel) = 0;
    // The properties and the other filters a condition of a filter on the table may name.
    virtual CatalogResult<FilterDetailChoices> filter_detail_choices(std::string_view channel, std::string_view table,
                                                                     std::optional<std::int64_t> editing) = 0;
    // The archives, the rules and the next position a filter sheet of the channel offers.
    virtual CatalogResult<FilterSheetLists> filter_sheet_lists(std::string_view channel) = 0;
    // One record's columns by name; none when no row has the id.
    virtual CatalogResult<std::optional<std::map<std::string, domain::Value>>> read_fields(std::string_view table,
                                                                                           std::int64_t id) = 0;
    // Every row of the table, or a channel's rows; none when the database lacks the table.
    virtual CatalogResult<std::optional<TableRows>> channel_table_rows(std::string_view table,
                                                                       const std::optional<ChannelRows>& channel) = 0;
    // The same reads for a worker thread, which may call the reader while the catalog is in use.
    virtual TableRowsReader table_rows_reader() = 0;

    // The filter tree beside a grid of the list (a table name in any letter case) for the
    // channel: its filters with the filters they contain, its groups and categories, its
    // properties and the hidden mark, the branches the list offers and its table allows.
    // A list that takes no tree has none.
    virtual CatalogResult<std::vector<TreeBranch>> filter_tree(std::string_view table, std::string_view channel) = 0;
    // The ids of the channel's rows of the list that the picks select, in the database's
    // order; none when the picks make no condition. "la lista {} non ha i filtri", "{} non si
    // usa su questa lista" and "il filtro non si può applicare: {}" are its refusals.
    virtual CatalogResult<std::optional<std::vector<std::int64_t>>> filter_ids(std::string_view table,
                                                                             std::string_view channel,
                                                                             std::span<const TreePick> picks) = 0;

    // Owned through the interface by the catalog that holds the area.
    virtual ~RulesAndFilters() = default;
};

// The area on a catalog with no database behind it: no rules or filters are found, every
// list is empty, and every change is refused.
class ReadOnlyFilters : public RulesAndFilters {
public:
    CatalogResult<std::optional<Filter>> read_filter(std::int64_t) override { return std::optional<Filter>(); }
    CatalogResult<std::optional<Rule>> read_rule(std::int64_t) override { return std::optional<Rule>(); }
    CatalogResult<EditOutcome> save_rule_or_filter(std::optional<std::int64_t>, const RuleOrFilter&,
                                                   std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<std::string>> distinct_values(std::string_view, std::span<const std::string>,
                                                            std::string_view, std::string_view,
                                                            std::uint64_t) override {
        return std::vector<std::string>();
    }
    CatalogResult<FilterPreview> apply_filter(std::string_view, std::string_view, std::span<const FilterDetail>,
                                              std::uint64_t) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<IdText>> simple_filters(std::string_view) override { return std::vector<IdText>(); }
    CatalogResult<FilterDetailChoices> filter_detail_choices(std::string_view, std::string_view,
                                                             std::optional<std::int64_t>) override {
        return FilterDetailChoices();
    }
    CatalogResult<FilterSheetLists> filter_sheet_lists(std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::optional<std::map<std::string, domain::Value>>> read_fields(std::string_view table,
                                                                                   std::int64_t) override {
        return fail(CatalogError::unknown_table(std::string(table)));
    }
    CatalogResult<std::optional<TableRows>> channel_table_rows(std::string_view,
                                                               const std::optional<ChannelRows>&) override {
        return std::optional<TableRows>();
    }
    TableRowsReader table_rows_reader() override {
        return [](std::string_view, const std::optional<ChannelRows>&) -> CatalogResult<std::optional<TableRows>> {
            return std::optional<TableRows>();
        };
    }
    // Its tables take no filter tree.
    CatalogResult<std::vector<TreeBranch>> filter_tree(std::string_view, std::string_view) override {
        return std::vector<TreeBranch>();
    }
    // No list has a filter tree here (rules_and_filters.cpp).
    CatalogResult<std::optional<std::vector<std::int64_t>>> filter_ids(std::string_view table, std::string_view,
                                                                     std::span<const TreePick>) override;
};

}  // namespace nuv::catalog
