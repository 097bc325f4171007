#pragma once
// The record locks this server takes in the shared lock table, and which of its sessions
// holds each. A lock row names a computer only: every session of this server writes the
// server's computer name, which is what the desktop program and the playout system read and
// must keep reading. So the engine keeps, beside the rows, the session that took each lock,
// and a lock line can name the person: "In modifica su REGIA (musica): sola lettura". Every
// lock the engine takes or gives back goes through here, so that the rows and the engine's
// record of them never disagree.

#include "catalog/catalog_error.hpp"
#include "catalog/tables/table_ref.hpp"
#include "db/locks.hpp"

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::engine {

struct Engine;

// What a lock is on: a record of a catalog table, or a named key (a day of a channel, a list
// of the device manager).
struct LockTarget {
    enum class Kind : std::uint8_t { Record, Key };
    Kind kind = Kind::Record;
    std::string name;     // the table's own name, or the key in lower case
    std::int64_t id = 0;  // the record's id; 0 for a key

    friend auto operator<=>(const LockTarget&, const LockTarget&) = default;
};

LockTarget record_lock_target(catalog::TableRef table, std::int64_t id);
LockTarget key_lock_target(std::string_view key);

// The site's computer name in upper case (Unicode upper-casing); empty without a site. The
// name every lock row of this server carries.
std::string lock_name(const Engine& engine);

// Takes the lock for a session (none for a request without one). When someone holds it
// already, the LockHeldBy names the holder as lock_holder_text gives it; a lock this server
// holds for another of its tabs is held too.
catalog::CatalogResult<db::LockOutcome> take_record_lock(Engine& engine, const std::optional<std::string>& session,
                                                         catalog::TableRef table, std::int64_t id);
catalog::CatalogResult<db::LockOutcome> take_key_lock(Engine& engine, const std::optional<std::string>& session,
                                                      std::string_view key);

// Gives back a lock this server took; only the tab (or run) that took it calls these. The
// row goes only when it carries this server's name.
void give_back_record_lock(Engine& engine, catalog::TableRef table, std::int64_t id);
void give_back_record_locks(Engine& engine, catalog::TableRef table, std::span<const std::int64_t> ids);
void give_back_key_lock(Engine& engine, std::string_view key);

// The holder of a lock in the words of the lock lines ("In modifica su <holder>: ..."): the
// name the lock row holds, followed by " (<user>)" when that name is this server's and one of
// its sessions, logged in as that user, took the lock. A lock left by another program of this
// computer, or by a session without a user, stays the computer's name alone.
std::string lock_holder_text(const Engine& engine, const LockTarget& target, std::string_view stored_name);

}  // namespace nuv::engine
