// The calendar-event form of an element sheet: "event_sources" (the form's choice lists),
// "event_build" (a filled form turned into the item and parameter texts the events table
// stores) and "event_parse" (stored texts turned back into a form). The parameter text
// itself is the catalog's (event_params); here it is decided which form field travels in
// the item and which in the parameters: a banner event carries its banner type at the head
// of the item, a looped file or playlist and a custom command carry the item in their
// parameters and store the command's name as the item. The commands change nothing; each
// answers only for a sheet the caller has open.

#include "catalog/elements_and_sheets.hpp"
#include "catalog/event_params/event_params.hpp"
#include "config/devmgr_lists.hpp"
#include "config/files.hpp"
#include "config/graphics_files.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/sheets/commands.hpp"
#include "engine/sheets/open_sheets.hpp"
#include "engine/sheets/state.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace nuv::engine {

namespace event_texts {
namespace {

namespace fs = std::filesystem;
namespace event_params = catalog::event_params;
using protocol::OptionItem;

using TagIds = std::vector<std::pair<std::string, std::string>>;  // (id, description)

// The commands whose item travels in the parameters, and the field that holds it there.
constexpr std::string_view kLoopFile = "CL_LOOP FILE";
constexpr std::string_view kLoopPlaylist = "CL_LOOP MANUAL PLAYLIST";
constexpr std::string_view kCustomCommand = "CL_CUSTOM COMMAND";
constexpr std::string_view kDeviceItem = "CL_DEVMGRITEM";
constexpr std::string_view kCommandPrefix = "CL_";

// The banner types of a banner event ("4"), whose code heads its item.
constexpr std::string_view kBannerEvent = "4";
constexpr std::string_view kHourBanner = "bh";
constexpr std::string_view kLabelBanner = "bl";
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kBannerTypes = {{
    {"", "File"}, {kHourBanner, "Ora"}, {kLabelBanner, "Etichetta"}}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kScales = {{
    {"NONE", "Nessuna"}, {"EXACTFIT", "Adatta"}, {"FITAR", "Adatta mantenendo le proporzioni"}}};

// The graphics event types that choose an element of their composition.
constexpr std::array<std::string_view, 2> kElementEventTypes = {"1", "2"};

// The streams a gain may apply to: the output, the main stream, then streams 3 to 8.
constexpr std::int64_t kLastGainStream = 8;

OptionItem text_option(std::string_view code, std::string_view text) {
    return {domain::JsonValue::string(std::string(code)), std::string(text), std::nullopt};
}

OptionItem number_option(std::int64_t code, std::string text) {
    return {domain::JsonValue::integer(code), std::move(text), std::nullopt};
}

bool is_command(std::string_view event_type) {
    return event_type.size() >= kCommandPrefix.size() && event_type.starts_with(kCommandPrefix);
}

std::string_view command_name(std::string_view event_type) { return event_type.substr(kCommandPrefix.size()); }

// Whether the command keeps its item in params.file.
bool loops_a_file(std::string_view event_type) { return event_type == kLoopFile || event_type == kLoopPlaylist; }

const fs::path* shared_folder(const Engine& engine) {
    if (!engine.start.site || engine.start.site->shared_folder.empty()) return nullptr;
    return &engine.start.site->shared_folder;
}

// The text the parameters write for a device-manager tag: the first tag whose id or
// description is the text, as its description on a channel whose playout names tags by
// description, as its id elsewhere; a text no tag matches is written as it is.
std::string translate_tag(const TagIds& tags, bool by_description, std::string_view text) {
    for (const auto& [id, description] : tags)
        if (id == text || description == text) return by_description ? description : id;
    return std::string(text);
}

// The banner type heading a banner event's item: a type other than these two counts as none.
std::string_view banner_prefix(std::string_view event_type, std::string_view banner_type) {
    if (event_type != kBannerEvent) return {};
    if (banner_type == kHourBanner || banner_type == kLabelBanner) return banner_type;
    return {};
}

// The automation the sheet is itself, when it is one automation's sheet: its id, negative
// for a common automation as the channel's automation list numbers those.
std::optional<std::int64_t> own_automation(const OpenSheet& sheet) {
    if (!sheet.ids.empty() || !sheet.element || sheet.table != "automation")
        return std::nullopt;
    const auto channel = sheet.record.values.find("channel");
    const bool of_a_channel = channel != sheet.record.values.end() && !channel->second.to_text().empty();
    return of_a_channel ? *sheet.element : -*sheet.element;
}

std::vector<OptionItem> tag_options(const TagIds& tags) {
    std::vector<OptionItem> options;
    options.reserve(tags.size());
    for (const auto& [id, description] : tags) options.push_back(text_option(id, description));
    return options;
}

std::vector<OptionItem> named_options(std::span<const event_params::NamedCaption> names) {
    std::vector<OptionItem> options;
    options.reserve(names.size());
    for (const event_params::NamedCaption& name : names) options.push_back(text_option(name.name, name.caption));
    return options;
}

// The elements an event of the type may choose, after the choice of none.
std::vector<OptionItem> element_options(std::string_view event_type) {
    std::vector<OptionItem> options{text_option("", "")};
    for (OptionItem& option : named_options(event_params::event_type_names(event_type)))
        options.push_back(std::move(option));
    return options;
}

// What the form offers that does not depend on the channel.
void fixed_choices(protocol::EventSourcesOut& out) {
    for (std::string_view type : kElementEventTypes)
        out.elements.emplace_back(std::string(type), element_options(type));
    for (const auto& [code, caption] : kScales) out.scales.push_back(text_option(code, caption));
    out.gain_streams.push_back(number_option(1, "Uscita"));
    out.gain_streams.push_back(number_option(2, "Principale"));
    for (std::int64_t stream = 3; stream <= kLastGainStream; ++stream)
        out.gain_streams.push_back(number_option(stream, std::to_string(stream)));
    for (const auto& [code, caption] : kBannerTypes) out.banner_types.push_back(text_option(code, caption));
    out.var_values = named_options(event_params::string_params());
}

// The channel's graphics, the device manager's tags and the folders the file chooser starts
// in. A channel that cannot name a folder has no graphics folder: nothing of it is offered.
void shared_folder_choices(const fs::path& shared, std::string_view channel, protocol::EventSourcesOut& out) {
    config::graphics::SceneItems items = config::graphics::read_scene_items(shared, channel);
    out.compositions = std::move(items.compositions);
    out.items = std::move(items.items);
    for (config::graphics::SceneEntry& scene : config::graphics::list_scenes(shared, channel))
        out.scenes.push_back(number_option(scene.number, std::move(scene.name)));
    out.tags = tag_options(config::devmgr::read_tag_ids(shared));
    if (const std::optional<fs::path> graphics = config::join_under(shared, {"Graphics", channel})) {
        out.folders.graphics = graphics->string();
        out.folders.playlist = (*graphics / "Playlist").string();
    }
    out.folders.media = (shared / "Media").string();
}

EngineResult<protocol::EventSourcesOut> sources(Engine& engine, const SessionContext& context,
                                                const protocol::command::EventSources& command) {
    const OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, command.sheet));
    protocol::EventSourcesOut out;
    out.own_automation = own_automation(*sheet);
    const auto resolved = resolve_channel(engine, context.channel);
    const std::string channel = resolved ? resolved->code : context.channel;
    out.scenes.push_back(number_option(0, "<Predefinita>"));
    if (const fs::path* shared = shared_folder(engine)) shared_folder_choices(*shared, channel, out);
    const catalog::ChannelAutomations automations = NUV_TRY(elements(engine).channel_automations(context.channel));
    for (const catalog::AutomationName& automation : automations.automations)
        out.automations.push_back(number_option(automation.id, automation.name));
    fixed_choices(out);
    return out;
}

EngineResult<protocol::outcome::EventBuilt> build(Engine& engine, const SessionContext& context,
                                                  const protocol::command::EventBuild& command) {
    NUV_TRY(get_open_sheet(engine, context, command.sheet));
    const std::string_view type = command.event_type;
    event_params::EventParams params = command.form.params;
    // White space the user left after the item is no part of it; before it, it is.
    const std::string_view item = domain::trim_white_space_end(command.form.item);
    const std::string_view prefix = banner_prefix(type, command.form.banner_type);
    if (auto missing = event_params::required_field_message(type, prefix, item.empty(), params))
        return fail(CommandError::invalid(std::move(*missing)));

    std::string item_text;
    if (loops_a_file(type)) {
        params.file = std::string(item);
        item_text = command_name(type);
    } else if (type == kCustomCommand) {
        params.cmd = std::string(item);
        item_text = command_name(type);
    } else if (is_command(type)) {
        item_text = command_name(type);
    } else {
        item_text = std::string(prefix) + std::string(item);
    }

    // Only a device-manager command writes tags; its playout names them by description on a
    // channel of the kind that asks for it. A failed read of that kind writes ids.
    TagIds tags;
    bool by_description = false;
    if (type == kDeviceItem) {
        if (const fs::path* shared = shared_folder(engine)) {
            tags = config::devmgr::read_tag_ids(*shared);
            const auto automations = elements(engine).channel_automations(context.channel);
            by_description = automations && automations->type_3_channel;
        }
    }
    const auto device_item = [&](std::string_view tag) { return translate_tag(tags, by_description, tag); };
    std::string param = event_params::build_params(type, params, command.form.free, device_item);
    return protocol::outcome::EventBuilt{std::move(item_text), std::move(param)};
}

EngineResult<protocol::EventForm> parse(Engine& engine, const SessionContext& context,
                                        const protocol::command::EventParse& command) {
    NUV_TRY(get_open_sheet(engine, context, command.sheet));
    const std::string_view type = command.event_type;
    event_params::ParsedParams parsed = event_params::parse_params(type, command.param);
    protocol::EventForm form;
    if (type == kBannerEvent) {
        const std::string_view item = command.item;
        const std::string_view head = item.substr(0, 2);
        const bool banner = item.size() >= 2 && (head == kHourBanner || head == kLabelBanner);
        form.banner_type = banner ? std::string(head) : std::string();
        form.item = banner ? std::string(item.substr(2)) : std::string(item);
    } else if (loops_a_file(type)) {
        form.item = parsed.params.file;
    } else if (type == kCustomCommand) {
        form.item = parsed.params.cmd;
    } else if (!is_command(type)) {
        form.item = command.item;
    }
    form.params = std::move(parsed.params);
    form.free = std::move(parsed.free);
    return form;
}

}  // namespace

}  // namespace event_texts

EngineResult<protocol::EventSourcesOut> handle(Engine& engine, const SessionContext& context,
                                               const protocol::command::EventSources& command) {
    return event_texts::sources(engine, context, command);
}

EngineResult<protocol::outcome::EventBuilt> handle(Engine& engine, const SessionContext& context,
                                                   const protocol::command::EventBuild& command) {
    return event_texts::build(engine, context, command);
}

EngineResult<protocol::EventForm> handle(Engine& engine, const SessionContext& context,
                                         const protocol::command::EventParse& command) {
    return event_texts::parse(engine, context, command);
}

}  // namespace nuv::engine
