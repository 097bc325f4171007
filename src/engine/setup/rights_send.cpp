/*
 * Copies rights from selected grid rows to other targets and supplies the choices for doing so. A
 * send passes three checks before its first write, the caller's access, the grid's ids and the
 * chosen targets, so a refusal there leaves the table as it was. Then each source row is read once
 * and crossed with each target channel, and copy_to settles whether that target is skipped, noted,
 * inserted or updated. One Copying value carries the counts, notes, log entries and keys already
 * handled through both loops, and publish reads it on either way out.
 */
#include "engine/setup/rights_send.hpp"

#include "catalog/rules_and_filters.hpp"
#include "catalog/setup/menu_keys.hpp"
#include "catalog/setup/setup_checks.hpp"
#include "catalog/setup/setup_forms.hpp"
#include "catalog/setup_and_users.hpp"
#include "catalog/tables_and_channels.hpp"
#include "catalog/users_and_rights.hpp"
#include "domain/json_value.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/setup/rights_mass_change.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/transfers/transfer_options.hpp"
#include "grid/grid_model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace nuv::engine {

namespace rights_send {
namespace {

using domain::JsonValue;
using domain::Value;

constexpr catalog::TableRef kRightsTable = "userrights";
// The code for "no user chosen": targets() treats it like a blank user, so each copy keeps the
// user of its source row.
constexpr std::string_view kNoUser = "<NOSET>";

// Both commands begin with this check, so a caller with less than full access is not even offered
// the choices.
EngineResult<void> check_writable(const Engine& engine, const SessionContext& context) {
    if (has_right(engine, context, kRightsTable) != Access::Full)
        return fail(CommandError::invalid("diritti in sola lettura"));
    return {};
}

// A grid number says nothing about the grid's table, so the table is compared before its ids are
// used: id 7 of another grid would otherwise select right 7.
EngineResult<OpenGrid*> rights_grid(Engine& engine, std::uint64_t grid) {
    OpenGrid* open = NUV_TRY(get_open_grid(engine, grid));
    if (open->table != kRightsTable) return fail(CommandError::invalid("non è la griglia dei diritti"));
    return open;
}

// The text of the stored row's column (name compared ignoring ASCII case); empty when absent.
std::string column_text(const std::map<std::string, Value>& row, std::string_view column) {
    for (const auto& [name, value] : row)
        if (domain::equals_ascii_ci(name, column)) return value.to_text();
    return {};
}

// Tells an absent column from one holding empty text, which column_text returns alike.
bool has_column(const std::map<std::string, Value>& row, std::string_view column) {
    return std::ranges::any_of(row, [&](const auto& entry) { return domain::equals_ascii_ci(entry.first, column); });
}

// A stored level that is no integer grants nothing more than "no access".
std::int64_t stored_level(const std::map<std::string, Value>& row) {
    // A record without the column also ends at 1, the code the setup sheet captions "Hide", so a
    // copy made from an incomplete row does not widen access.
    if (!has_column(row, "Rights")) return 1;
    return domain::parse_i64_exact(column_text(row, "Rights")).value_or(1);
}

// An integer cell is taken as it is; a text cell such as " 12 " is trimmed and parsed to 12. Other
// text gives none, and rights_grid_values then counts the row as not found.
std::optional<std::int64_t> row_number(const Value& cell) {
    if (std::optional<std::int64_t> number = cell.as_i64()) return number;
    return domain::parse_i64_exact(domain::trim_white_space(cell.to_text()));
}

// The key by which two targets are the same row: user and channel in upper case.
using Triple = std::tuple<std::string, std::string, std::string>;

}  // namespace

}  // namespace rights_send

// The list is shown in the dialogs and is also what targets() matches sent channels against, so a
// channel left out here cannot be sent to either.
std::vector<protocol::OptionItem> rights_channel_options(Engine& engine, const SessionContext& context) {
    std::vector<protocol::OptionItem> options;
    options.push_back({domain::JsonValue::string(""),
                       fmt::format("<{}>", tables(engine).translate("For all channels")), std::nullopt});
    for (auto& [acronym, name] : send_target_channels(engine, context, rights_send::kRightsTable)) {
        // Compared without regard to case, so a channel spelled "cmn" is left out too.
        if (domain::equals_ascii_ci(acronym, "CMN") || domain::equals_ascii_ci(acronym, "ALL")) continue;
        options.push_back({domain::JsonValue::string(acronym), fmt::format("{}    {}", acronym, name), std::nullopt});
    }
    return options;
}

