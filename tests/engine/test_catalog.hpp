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

    std::vector<catalog::TableInfo> tables() const override { return state().tables; }
    std::vector<catalog::ChannelChoice> channel_choices() const override { return state().channels; }
    std::string current_channel() const override { return state().current_channel; }
    std::optional<catalog::ResolvedChannel> resolve_channel(std::string_view channel) const override {
        for (const auto& choice : state().channels)
            if (choice.code == channel) return catalog::ResolvedChannel{choice.code, {}, {}};
        return std::nullopt;
    }
    catalog::CatalogResult<grid::GridData> read_table(std::string_view table, std::string_view channel) override {
        State now;
        {
            const std::lock_guard lock(mutex_);
            ++state_.table_reads;
            now = state_;
        }
        return catalog::memory::MemoryCatalog(now.data).read_table(table, channel);
    }
    // Through read_table, so that every read is counted.
    catalog::CatalogResult<std::shared_ptr<const grid::GridData>> read_shared_table(std::string_view table,
                                                                                    std::string_view channel) override {
        return catalog::TablesAndChannels::read_shared_table(table, channel);
    }
    catalog::CatalogResult<grid::GridData> read_detail_table(std::string_view table, std::int64_t parent,
                                                             std::string_view channel) override {
        return catalog::memory::MemoryCatalog(state().data).read_detail_table(table, parent, channel);
    }
    std::optional<domain::DateTime> last_update(std::string_view table, std::string_view) override {
        const State now = state();
        const auto found = now.stamps.find(std::string(table));
        if (found == now.stamps.end()) return std::nullopt;
        return found->second;
    }

    std::optional<std::string> source_path(std::int64_t source_id) override {
        const State now = state();
        const auto found = now.source_folders.find(source_id);
        if (found == now.source_folders.end()) return std::nullopt;
        return found->second;
    }

    catalog::CatalogResult<catalog::RightsSnapshot> users_and_rights() override {
        std::chrono::milliseconds delay;
        {
            const std::lock_guard lock(mutex_);
            ++state_.users_reads;
            delay = state_.users_delay;
        }
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        const State now = state();
        if (now.users_error) return fail(catalog::CatalogError::database(*now.users_error));
        return now.rights;
    }

    // Deletes nothing, refuses nothing: records the request.
    catalog::CatalogResult<catalog::DeleteOutcome> delete_elements(const catalog::DeleteRequest& request) override {
        change([&](State& state) { state.deletions.push_back(request); });
        return catalog::DeleteOutcome{};
    }
    void release_locks(std::string_view lock_name) override {
        change([&](State& state) { state.released_locks.emplace_back(lock_name); });
    }


private:
    mutable std::mutex mutex_;
    State state_;
};

}  // namespace nuv::testing
