#include "test_catalog.hpp"

namespace nuv::testing {

TestCatalog::~TestCatalog() = default;

std::vector<catalog::TableInfo> TestCatalog::tables() const { return state().tables; }
std::vector<catalog::ChannelChoice> TestCatalog::channel_choices() const { return state().channels; }
std::string TestCatalog::current_channel() const { return state().current_channel; }
std::optional<catalog::ResolvedChannel> TestCatalog::resolve_channel(std::string_view channel) const {
    const State now = state();
    for (const auto& choice : now.channels)
        if (choice.code == channel) {
            const auto kind = now.kinds.find(choice.code);
            return catalog::ResolvedChannel{choice.code, {}, kind == now.kinds.end() ? catalog::ChannelKind::Radio : kind->second};
        }
    return std::nullopt;
}
catalog::CatalogResult<grid::GridData> TestCatalog::read_table(std::string_view table, std::string_view channel) {
    State now;
    {
        const std::lock_guard lock(mutex_);
        ++state_.table_reads;
        now = state_;
    }
    return catalog::memory::MemoryCatalog(now.data).read_table(table, channel);
}
catalog::CatalogResult<std::shared_ptr<const grid::GridData>> TestCatalog::read_shared_table(
    std::string_view table, std::string_view channel) {
    return catalog::TablesAndChannels::read_shared_table(table, channel);
}
catalog::CatalogResult<grid::GridData> TestCatalog::read_detail_table(std::string_view table, std::int64_t parent,
                                                                      std::string_view channel) {
    return catalog::memory::MemoryCatalog(state().data).read_detail_table(table, parent, channel);
}
std::optional<domain::DateTime> TestCatalog::last_update(std::string_view table, std::string_view) {
    const State now = state();
    const auto found = now.stamps.find(std::string(table));
    if (found == now.stamps.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> TestCatalog::source_path(std::int64_t source_id) {
    const State now = state();
    const auto found = now.source_folders.find(source_id);
    if (found == now.source_folders.end()) return std::nullopt;
    return found->second;
}

catalog::CatalogResult<catalog::RightsSnapshot> TestCatalog::read_users() {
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

catalog::CatalogResult<catalog::DeleteOutcome> TestCatalog::delete_elements(const catalog::DeleteRequest& request) {
    change([&](State& state) { state.deletions.push_back(request); });
    return catalog::DeleteOutcome{};
}
void TestCatalog::release_locks(std::string_view lock_name) {
    change([&](State& state) { state.released_locks.emplace_back(lock_name); });
}

}  // namespace nuv::testing
