/*
 * Answers catalog calls from one State that a test may change while the engine runs. A lookup
 * takes a copy through state(), which holds the mutex only for the copying, and searches that
 * copy. Writes go through change() or a short lock of their own, so counters, deletions and
 * released locks stay consistent. The mutex is not recursive: code that holds it must not call
 * state() or change().
 */
#include "test_catalog.hpp"

namespace nuv::testing {

TestCatalog::~TestCatalog() = default;

std::vector<catalog::TableInfo> TestCatalog::Tables::tables() const { return owner_.state().tables; }
std::vector<catalog::ChannelChoice> TestCatalog::Tables::channel_choices() const { return owner_.state().channels; }
std::string TestCatalog::Tables::current_channel() const { return owner_.state().current_channel; }
std::string TestCatalog::Tables::translate(std::string_view text) const {
    // Keep the copy in a local: found points into its map. A text without a translation comes back
    // unchanged.
    const State now = owner_.state();
    const auto found = now.translations.find(text);
    return found == now.translations.end() ? std::string(text) : found->second;
}
std::optional<catalog::ResolvedChannel> TestCatalog::Tables::resolve_channel(std::string_view channel) const {
    const State now = owner_.state();
    // Codes must match exactly, letter case included; the first match wins.
    for (const auto& choice : now.channels)
        if (choice.code == channel) {
            const auto kind = now.kinds.find(choice.code);
            return catalog::ResolvedChannel{choice.code, {}, kind == now.kinds.end() ? catalog::ChannelKind::Radio : kind->second};
        }
    return std::nullopt;
}
catalog::CatalogResult<grid::GridData> TestCatalog::Tables::read_table(catalog::TableRef table,
                                                                         std::string_view channel) {
    State now;
    {
        // Counting and copying share one lock, so the copy includes this read; calling state()
        // here would lock the mutex twice.
        const std::lock_guard lock(owner_.mutex_);
        ++owner_.state_.table_reads;
        now = owner_.state_;
    }
    return catalog::memory::MemoryTables(now.data).read_table(table, channel);
}
catalog::CatalogResult<std::shared_ptr<const grid::GridData>> TestCatalog::Tables::read_shared_table(
    catalog::TableRef table, std::string_view channel) {
    // The qualified name picks the base class's version; unqualified, this override would call
    // itself without end.
    return catalog::TablesAndChannels::read_shared_table(table, channel);
}
catalog::CatalogResult<grid::GridData> TestCatalog::Tables::read_detail_table(catalog::TableRef table,
                                                                              std::int64_t parent,
                                                                              std::string_view channel) {
    // Detail reads leave table_reads as it is.
    return catalog::memory::MemoryTables(owner_.state().data).read_detail_table(table, parent, channel);
}
std::optional<domain::DateTime> TestCatalog::Tables::last_update(catalog::TableRef table, std::string_view) {
    const State now = owner_.state();
    // Unlike translations, this map has no transparent comparison, so the lookup needs a real
    // string.
    const auto found = now.stamps.find(std::string(table.name()));
    if (found == now.stamps.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> TestCatalog::Tables::source_path(std::int64_t source_id) {
    const State now = owner_.state();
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
    // The sleep runs without the lock, so a test can still read and change the state meanwhile.
    // The state is copied afterwards, so rights or an error set during the delay decide this
    // read's answer.
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    const State now = state();
    if (now.users_error) return fail(catalog::CatalogError::database(*now.users_error));
    return now.rights;
}

catalog::CatalogResult<catalog::DeleteOutcome> TestCatalog::Elements::delete_elements(
    const catalog::DeleteRequest& request) {
    owner_.change([&](State& state) { state.deletions.push_back(request); });
    return catalog::DeleteOutcome{};
}
void TestCatalog::Elements::release_locks(std::string_view lock_name) {
    owner_.change([&](State& state) { state.released_locks.emplace_back(lock_name); });
}

}  // namespace nuv::testing
