/*
 * Decides what the session's user may copy into the channel and where the elements of a grid may
 * be sent. The option commands put a refusal into their reply as a reason, while preparing a send
 * turns it into a command error. Sends are narrowed in steps, from the grid to its source table,
 * then to a target table and the channels that accept it; the offered options and the later
 * request pass through the same steps, so they agree. The common channel is "CMN" towards the
 * client and an empty string in the catalog, and both conversions happen here.
 */
#include "engine/transfers/transfer_options.hpp"

#include "catalog/clocks_and_templates.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/tables/table_traits.hpp"
#include "catalog/tables_and_channels.hpp"
#include "catalog/transfers_and_recycle_bin.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/sessions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace nuv::engine {

namespace transfer_options {
namespace {

// A user of type I (exactly that one letter, either case) may not replace the channel's
// tables.
bool restricted_user(Engine& engine, const SessionContext& context) {
    // Without a session, or without a user in it, there is no user type to test and the
    // restriction does not apply.
    if (!context.session) return false;
    const Session* session = find_session(engine, *context.session);
    if (!session || !session->user) return false;
    return domain::equals_ascii_ci(session->user->user_type, "I");
}

// Must stay the same in both directions: prepare_send turns it into the empty string and
// shown_channel turns it back.
constexpr std::string_view kCommon = "CMN";

// The captions of the target tables of a source table, in order, in the station's language
// (a few are the program's own English: "Commercial", "Voice over").
std::vector<protocol::CopyTableOption> target_tables(const Engine& engine, std::span<const catalog::TableRef> targets) {
    std::vector<protocol::CopyTableOption> options;
    for (const catalog::TableRef target : targets)
        options.push_back({std::string(target.name()), tables(engine).translate(target->send.caption)});
    return options;
}

}  // namespace

}  // namespace transfer_options

Result<catalog::PeerChannels, std::string> channel_copy_check(Engine& engine, const SessionContext& context) {
    if (transfer_options::restricted_user(engine, context))
        return fail(std::string("un utente di tipo I non importa da un altro canale"));
    // Fetched before the channel itself is tested, so a database failure is reported ahead of the
    // reasons below. The first test that fails gives the one reason the user sees.
    auto peers = clocks(engine).peer_channels(context.channel);
    if (!peers) return fail(peers.error().message());
    // The common channel and "ALL" are refused by name, in either letter case, because a copy
    // replaces the tables of one particular channel.
    if (!resolve_channel(engine, context.channel) || domain::equals_ascii_ci(context.channel, "CMN") ||
        domain::equals_ascii_ci(context.channel, "ALL"))
        return fail(std::string("scegli un canale singolo"));
    if (peers->channels.empty()) return fail(std::string("non c'è un altro canale dello stesso tipo"));
    if (peers->tables.empty()) return fail(std::string("il canale usa le tabelle di altri canali"));
    return std::move(*peers);
}

bool may_replace_table(const Engine& engine, const SessionContext& context, std::string_view table) {
    return has_right(engine, context, catalog::TableRef::named(table)) == Access::Full;
}

EngineResult<protocol::ChannelCopyOptions> handle(Engine& engine, const SessionContext& context,
                                                  const protocol::command::ChannelCopyOptions&) {
    protocol::ChannelCopyOptions options;
    // Filled in before the check, so that a refusal still names the channel it is about.
    options.channel = context.channel;
    auto checked = channel_copy_check(engine, context);
    if (!checked) {
        options.reason = std::move(checked).error();
        return options;
    }
    for (auto& [acronym, name] : checked->channels) options.sources.push_back({std::move(acronym), std::move(name)});
    for (auto& [table, caption] : checked->tables)
        if (may_replace_table(engine, context, table)) options.tables.push_back({std::move(table), tables(engine).translate(caption)});
    // A user who may replace none of the tables sees the copy, without anything to start.
    options.available = !options.tables.empty();
    if (!options.available) options.reason = "le tabelle del canale sono in sola lettura";
    return options;
}

Result<catalog::TableRef, std::string> send_grid_table(Engine& engine, const SessionContext& context, std::uint64_t grid) {
    // Another session's grid is one that is not open, as for every grid command.
    const auto open = owned_grid(engine, context, grid);
    if (!open) return fail(std::string("griglia non aperta"));
    const std::optional<catalog::TableRef> table = (*open)->table;
    // The grid must belong to a table and that table must be one whose elements can be sent; the
    // optional is tested first because the second test reads through it.
    if (!table || !(*table)->send.sent())
        return fail(fmt::format("{}: gli elementi non si inviano ad altri canali", domain::ascii_lower((*open)->name)));
    if (has_right(engine, context, *table) != Access::Full) return fail(fmt::format("{}: sola lettura", *table));
    return *table;
}

std::vector<std::pair<std::string, std::string>> send_target_channels(Engine& engine, const SessionContext& context,
                                                                      catalog::TableRef table) {
    std::vector<std::pair<std::string, std::string>> targets;
    // Handled apart because the supplier is the one possible target: the list has at most that
    // channel, and is empty when there is no supplier. The common channel is not offered.
    if (table == "compositions") {
        // Compositions go only to the channel that supplies this channel with them.
        const std::optional<std::string> supplier = tables(engine).ref_channel(context.channel, table);
        if (!supplier) return targets;
        for (auto& channel : transfers(engine).channels_owning_table(table))
            if (channel.first == *supplier) targets.push_back(std::move(channel));
        return targets;
    }
    // A send writes the table in each target channel: a channel whose table the user may only
    // read (a right given for that channel alone) receives nothing from them.
    const auto may_write = [&](std::string_view channel) {
        // Without a user in the context no rights are asked. The right is looked up for the target
        // channel, not for the session's own, since that is where the rows are written.
        return !context.user || user_access(engine, *context.user, channel, catalog::guarding_key(table)) == Access::Full;
    };
    if (may_write("")) targets.emplace_back(transfer_options::kCommon, "<Comune>");
    for (auto& channel : transfers(engine).channels_owning_table(table)) {
        // Two rights are needed for a named channel: full access to the channel itself and then to
        // the table within it. Lacking either leaves the channel out of the list without an error.
        if (context.user && user_access(engine, *context.user, channel.first, "MENU-CHANNELS") != Access::Full) continue;
        if (!may_write(channel.first)) continue;
        targets.push_back(std::move(channel));
    }
    return targets;
}

