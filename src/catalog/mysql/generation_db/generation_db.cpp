// The generation data area (catalog.generation()) on the MySQL backend: each operation runs
// over the backend context with the statements of the module folders. The class is seen only
// here; the catalog gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/generation_data.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/generation_db/artists_and_packets.hpp"
#include "catalog/mysql/generation_db/generation_logs.hpp"
#include "catalog/mysql/generation_db/generator_history.hpp"
#include "catalog/mysql/generation_db/generator_inputs.hpp"

namespace nuv::catalog::mysql {

namespace {

class GenerationDb final : public GenerationData {
public:
    explicit GenerationDb(Backend& backend) : backend_(backend) {}

#define NUV_OPERATION NUV_MYSQL_OPERATION
#include "catalog/generation_data.def"
#undef NUV_OPERATION

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<GenerationData> make_generation_db(Backend& backend) { return std::make_unique<GenerationDb>(backend); }

}  // namespace nuv::catalog::mysql
