// The elements and sheets area (catalog.elements()) on the MySQL backend: each operation runs
// over the backend context with the statements of the module folders. The class is seen only
// here; the catalog gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/elements_and_sheets.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/delete_db/delete_elements.hpp"
#include "catalog/mysql/multi_db/edit_elements.hpp"
#include "catalog/mysql/packet_db/packets.hpp"
#include "catalog/mysql/sheet_db/clips_sources_automations.hpp"
#include "catalog/mysql/sheet_db/commercials_of_day.hpp"
#include "catalog/mysql/sheet_db/element_codes.hpp"
#include "catalog/mysql/sheet_db/element_reader.hpp"
#include "catalog/mysql/sheet_db/element_save.hpp"
#include "catalog/mysql/sheet_db/field_value_lists.hpp"
#include "catalog/mysql/sheet_db/new_element.hpp"
#include "catalog/mysql/sheet_db/pickers.hpp"
#include "catalog/mysql/sheet_db/sheet_choices.hpp"
#include "db/locks.hpp"

namespace nuv::catalog::mysql {

namespace {

class ElementsDb final : public ElementsAndSheets {
public:
    explicit ElementsDb(Backend& backend) : backend_(backend) {}

#define NUV_OPERATION NUV_MYSQL_OPERATION
#include "catalog/elements_and_sheets.def"
#undef NUV_OPERATION

private:
    // The table's SQL name, unquoted, as the locks and the parameters table name it.
    std::string table_name(TableRef table) const { return plain_sql_name(backend_.prefix(), table.name()); }

    Backend& backend_;
};

}  // namespace

std::unique_ptr<ElementsAndSheets> make_elements_db(Backend& backend) { return std::make_unique<ElementsDb>(backend); }

}  // namespace nuv::catalog::mysql
