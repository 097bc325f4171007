/*
 * Vets edits and deletions of users before they are carried out. The names of the users about to
 * lose management rights are read from the stored rows by id, compared with the caller's own name,
 * then left out of a scan of engine.rights.users for another manager. Both checks stop at the
 * first rule broken, the caller's own user coming before the last manager.
 */
#include "engine/setup/user_guards.hpp"

#include "catalog/rules_and_filters.hpp"
#include "catalog/setup/rights_snapshot.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

namespace nuv::engine {

namespace user_guards {
namespace {

// The User of the stored users row; empty when it cannot be read, is gone or has no User.
std::string stored_user_name(Engine& engine, std::int64_t id) {
    auto row = filters(engine).read_fields("users", id);
    if (!row || !*row) return {};
    for (const auto& [column, value] : **row)
        if (domain::equals_ascii_ci(column, "User")) return value.to_text();
    return {};
}

bool is_callers_user(const SessionContext& context, std::string_view name) {
    return context.user && domain::equals_ascii_ci(*context.user, name);
}

// Whether a manager remains once the users named are gone.
bool manager_remains(const Engine& engine, std::span<const std::string> gone) {
    // Names match without regard to ASCII case: with ADMIN of type M and GUEST of type X in the
    // snapshot, a gone list of "admin" leaves only GUEST and gives false. An empty snapshot gives
    // false too.
    return std::ranges::any_of(engine.rights.users, [&](const catalog::UserAccount& account) {
        const bool leaving = std::ranges::any_of(
            gone, [&](const std::string& name) { return domain::equals_ascii_ci(account.user, name); });
        return !leaving && is_management_user(account);
    });
}

CommandError no_manager_left() { return CommandError::invalid("deve restare almeno un utente di gestione"); }

}  // namespace

}  // namespace user_guards

bool is_management_user(const catalog::UserAccount& account) {
    const std::string_view type = domain::trim_white_space(account.user_type);
    return type.empty() || type == "M" || type == "m";
}

EngineResult<void> check_user_change(Engine& engine, const SessionContext& context, std::optional<std::int64_t> id,
                                     std::span<const std::pair<std::string, domain::Value>> values) {
    // Only the exact "M" the form stores keeps a manager; anything else is a demotion to test.
    const auto type = std::ranges::find_if(values, [](const auto& field) { return field.first == "UserType"; });
    // A record with no UserType field goes on to the checks below, like one with any other value.
    if (type != values.end() && type->second.to_text() == "M") return {};
    if (!id) return {};
    const std::string stored = user_guards::stored_user_name(engine, *id);
    if (user_guards::is_callers_user(context, stored))
        return fail(CommandError::invalid("il tuo utente non può smettere di essere di gestione"));
    // The user counts as gone although the row stays, because its snapshot entry may still carry
    // the old type.
    const std::string gone[] = {stored};
    if (!user_guards::manager_remains(engine, gone)) return fail(user_guards::no_manager_left());
    return {};
}

EngineResult<void> check_users_delete(Engine& engine, const SessionContext& context, std::span<const std::int64_t> ids) {
    // The names are gathered before judging: with two managers, deleting either one passes, but
    // deleting both in one call must fail.
    std::vector<std::string> gone;
    for (const std::int64_t id : ids) {
        auto row = filters(engine).read_fields("users", id);
        if (!row || !*row) continue;
        for (const auto& [column, value] : **row)
            if (domain::equals_ascii_ci(column, "User")) gone.push_back(value.to_text());
    }
    if (std::ranges::any_of(gone, [&](const std::string& name) { return user_guards::is_callers_user(context, name); }))
        return fail(CommandError::invalid("il tuo utente non si può cancellare"));
    // No manager can be found in an empty snapshot, so without this return the next check would
    // refuse the deletion.
    if (engine.rights.users.empty()) return {};
    if (!user_guards::manager_remains(engine, gone)) return fail(user_guards::no_manager_left());
    return {};
}

}  // namespace nuv::engine