// Walks the loaded rows and looks each id cell up among the given ids, comparing the cells as
// stored before turning them into integers. A grid without its id column collects nothing and ends
// as a row not found.
EngineResult<std::vector<std::int64_t>> rights_grid_values(Engine& engine, std::uint64_t grid,
                                                           std::span<const domain::Value> ids) {
    const OpenGrid* open = NUV_TRY(rights_send::rights_grid(engine, grid));
    std::vector<std::int64_t> collected;
    const grid::GridData& data = *open->data;
    if (const std::optional<std::size_t> column = data.column_index(data.schema.id)) {
        std::set<std::int64_t> seen;
        for (const grid::Row& row : data.rows) {
            // A row may hold fewer cells than the schema has columns; such a row is passed over
            // instead of being read beyond its end.
            if (*column >= row.cells.size()) continue;
            const domain::Value& cell = row.cells[*column];
            if (std::ranges::find(ids, cell) == ids.end()) continue;
            const std::optional<std::int64_t> number = rights_send::row_number(cell);
            // A number is collected once, so the count below compares distinct rows with given
            // ids: ids 5, 5 and 9 collect 5 and 9, two against three, and the call is refused.
            if (number && seen.insert(*number).second) collected.push_back(*number);
        }
    }
    // An id given twice, or naming no loaded row, leaves the counts apart.
    if (collected.empty() || collected.size() != ids.size()) return fail(row_not_found_error());
    return collected;
}

EngineResult<protocol::outcome::RightsSendOptions> handle(Engine& engine, const SessionContext& context,
                                                          const protocol::command::RightsSendOptions& command) {
    NUV_TRY(rights_send::check_writable(engine, context));
    // The pointer is not needed here; the call refuses an unknown grid, or one of another table,
    // before any choices are made up.
    NUV_TRY(rights_send::rights_grid(engine, command.grid));
    protocol::outcome::RightsSendOptions options;
    options.users.push_back(rights_not_set_option(engine, domain::JsonValue::string(std::string(rights_send::kNoUser))));
    // The same account list against which targets() checks a sent user name.
    for (const catalog::UserAccount& account : engine.rights.users)
        options.users.push_back({domain::JsonValue::string(account.user), account.user, std::nullopt});
    options.channels = rights_channel_options(engine, context);
    return options;
}

