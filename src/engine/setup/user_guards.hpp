#pragma once
// The two checks that keep administrators from locking everybody out of the management
// functions: a change of a user (its type above all) and a deletion of users from a grid.
// Each lets the operation go on or stops it with the reason; neither writes anything. The
// stored rows are read through the catalog, the other users come from the engine's rights
// snapshot (which may lag the database by one reload).

#include "domain/value.hpp"
#include "engine/core/command_errors.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace nuv::catalog {
struct UserAccount;
}  // namespace nuv::catalog

namespace nuv::engine {

struct Engine;
struct SessionContext;

// A management user: its type, trimmed, is empty or the letter M in either case.
bool is_management_user(const catalog::UserAccount& account);

// Before a users row is saved. `id` is the stored row (none for a new user), `values` the
// record about to be saved. A record whose "UserType" is exactly "M" passes; so does a new
// user. Otherwise the caller's own user may not stop being a manager ("il tuo utente non
// può smettere di essere di gestione") and another manager must remain ("deve restare
// almeno un utente di gestione"). A stored row that cannot be read counts as one without a
// name.
EngineResult<void> check_user_change(Engine& engine, const SessionContext& context, std::optional<std::int64_t> id,
                                     std::span<const std::pair<std::string, domain::Value>> values);

// Before rows of users are deleted from a grid: the caller's own user may not go ("il tuo
// utente non si può cancellare") and a manager must remain ("deve restare almeno un utente di
// gestione"); with an empty snapshot anything goes. Rows that no longer exist are ignored.
EngineResult<void> check_users_delete(Engine& engine, const SessionContext& context, std::span<const std::int64_t> ids);

}  // namespace nuv::engine
