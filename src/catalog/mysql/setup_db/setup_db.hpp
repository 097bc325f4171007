#pragma once
// The setup area (catalog.setup()) on the MySQL backend: each operation runs over the backend
// context, with the statements of this folder (setup_save, setup_reads).

#include "catalog/setup_and_users.hpp"

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::setup_db {

class SetupDb final : public SetupAndUsers {
public:
    explicit SetupDb(Backend& backend) : backend_(backend) {}

    CatalogResult<EditOutcome> save_setup_record(const SetupRecord& record) override;
    CatalogResult<std::optional<std::int64_t>> user_right_id(std::string_view user, std::string_view operation,
                                                             std::string_view channel) override;
    int hosmer_mode(std::string_view acronym) override;

private:
    Backend& backend_;
};

}  // namespace nuv::catalog::mysql::setup_db
