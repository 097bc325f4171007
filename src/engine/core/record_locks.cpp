/*
 * Takes and gives back rows of the shared lock table while keeping engine.held_locks, a map from
 * lock target to the session that took it. Both take functions hand the catalog's answer to noted,
 * which records a lock it got or rewords the name of whoever holds it. The give-back functions
 * build the same target again to erase the entry, then unlock under the same computer name.
 * lock_holder_text joins that map with the open sessions to put a user beside the computer's name.
 */
#include "engine/core/record_locks.hpp"

#include "catalog/elements_and_sheets.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"

#include <fmt/format.h>

namespace nuv::engine {

namespace {

// The taken lock noted under the session, or the holder put in the lock lines' words.
catalog::CatalogResult<db::LockOutcome> noted(Engine& engine, const std::optional<std::string>& session,
                                              LockTarget target, catalog::CatalogResult<db::LockOutcome> lock) {
    // A failed catalog call leaves held_locks as it was and passes the error on.
    if (!lock) return lock;
    if (auto* held = std::get_if<db::LockHeldBy>(&*lock)) {
        held->lock_name = lock_holder_text(engine, target, held->lock_name);
        return lock;
    }
    // An entry already there for the target is overwritten, so the latest taker counts. An absent
    // session is stored too, and the holder text then stays the computer's name alone.
    engine.held_locks.insert_or_assign(std::move(target), session);
    return lock;
}

}  // namespace

LockTarget record_lock_target(catalog::TableRef table, std::int64_t id) {
    return {LockTarget::Kind::Record, std::string(table.name()), id};
}

LockTarget key_lock_target(std::string_view key) {
    // Keys that differ only in case share one entry; the catalog still gets the key as the caller
    // wrote it.
    return {LockTarget::Kind::Key, domain::to_lower_unicode(key), 0};
}

std::string lock_name(const Engine& engine) {
    return engine.start.site ? domain::to_upper_unicode(engine.start.site->computer_name) : std::string();
}

catalog::CatalogResult<db::LockOutcome> take_record_lock(Engine& engine, const std::optional<std::string>& session,
                                                         catalog::TableRef table, std::int64_t id) {
    return noted(engine, session, record_lock_target(table, id),
                 elements(engine).lock_record(table, id, lock_name(engine)));
}

catalog::CatalogResult<db::LockOutcome> take_key_lock(Engine& engine, const std::optional<std::string>& session,
                                                      std::string_view key) {
    return noted(engine, session, key_lock_target(key), elements(engine).lock_key(key, lock_name(engine)));
}

void give_back_record_lock(Engine& engine, catalog::TableRef table, std::int64_t id) {
    engine.held_locks.erase(record_lock_target(table, id));
    elements(engine).unlock_record(table, id, lock_name(engine));
}

void give_back_record_locks(Engine& engine, catalog::TableRef table, std::span<const std::int64_t> ids) {
    if (ids.empty()) return;
    for (const std::int64_t id : ids) engine.held_locks.erase(record_lock_target(table, id));
    elements(engine).unlock_records(table, ids, lock_name(engine));
}

void give_back_key_lock(Engine& engine, std::string_view key) {
    engine.held_locks.erase(key_lock_target(key));
    elements(engine).unlock_key(key, lock_name(engine));
}

std::string lock_holder_text(const Engine& engine, const LockTarget& target, std::string_view stored_name) {
    std::string holder(stored_name);
    const std::string mine = lock_name(engine);
    // An empty own name is ruled out first, or it would match a row whose stored name is empty.
    if (mine.empty() || domain::to_upper_unicode(stored_name) != mine) return holder;
    const auto taken = engine.held_locks.find(target);
    if (taken == engine.held_locks.end() || !taken->second) return holder;
    // The entry can name a session that has since ended, so the session is looked up and not
    // assumed.
    const auto session = engine.sessions.find(*taken->second);
    if (session == engine.sessions.end() || !session->second.user) return holder;
    return fmt::format("{} ({})", holder, session->second.user->user);
}

}  // namespace nuv::engine
