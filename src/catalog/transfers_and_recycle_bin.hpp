#pragma once
// What moves between channels and into the recycle bin: a channel's tables copied from another
// channel's (catalog/chcopy/: the tables copied, ids remapped, the copy for a worker), the
// copies of elements sent to other channels (catalog/send/), and the recycle bin of media
// files, the list `recyclebin` with the records that still name a file (catalog/recycle/).

#include "catalog/catalog_error.hpp"
#include "catalog/chcopy/remap.hpp"
#include "catalog/chcopy/table_copy.hpp"
#include "catalog/recycle/bin_paths.hpp"
#include "catalog/send/send_records.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog {

class TransfersAndRecycleBin {
public:
    // Replaces the target channel's rows of the table (with their detail rows and events) by
    // copies of the source channel's, in one transaction; `map` is the job's, handed back
    // grown only when the copy succeeds. A job that must not wait for it copies on a worker
    // thread through mysql::chcopy_db::copy_channel_table instead.
    virtual CatalogResult<TableCopyOutcome> copy_channel_table(const TableCopyRequest& request,
                                                               chcopy::IdMap& map) = 0;
    // The same copy, made to run away from the catalog object (TableCopier): a job's worker
    // thread copies a large table through it while the engine goes on answering.
    virtual CatalogResult<TableCopier> table_copier() = 0;
    // The copies the channels hold of the records of the source table in the target table,
    // by id then channel in the orders asked (the lowest copy per channel); empty for a
    // target table that keeps no links to its copies.
    virtual CatalogResult<std::vector<SentCopy>> find_sent_copy(std::string_view source_table,
                                                                std::string_view target_table,
                                                                std::span<const std::int64_t> ids,
                                                                std::span<const std::string> channels) = 0;
    // Makes or refreshes the copy of one element in another channel, in one transaction; the
    // files to copy and the Events files to write or remove come back for the caller.
    virtual CatalogResult<SendOutcome> send_element(const SendRequest& request) = 0;

    // The recycle bin of media files. Whether the database has the list `recyclebin`.
    virtual bool recycle_bin_enabled() = 0;
    // For each path, whether a record of a media or segment table (any channel) other than
    // the excluded one names the same file.
    virtual CatalogResult<std::vector<bool>> file_users(std::span<const std::string> files,
                                                        const std::optional<FileOwner>& exclusion) = 0;
    // Adds the rows (ids ignored) with the list's change stamp, in one transaction.
    virtual CatalogResult<void> add_to_recycle_bin(std::span<const RecycleEntry> entries,
                                                   std::string_view update_name) = 0;
    // The rows with those ids, else the rows dated at or before the limit, else all; by ID.
    virtual CatalogResult<std::vector<RecycleEntry>> recycle_bin_entries(
        const std::optional<std::vector<std::int64_t>>& ids, const std::optional<domain::DateTime>& older_than) = 0;
    // Removes the rows; the change stamp only when some row went. The number removed.
    virtual CatalogResult<std::uint64_t> remove_from_recycle_bin(std::span<const std::int64_t> ids,
                                                                 std::string_view update_name) = 0;
    // (acronym, name) of the channels that keep their own rows of the table.
    virtual std::vector<std::pair<std::string, std::string>> channels_owning_table(std::string_view table) = 0;

    // Owned through the interface by the catalog that holds the area.
    virtual ~TransfersAndRecycleBin() = default;
};

// The area on a catalog with no database behind it: nothing is copied or sent, and the
// recycle bin, a database table, is not there.
class ReadOnlyTransfers : public TransfersAndRecycleBin {
public:
    CatalogResult<TableCopyOutcome> copy_channel_table(const TableCopyRequest&, chcopy::IdMap&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<TableCopier> table_copier() override { return fail(CatalogError::database(std::string(kReadOnly))); }
    // Nothing here was ever sent: no copies, and none is made.
    CatalogResult<std::vector<SentCopy>> find_sent_copy(std::string_view, std::string_view,
                                                        std::span<const std::int64_t>,
                                                        std::span<const std::string>) override {
        return std::vector<SentCopy>();
    }
    CatalogResult<SendOutcome> send_element(const SendRequest&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    // No list of the recycle bin here: the bin is a database table.
    bool recycle_bin_enabled() override { return false; }
    CatalogResult<std::vector<bool>> file_users(std::span<const std::string>,
                                                const std::optional<FileOwner>&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<void> add_to_recycle_bin(std::span<const RecycleEntry>, std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<RecycleEntry>> recycle_bin_entries(const std::optional<std::vector<std::int64_t>>&,
                                                                 const std::optional<domain::DateTime>&) override {
        return std::vector<RecycleEntry>();
    }
    CatalogResult<std::uint64_t> remove_from_recycle_bin(std::span<const std::int64_t>, std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    std::vector<std::pair<std::string, std::string>> channels_owning_table(std::string_view) override { return {}; }
};

}  // namespace nuv::catalog
