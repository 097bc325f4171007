// The imports and external data area (catalog.imports()) on the MySQL backend: each operation
// runs over the backend context with the statements of the module folders. The class is seen
// only here; the catalog gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/imports_and_external_data.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/extdata_db/extdata_ops.hpp"
#include "catalog/mysql/import_db/code_checker.hpp"
#include "catalog/mysql/import_db/media_import_ops.hpp"

namespace nuv::catalog::mysql {

namespace {

class ImportsDb final : public ImportsAndExternalData {
public:
    explicit ImportsDb(Backend& backend) : backend_(backend) {}

#define NUV_OPERATION NUV_MYSQL_OPERATION
#include "catalog/imports_and_external_data.def"
#undef NUV_OPERATION

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<ImportsAndExternalData> make_imports_db(Backend& backend) {
    return std::make_unique<ImportsDb>(backend);
}

}  // namespace nuv::catalog::mysql
