#pragma once
// A catalog for the engine's tests that needs no database: a table list, channels, users
// and rights that a test sets and changes while the engine runs, a users read that can fail
// or take its time, the record locks released and the deletions asked for. Everything else
// answers as the in-memory catalog does (it derives from it, so new operations answer too).

#include "catalog/catalog.hpp"
#include "catalog/memory/memory_catalog.hpp"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nuv::testing {

class TestCatalog final : public catalog::memory::MemoryCatalog {
public:
    // What the test changes; read by the engine thread under the lock.
    struct State {
        std::vector<catalog::TableInfo> tables;
        std::vector<catalog::ChannelChoice> channels;  // empty: channels resolve to themselves
        std::map<std::string, catalog::ChannelKind> kinds;  // by code; a channel not here is a radio
        std::string current_channel;
        catalog::RightsSnapshot rights;
        std::optional<std::string> users_error;  // the users read fails with "database: ..."
        std::chrono::milliseconds users_delay{0};  // the users read takes this long
        std::vector<std::string> released_locks;
        int users_reads = 0;
        // The tables' rows, read as the in-memory catalog reads them, and their stamps.
        std::vector<catalog::memory::MemoryTable> data;
        std::map<std::string, domain::DateTime> stamps;  // by table name as asked
        int table_reads = 0;
        std::vector<catalog::DeleteRequest> deletions;
        std::map<std::int64_t, std::string> source_folders;  // by source id
        std::map<std::string, std::string, std::less<>> translations;  // a language file's texts
    };

    TestCatalog() = default;
    explicit TestCatalog(State state) : state_(std::move(state)) {}

    template <class Change>
    void change(Change&& change) {
        const std::lock_guard lock(mutex_);
        change(state_);
    }
    State state() const {
        const std::lock_guard lock(mutex_);
        return state_;
    }

    // Out of line (test_catalog.cpp): the vtables and the overrides are compiled once, not
    // in every suite that includes this header.
    ~TestCatalog() override;
    catalog::TablesAndChannels& tables() override { return tables_; }
    const catalog::TablesAndChannels& tables() const override { return tables_; }
    catalog::ElementsAndSheets& elements() override { return elements_; }
    catalog::UsersAndRights& users() override { return users_; }

private:
    // The tables area: the table list, channels, rows, stamps and source folders of the
    // test's state.
    class Tables final : public catalog::TablesAndChannels {
    public:
        explicit Tables(TestCatalog& owner) : owner_(owner) {}
        std::vector<catalog::TableInfo> tables() const override;
        std::vector<catalog::ChannelChoice> channel_choices() const override;
        std::string current_channel() const override;
        std::optional<catalog::ResolvedChannel> resolve_channel(std::string_view channel) const override;
        catalog::CatalogResult<grid::GridData> read_table(catalog::TableRef table, std::string_view channel) override;
        // Through read_table, so that every read is counted.
        catalog::CatalogResult<std::shared_ptr<const grid::GridData>> read_shared_table(
            catalog::TableRef table, std::string_view channel) override;
        catalog::CatalogResult<grid::GridData> read_detail_table(catalog::TableRef table, std::int64_t parent,
                                                                 std::string_view channel) override;
        std::optional<domain::DateTime> last_update(catalog::TableRef table, std::string_view channel) override;
        std::optional<std::string> source_path(std::int64_t source_id) override;
        std::string translate(std::string_view text) const override;

    private:
        TestCatalog& owner_;
    };
    // The elements area: deletes nothing, refuses nothing, records the request; records the
    // locks released.
    class Elements final : public catalog::ElementsAndSheets {
    public:
        explicit Elements(TestCatalog& owner) : owner_(owner) {}
        catalog::CatalogResult<catalog::DeleteOutcome> delete_elements(const catalog::DeleteRequest& request) override;
        void release_locks(std::string_view lock_name) override;

    private:
        TestCatalog& owner_;
    };
    // The users area, read through the test's state.
    class Users final : public catalog::UsersAndRights {
    public:
        explicit Users(TestCatalog& owner) : owner_(owner) {}
        catalog::CatalogResult<catalog::RightsSnapshot> users_and_rights() override { return owner_.read_users(); }

    private:
        TestCatalog& owner_;
    };
    catalog::CatalogResult<catalog::RightsSnapshot> read_users();

    Tables tables_{*this};
    Elements elements_{*this};
    Users users_{*this};
    mutable std::mutex mutex_;
    State state_;
};

}  // namespace nuv::testing
