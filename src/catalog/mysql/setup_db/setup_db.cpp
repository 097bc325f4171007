#include "catalog/mysql/setup_db/setup_db.hpp"

#include "catalog/mysql/setup_db/setup_reads.hpp"
#include "catalog/mysql/setup_db/setup_save.hpp"

namespace nuv::catalog::mysql::setup_db {

CatalogResult<EditOutcome> SetupDb::save_setup_record(const SetupRecord& record) {
    return setup_db::save_setup_record(backend_, record);
}

CatalogResult<std::optional<std::int64_t>> SetupDb::user_right_id(std::string_view user,
                                                                  std::string_view operation,
                                                                  std::string_view channel) {
    return setup_db::user_right_id(backend_, user, operation, channel);
}

int SetupDb::hosmer_mode(std::string_view acronym) { return setup_db::hosmer_mode(backend_, acronym); }

}  // namespace nuv::catalog::mysql::setup_db
