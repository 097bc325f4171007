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

#define NUV_OPERATION NUV_MYSQL_OPERATION
#include "catalog/rules_and_filters.def"
#undef NUV_OPERATION

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<RulesAndFilters> make_filters_db(Backend& backend) { return std::make_unique<FiltersDb>(backend); }

}  // namespace nuv::catalog::mysql
