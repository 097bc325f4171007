// The setup area (catalog.setup()) on the MySQL backend: each operation runs over the backend
// context, with the statements of this folder (setup_save, setup_reads).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/setup_db/setup_reads.hpp"
#include "catalog/mysql/setup_db/setup_save.hpp"
#include "catalog/setup_and_users.hpp"

namespace nuv::catalog::mysql {

namespace {

class SetupDb final : public SetupAndUsers {
public:
    explicit SetupDb(Backend& backend) : backend_(backend) {}

    CatalogResult<EditOutcome> save_setup_record(const SetupRecord& record) override {
        return setup_db::save_setup_record(backend_, record);
    }

    CatalogResult<std::optional<std::int64_t>> user_right_id(std::string_view user, std::string_view operation,
                                                             std::string_view channel) override {
        return setup_db::user_right_id(backend_, user, operation, channel);
    }

    int hosmer_mode(std::string_view acronym) override { return setup_db::hosmer_mode(backend_, acronym); }

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<SetupAndUsers> make_setup_db(Backend& backend) { return std::make_unique<SetupDb>(backend); }

}  // namespace nuv::catalog::mysql
