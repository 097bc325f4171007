// The rules and filters area (catalog.filters()) on the MySQL backend: each operation runs over
// the backend context with the statements of the module folders. The class is seen only here;
// the catalog gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/filter_db/distinct_values.hpp"
#include "catalog/mysql/filter_db/filter_apply.hpp"
#include "catalog/mysql/filter_db/filter_choices.hpp"
#include "catalog/mysql/filter_db/filter_storage.hpp"
#include "catalog/mysql/filter_db/record_save.hpp"
#include "catalog/mysql/filter_db/rule_storage.hpp"
#include "catalog/mysql/filter_db/table_rows.hpp"
#include "catalog/mysql/tree_db/list_tree.hpp"
#include "catalog/rules_and_filters.hpp"

namespace nuv::catalog::mysql {

namespace {

class FiltersDb final : public RulesAndFilters {
public:
    explicit FiltersDb(Backend& backend) : backend_(backend) {}

    CatalogResult<std::optional<Filter>> read_filter(std::int64_t id) override {
        return filter_db::load_filter(backend_, id);
    }

    CatalogResult<std::optional<Rule>> read_rule(std::int64_t id) override {
        return filter_db::read_rule(backend_, id);
    }

    CatalogResult<EditOutcome> save_rule_or_filter(std::optional<std::int64_t> id, const RuleOrFilter& record,
                                                   std::string_view computer) override {
        return filter_db::save_rule_or_filter_body(backend_, id, record, computer);
    }

    CatalogResult<std::vector<std::string>> distinct_values(std::string_view channel,
                                                            std::span<const std::string> tables,
                                                            std::string_view field, std::string_view search,
                                                            std::uint64_t limit) override {
        return filter_db::field_values(backend_, channel, tables, field, search, limit);
    }

    CatalogResult<FilterPreview> apply_filter(std::string_view channel, std::string_view table,
                                              std::span<const FilterDetail> details, std::uint64_t preview) override {
        return filter_db::apply_filter(backend_, channel, table, details, preview);
    }

    CatalogResult<std::vector<IdText>> simple_filters(std::string_view channel) override {
        return filter_db::simple_filters(backend_, channel);
    }

    CatalogResult<FilterDetailChoices> filter_detail_choices(std::string_view channel,
                                                             std::string_view table,
                                                             std::optional<std::int64_t> editing) override {
        return filter_db::filter_detail_choices(backend_, channel, table, editing);
    }

    CatalogResult<FilterSheetLists> filter_sheet_lists(std::string_view channel) override {
        return filter_db::filter_sheet_lists(backend_, channel);
    }

    CatalogResult<std::optional<std::map<std::string, domain::Value>>> read_fields(std::string_view table,
                                                                                   std::int64_t id) override {
        return filter_db::read_fields(backend_, table, id);
    }

    CatalogResult<std::optional<TableRows>> channel_table_rows(std::string_view table,
                                                               const std::optional<ChannelRows>& channel) override {
        return filter_db::channel_table_rows(backend_, table, channel);
    }

    TableRowsReader table_rows_reader() override { return filter_db::table_rows_reader(backend_); }

    CatalogResult<std::vector<TreeBranch>> filter_tree(std::string_view table, std::string_view channel) override {
        return tree_db::filter_tree(backend_, table, channel);
    }

    CatalogResult<std::optional<std::vector<std::int64_t>>> filter_ids(std::string_view table,
                                                                      std::string_view channel,
                                                                      std::span<const TreePick> picks) override {
        return tree_db::filter_ids(backend_, table, channel, picks);
    }

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<RulesAndFilters> make_filters_db(Backend& backend) { return std::make_unique<FiltersDb>(backend); }

}  // namespace nuv::catalog::mysql
