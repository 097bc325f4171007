// Opening a composition in a tab (rights, the channel whose compositions the session edits,
// the stored rows loaded with their validity in milliseconds, the record lock, the lists the
// editor offers), the tab's state record, and what its closing gives back.

#include "engine/compositions/composition_tabs.hpp"

#include "catalog/compositions_and_playlists.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/compositions/commands.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "schedule/composition/composition_length.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace nuv::engine {

namespace {

namespace composition = schedule::composition;

constexpr std::pair<std::string_view, std::string_view> kCommandChoices[] = {
    {"END", "End background"},
    {"WAIT", "Wait"},
    {"WAIT END BACKGROUND", "Wait end background"},
    {"RESYNC TIME", "Resync time"},
};
constexpr std::pair<std::string_view, std::string_view> kModeChoices[] = {
    {"F", "Foreground"},
    {"B", "Background"},
    {"WB", "Whole Background"},
};

// How many values the group and category lists offer at most.
constexpr std::uint64_t kValueListLimit = 1000;

// A stored row as the model keeps it: the validity in milliseconds, the chain flag as the
// first link of a chain that the chain pass then settles.
schedule::CompositionRow model_row(catalog::CompositionDetailRecord stored) {
    schedule::CompositionRow row;
    row.table_element = std::move(stored.table_element);
    row.command = std::move(stored.command);
    row.id_element = stored.id_element;
    row.duration = stored.duration;
    row.validitytime = composition::validity_minutes_to_ms(stored.validity_time);
    row.validitydayofweek = stored.validity_day_of_week;
    row.validitygroup = stored.validity_group;
    row.gaindb = stored.gain_db;
    row.agc = stored.agc;
    row.mode = schedule::composition_mode_code(stored.mode);
    if (stored.element) row.row = std::move(stored.element->row);
    row.chain = stored.chain ? 1 : 0;
    return row;
}

// The values of a column of the channel's compositions, with the composition's own value
// at the end when the list lacks it; a failure offers none but that.
std::vector<std::string> offered_values(Engine& engine, const SessionContext& context, std::string_view column,
                                        const std::string& own) {
    const std::string table = "compositions";
    auto read = filters(engine).distinct_values(context.channel, std::span(&table, 1), column, "", kValueListLimit);
    std::vector<std::string> values = read ? std::move(*read) : std::vector<std::string>();
    if (!own.empty() && std::find(values.begin(), values.end(), own) == values.end()) values.push_back(own);
    return values;
}

protocol::OptionItem text_option(std::string_view code, std::string text) {
    return {domain::JsonValue::string(std::string(code)), std::move(text), std::nullopt};
}

}  // namespace

EngineResult<OpenComposition*> owned_composition(Engine& engine, const SessionContext& context, std::uint64_t tab) {
    return find_owned_tab<OpenComposition>(engine, context, tab);
}

protocol::CompositionState composition_state(const OpenComposition& tab, std::vector<std::int64_t> keys,
                                             std::vector<std::string> notes) {
    protocol::CompositionState state;
    state.id = tab.id;
    state.count = tab.model.rows.size();
    state.duration = composition::total_length(tab.model);
    state.modified = tab.model.modified;
    state.keys = std::move(keys);
    state.notes = std::move(notes);
    return state;
}

void OpenComposition::release_lock(Engine& engine) {
    if (id && locked) give_back_record_lock(engine, "compositions", *id);
}

EngineResult<protocol::CompositionOut> open_composition(Engine& engine, const SessionContext& context,
                                                        std::optional<std::int64_t> id) {
    const Access access = has_right(engine, context, catalog::TableRef("compositions"));
    if (access == Access::None) return fail(CommandError::invalid("composizioni non permesse"));
    if (!id && access == Access::ReadOnly) return fail(CommandError::invalid("composizioni: sola lettura"));
    const std::optional<std::string> channel = tables(engine).ref_channel(context.channel, "compositions");
    if (!channel) return fail(CommandError::invalid("scegli un canale: le composizioni sono di un canale"));

    auto tab = std::make_unique<OpenComposition>();
    tab->session = context.session;
    tab->channel = *channel;
    tab->read_only = access == Access::ReadOnly;
    protocol::CompositionOut out;
    if (id) {
        std::optional<catalog::CompositionRecord> read = NUV_TRY(compositions_and_playlists(engine).read_composition(*id));
        if (!read) return fail(element_maybe_deleted_error());
        if (!read->channel.empty() && !domain::equals_ascii_ci(read->channel, *channel))
            return fail(CommandError::invalid("la composizione è di un altro canale"));
        std::vector<schedule::CompositionRow> rows;
        rows.reserve(read->rows.size());
        for (catalog::CompositionDetailRecord& stored : read->rows) rows.push_back(model_row(std::move(stored)));
        composition::load_rows(tab->model, std::move(rows));
        // A stored composition keeps its own channel when saved: one of the common channel,
        // opened from any channel, stays common (and its file under Data/Compositions)
        // instead of moving to the session's channel, where the other channels lose it.
        tab->channel = read->channel;
        tab->id = read->id;
        tab->description = read->description;
        out.description = std::move(read->description);
        out.groupname = std::move(read->groupname);
        out.category = std::move(read->category);
        if (!tab->read_only) {
            const catalog::LockOutcome lock = NUV_TRY(take_record_lock(engine, context.session, "compositions", *id));
            if (const auto* held = std::get_if<catalog::LockHeldBy>(&lock)) {
                tab->read_only = true;
                out.locked_by = held->lock_name;
            } else {
                tab->locked = true;
            }
        }
    }
    if (auto resolved = resolve_channel(engine, context.channel)) tab->length_format = resolved->length_format;

    const catalog::TablesAndChannels& texts = tables(engine);
    out.id = tab->id;
    out.groups = offered_values(engine, context, "groupname", out.groupname);
    out.categories = offered_values(engine, context, "category", out.category);
    out.read_only = tab->read_only;
    out.libraries = pick_tables(engine, context, kCompositionSources);
    for (const auto& [code, caption] : kCommandChoices) out.commands.push_back(text_option(code, texts.translate(caption)));
    for (const auto& [code, caption] : kModeChoices) out.modes.push_back(text_option(code, texts.translate(caption)));

    const OpenComposition& kept = *tab;
    out.sheet = open_tab(engine, context, std::move(tab));
    out.state = composition_state(kept, {}, {});
    return out;
}

}  // namespace nuv::engine