namespace rights_send {
namespace {

// The checked choice of one command. No user means that each row keeps its own; after targets()
// has succeeded, channels holds at least one entry, so the loop over it runs at least once for
// each row.
struct Targets {
    std::optional<std::string> user;
    // Channels as the choices spell them; none stands for each row's own channel.
    std::vector<std::optional<std::string>> channels;
};

// Checks the user first and then the channels, and fails on the first unknown one. It runs before
// any row is copied, so one bad channel refuses the whole command and not just its own copies.
EngineResult<Targets> targets(Engine& engine, const SessionContext& context, const protocol::command::SendRights& command) {
    Targets chosen;
    if (command.user) {
        const std::string_view user = domain::trim_white_space(*command.user);
        if (!user.empty() && user != kNoUser) {
            const bool known = std::ranges::any_of(engine.rights.users, [&](const catalog::UserAccount& account) {
                return domain::equals_ascii_ci(account.user, user);
            });
            if (!known) return fail(CommandError::invalid(fmt::format("utente {} sconosciuto", user)));
            chosen.user = std::string(user);
        }
    }
    // Worked out again for this caller instead of relying on what the dialog once showed: a
    // channel the caller may no longer send to is refused.
    std::vector<std::string> allowed;
    for (const protocol::OptionItem& option : rights_channel_options(engine, context))
        if (const std::string* code = option.code.if_string()) allowed.push_back(*code);
    for (const std::string& entry : command.channels) {
        const std::string_view wanted = domain::trim_white_space(entry);
        // A blank entry matches the empty code, the "For all channels" choice, so it is a real
        // target and not the same as sending no channel.
        const auto match = std::ranges::find_if(allowed, [&](const std::string& code) { return domain::equals_ascii_ci(code, wanted); });
        if (match == allowed.end()) return fail(CommandError::invalid(fmt::format("canale {} non permesso", wanted)));
        // The list's own spelling is kept and compared, so "abc" and "ABC" sent together become
        // one target.
        if (std::ranges::find(chosen.channels, std::optional<std::string>(*match)) == chosen.channels.end())
            chosen.channels.emplace_back(*match);
    }
    if (chosen.channels.empty()) {
        // Without a user and without a channel each copy would land on its own source row, so
        // there would be nothing to do.
        if (!chosen.user) return fail(CommandError::invalid("scegli un utente o almeno un canale"));
        // One empty entry makes the loop over the channels run once for each row, with the row's
        // own channel.
        chosen.channels.emplace_back(std::nullopt);
    }
    return chosen;
}

// What the copies of one command share. The seen keys span the source rows: when two selected rows
// lead to the same target, the first in the grid's order is used and the second is dropped.
struct Copying {
    protocol::outcome::RightsSent result;
    std::vector<catalog::LogEntry> log;
    std::set<Triple> seen;
};

// One target of one source row: checked, looked up and saved; a failure becomes a note.
void copy_to(Engine& engine, Copying& copying, std::int64_t source, const std::map<std::string, Value>& record,
             const std::string& user, const std::string& operation, const std::string& channel) {
    // Marked before the checks, so a refused target is not tried again from another row and leaves
    // one note. For a right without channels, three chosen channels give three times the same key
    // with an empty channel, and one save.
    if (!copying.seen.emplace(domain::to_upper_unicode(user), operation, domain::to_upper_unicode(channel)).second) return;
    const catalog::TablesAndChannels& texts = tables(engine);
    const catalog::setup::Translate translate = [&texts](std::string_view text) { return texts.translate(text); };
    const std::string label = fmt::format("{} {}{}", user, catalog::setup::menu_caption(operation, translate),
                                          channel.empty() ? std::string() : fmt::format(" ({})", channel));
    const auto note = [&](std::string_view message) { copying.result.notes.push_back(fmt::format("{}: {}", label, message)); };

    // Built as form values and not as columns, so that form_record and the setup check treat a
    // copied right like one filled in on the form. These four fields are all that is taken over.
    const JsonValue values = JsonValue::object({{"User", JsonValue::string(user)},
                                                {"Operation", JsonValue::string(operation)},
                                                {"Channel", JsonValue::string(channel)},
                                                {"Rights", JsonValue::integer(stored_level(record))}});
    catalog::setup::ColumnValues fields = catalog::setup::form_record(kRightsTable.name(), values);
    if (std::optional<std::string> refusal = catalog::setup::validate_setup_record(kRightsTable.name(), fields, translate))
        return note(*refusal);
    // An id found here turns the save below into an update of that row, none into an insert. An
    // existing right thus gets the new level and no second row appears beside it.
    auto existing = users(engine).user_right_id(user, operation, channel);
    if (!existing) return note(existing.error().message());
    // With no row found the comparison is false, as an empty optional equals no number. Without
    // this line a row would be rewritten with its own values and counted as changed.
    if (*existing == source) return;  // the row being copied
    // The fields are moved into the request, so nothing below may read them.
    const catalog::SetupRecord request{*existing, std::nullopt, std::move(fields), std::string(kRightsTable.name()),
                                       std::string(), lock_name(engine)};
    auto saved = setup(engine).save_setup_record(request);
    if (!saved) return note(saved.error().message());
    for (catalog::LogEntry& entry : saved->log) copying.log.push_back(std::move(entry));
    // Counted only after a save that succeeded; publish uses the two counts to decide whether a
    // refresh is due.
    ++(existing->has_value() ? copying.result.changed : copying.result.added);
}

// What was written is logged, read again and announced, whether or not the command ends well.
void publish(Engine& engine, const SessionContext& context, const Copying& copying) {
    write_log_entries(engine.start.site, context.user, copying.log);
    // With nothing saved, no open session or grid can be out of date because of this command, so
    // the refresh is left out.
    if (copying.result.added + copying.result.changed == 0) return;
    (void)after_write(engine, context, kRightsTable, WriteKind::change_of_many);
}

}  // namespace

}  // namespace rights_send

EngineResult<protocol::outcome::RightsSent> handle(Engine& engine, const SessionContext& context,
                                                   const protocol::command::SendRights& command) {
    namespace here = rights_send;
    NUV_TRY(here::check_writable(engine, context));
    const std::vector<std::int64_t> rows = NUV_TRY(rights_grid_values(engine, command.grid, command.ids));
    const here::Targets targets = NUV_TRY(here::targets(engine, context, command));

    here::Copying copying;
    for (const std::int64_t id : rows) {
        // The source is read from the catalog and not from the grid, whose loaded cells may be
        // older than the stored row.
        auto read = filters(engine).read_fields(here::kRightsTable, id);
        if (!read) {
            here::publish(engine, context, copying);
            return fail(CommandError(read.error()));
        }
        if (!*read) continue;  // deleted meanwhile
        const std::map<std::string, domain::Value>& record = **read;
        const std::string operation = here::column_text(record, "Operation");
        const std::string user = targets.user.value_or(here::column_text(record, "User"));
        // A right with no operation counts as one per channel, so its channel is kept. A right
        // that is not per channel is saved with an empty channel, whatever channels were picked.
        const bool per_channel = operation.empty() || catalog::setup::is_channel_right(operation);
        // Two rows and three channels make up to six targets; copy_to drops those that coincide.
        for (const std::optional<std::string>& target : targets.channels) {
            const std::string channel =
                !per_channel ? std::string() : target ? *target : here::column_text(record, "Channel");
            here::copy_to(engine, copying, id, record, user, operation, channel);
        }
    }
    // Must come before the result is moved out, because it still reads the counts.
    here::publish(engine, context, copying);
    return std::move(copying.result);
}

}  // namespace nuv::engine
