#pragma once
// MemoryCatalog: a read-only catalog held whole in memory, with no database behind it. Program
// start builds one from a catalog file or as demonstration data when it has no database to
// connect to; the engine then uses it like the MySQL catalog. Its tables, users and rights
// give the real answers; every other operation gives a fixed one: nothing, the text passed,
// or an error saying that this catalog changes nothing. Its content never changes.

#include "catalog/catalog.hpp"

#include <optional>
#include <vector>

namespace nuv::catalog::memory {

// One table: the table list's entry, its whole content, and when it last changed.
struct MemoryTable {
    TableInfo info;
    grid::GridData data;
    std::optional<domain::DateTime> updated;
};

// The error of every operation that would change data (or needs the database).
inline constexpr std::string_view kReadOnly = "questo catalogo non modifica (solo il database)";
// The error of setting the last code: there is no code sequence here.
inline constexpr std::string_view kNoLastCode = "ultimo codice non disponibile";

class MemoryCatalog : public Catalog {
public:
    MemoryCatalog() = default;
    explicit MemoryCatalog(std::vector<MemoryTable> tables, std::vector<UserAccount> users = {},
                           std::vector<UserRight> rights = {})
        : tables_(std::move(tables)), users_(std::move(users)), rights_(std::move(rights)) {}

    const std::vector<MemoryTable>& stored_tables() const { return tables_; }

    // Tables and channels.
    std::vector<TableInfo> tables() const override;
    std::vector<ChannelChoice> channel_choices() const override { return {}; }
    std::string current_channel() const override { return {}; }
    std::optional<ResolvedChannel> resolve_channel(std::string_view) const override { return std::nullopt; }
    // Every row in stored order, whatever the channel.
    CatalogResult<grid::GridData> read_table(std::string_view table, std::string_view channel) override;
    // The rows of the detail table whose link cell reads as the parent id, in stored order.
    CatalogResult<grid::GridData> read_detail_table(std::string_view table, std::int64_t parent,
                                                    std::string_view channel) override;
    std::optional<domain::DateTime> last_update(std::string_view table, std::string_view channel) override;
    std::optional<std::string> source_path(std::int64_t) override { return std::nullopt; }
    std::string translate(std::string_view text) const override { return std::string(text); }
    std::string table_name(std::string_view table) const override { return std::string(table); }
    bool count_file_users(std::string_view, std::string_view) override { return false; }
    std::string database_name() const override { return {}; }
    void reload_channels() override {}
    void set_length_zeroes(bool) override {}
    std::optional<std::string> ref_channel(std::string_view, std::string_view) const override { return std::nullopt; }

    // Users and rights.
    CatalogResult<RightsSnapshot> users_and_rights() override { return RightsSnapshot{users_, rights_}; }

    // Elements and sheets: no sheets to read or save; every lock is granted, since nothing
    // here can change.
    CatalogResult<std::optional<ElementRecord>> read_element(std::string_view, std::int64_t,
                                                             std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<ElementRecord> new_element(const NewElementRequest&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<LockOutcome> lock_record(std::string_view, std::int64_t, std::string_view) override {
        return LockOutcome(LockAcquired{});
    }
    void unlock_record(std::string_view, std::int64_t, std::string_view) override {}
    CatalogResult<LockOutcome> lock_key(std::string_view, std::string_view) override {
        return LockOutcome(LockAcquired{});
    }
    void unlock_key(std::string_view, std::string_view) override {}
    void release_locks(std::string_view) override {}
    CatalogResult<std::string> last_code() override { return std::string(); }
    CatalogResult<void> set_last_code(std::string_view, std::string_view) override {
        return fail(CatalogError::database(std::string(kNoLastCode)));
    }
    CatalogResult<EditOutcome> save_element(const ElementSave&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<DeleteOutcome> delete_elements(const DeleteRequest&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }

    // Rules and filters.
    CatalogResult<std::optional<Filter>> read_filter(std::int64_t) override { return std::optional<Filter>(); }

private:
    // The first table whose name equals the asked one with ASCII case folded.
    const MemoryTable* find(std::string_view name) const;

    std::vector<MemoryTable> tables_;
    std::vector<UserAccount> users_;
    std::vector<UserRight> rights_;
};

}  // namespace nuv::catalog::memory