std::string shown_channel(std::string_view stored) {
    return stored.empty() ? std::string(transfer_options::kCommon) : std::string(stored);
}

EngineResult<PreparedSend> prepare_send(Engine& engine, const SessionContext& context, std::uint64_t grid,
                                        const std::vector<domain::Value>& ids, std::string_view table,
                                        const std::vector<std::string>& channels) {
    auto source = send_grid_table(engine, context, grid);
    if (!source) return fail(CommandError::invalid(std::move(source).error()));
    // The target is named by the client: its letter case is settled here.
    const std::optional<catalog::TableRef> target = catalog::TableRef::named(table);
    const std::vector<catalog::TableRef> targets = catalog::send_targets(*source);
    // Refuses both a name that is no table and a real table that this source does not send to. The
    // optional is tested first, as the search reads its value.
    if (!target || std::ranges::find(targets, *target) == targets.end())
        return fail(CommandError::invalid(fmt::format("{}: non si invia a {}", *source, domain::ascii_lower(table))));
    PreparedSend prepared{*source, *target, {}, {}};
    const auto receivers = send_target_channels(engine, context, prepared.target_table);
    if (channels.empty()) return fail(CommandError::invalid("scegli almeno un canale"));
    for (const std::string& channel : channels) {
        // Matched without regard to letter case, but what is kept is the receiver's own spelling,
        // so the catalog gets the acronym as it stores it.
        const auto receiver = std::ranges::find_if(
            receivers, [&](const auto& offered) { return domain::equals_ascii_ci(offered.first, channel); });
        if (receiver == receivers.end())
            return fail(CommandError::invalid(fmt::format("il canale {} non riceve {}", channel, prepared.target_table)));
        std::string stored = receiver->first == transfer_options::kCommon ? std::string() : receiver->first;
        // Compared after the conversion, so the same channel written twice counts once: "cmn" and
        // "CMN" both become the empty string and give a single entry. Without this each element
        // would be sent there twice.
        if (std::ranges::find(prepared.channels, stored) == prepared.channels.end())
            prepared.channels.push_back(std::move(stored));
    }
    // An ID that gives no integer is dropped, and the request fails only when none is left. Order
    // and repeats are kept, so the pairs follow the order of the request.
    for (const domain::Value& id : ids)
        if (const std::optional<std::int64_t> number = id.as_i64()) prepared.ids.push_back(*number);
    if (prepared.ids.empty()) return fail(CommandError::invalid("scegli almeno un elemento"));
    return prepared;
}

EngineResult<protocol::SendOptions> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::SendOptions& command) {
    protocol::SendOptions options;
    auto source = send_grid_table(engine, context, command.grid);
    if (!source) {
        options.reason = std::move(source).error();
        return options;
    }
    const std::vector<catalog::TableRef> targets = catalog::send_targets(*source);
    options.tables = transfer_options::target_tables(engine, targets);
    // Turns "channels of each table" into "tables of each channel". If one table goes to CMN and A
    // and a second to CMN alone, CMN lists both tables and A lists the first. Channels keep the
    // order in which they first appear.
    for (const catalog::TableRef target : targets) {
        for (auto& [acronym, name] : send_target_channels(engine, context, target)) {
            const auto listed = std::ranges::find_if(
                options.channels, [&](const protocol::SendChannel& channel) { return channel.acronym == acronym; });
            // The acronym is moved only when the channel is new, after the search that compares it
            // has finished.
            if (listed != options.channels.end()) listed->tables.emplace_back(target.name());
            else options.channels.push_back({std::move(acronym), std::move(name), {std::string(target.name())}});
        }
    }
    options.duplicate = *source == "songs" || *source == "clips" || *source == "voiceover";
    // Says that the grid's elements can be sent at all; the list of channels may still be empty
    // when the user's rights leave none.
    options.available = true;
    return options;
}

EngineResult<protocol::outcome::SentCopies> handle(Engine& engine, const SessionContext& context,
                                                   const protocol::command::SendCheck& command) {
    // Uses the same preparation as the send, so the same arguments are refused for the same
    // reasons and the search covers the pairs a send would make. Nothing is written.
    const PreparedSend prepared =
        NUV_TRY(prepare_send(engine, context, command.grid, command.ids, command.table, command.channels));
    const std::vector<catalog::SentCopy> found = NUV_TRY(
        transfers(engine).find_sent_copy(prepared.source_table, prepared.target_table, prepared.ids, prepared.channels));
    protocol::outcome::SentCopies copies;
    // The stored channel goes back to the form the client knows, so a copy in the common channel
    // is reported under "CMN" and not under an empty name.
    for (const catalog::SentCopy& copy : found)
        copies.copies.push_back({domain::Value::integer(copy.id), shown_channel(copy.channel), copy.title,
                                 domain::Value::integer(copy.copy), copy.copy_title});
    return copies;
}

}  // namespace nuv::engine
