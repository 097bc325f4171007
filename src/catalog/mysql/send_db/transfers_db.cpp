// The transfers and recycle bin area (catalog.transfers()) on the MySQL backend: each operation
// runs over the backend context with the statements of the module folders. The class is seen
// only here; the catalog gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/mysql/chcopy_db/channel_copy.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/recycle_db/recycle_bin.hpp"
#include "catalog/mysql/send_db/send_element.hpp"
#include "catalog/mysql/send_db/sent_copy.hpp"
#include "catalog/mysql/sheet_db/new_element.hpp"
#include "catalog/transfers_and_recycle_bin.hpp"

namespace nuv::catalog::mysql {

namespace {

class TransfersDb final : public TransfersAndRecycleBin {
public:
    explicit TransfersDb(Backend& backend) : backend_(backend) {}

    CatalogResult<TableCopyOutcome> copy_channel_table(const TableCopyRequest& request, chcopy::IdMap& map) override {
        return chcopy_db::copy_channel_table(backend_, request, map);
    }

    CatalogResult<TableCopier> table_copier() override { return chcopy_db::table_copier(backend_); }

    CatalogResult<std::vector<SentCopy>> find_sent_copy(std::string_view source_table,
                                                        std::string_view target_table,
                                                        std::span<const std::int64_t> ids,
                                                        std::span<const std::string> channels) override {
        return send_db::find_sent_copy(backend_, source_table, target_table, ids, channels);
    }

    CatalogResult<SendOutcome> send_element(const SendRequest& request) override {
        return send_db::send_element(backend_, request);
    }

    bool recycle_bin_enabled() override { return recycle_db::recycle_bin_enabled(backend_); }

    CatalogResult<std::vector<bool>> file_users(std::span<const std::string> files,
                                                const std::optional<FileOwner>& exclusion) override {
        return recycle_db::file_users(backend_, files, exclusion, [this](std::int64_t source) {
            auto conn = backend_.pool().acquire();
            if (!conn) return std::optional<std::string>();
            return mysql::source_path(**conn, backend_, source);
        });
    }

    CatalogResult<void> add_to_recycle_bin(std::span<const RecycleEntry> entries,
                                           std::string_view update_name) override {
        return recycle_db::add_to_recycle_bin(backend_, entries, update_name);
    }

    CatalogResult<std::vector<RecycleEntry>> recycle_bin_entries(
        const std::optional<std::vector<std::int64_t>>& ids,
        const std::optional<domain::DateTime>& older_than) override {
        return recycle_db::recycle_bin_entries(backend_, ids, older_than);
    }

    CatalogResult<std::uint64_t> remove_from_recycle_bin(std::span<const std::int64_t> ids,
                                                         std::string_view update_name) override {
        return recycle_db::remove_from_recycle_bin(backend_, ids, update_name);
    }

    std::vector<std::pair<std::string, std::string>> channels_owning_table(std::string_view table) override {
        return recycle_db::channels_owning_table(backend_, table);
    }

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<TransfersAndRecycleBin> make_transfers_db(Backend& backend) {
    return std::make_unique<TransfersDb>(backend);
}

}  // namespace nuv::catalog::mysql
