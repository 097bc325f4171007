/*
 * Tables drive the translation between settings documents and records: each entry ties a key to a
 * member, and for steps also to a device kind and a condition, so the same entries serve reading
 * and writing. Reading commands takes two passes over the document, first indexing the commands by
 * section name and then handing each step section to its owners. Writers load the existing
 * document, remove the sections they replace, add new ones and save at the end, so a failed load
 * returns before anything is changed.
 */
#include "config/devmgr_lists.hpp"

#include "config/configuration.hpp"
#include "config/files.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <variant>

namespace nuv::config::devmgr {

namespace {

// One key of a list file and the member it holds. Texts are stored as they are, numbers
// in decimal, flags as "1" or "0" (read as set only for exactly "1"); an absent key reads
// as `fallback` would.
template <class Record>
struct Field {
    std::string_view key;
    std::variant<std::string Record::*, std::int64_t Record::*, bool Record::*> member;
    // Goes through the same conversion as stored text, so it decides what an absent key means even
    // where the member's own initializer differs: VideoRouter_Input reads as 1, though vr_input
    // starts at 0. Writing ignores it.
    std::string_view fallback;
};

template <class Record>
void read_field(const SettingsSection& section, const Field<Record>& field, Record& record) {
    const std::string_view text = section.get(field.key, field.fallback);
    std::visit(
        [&](auto member) {
            auto& value = record.*member;
            using Value = std::remove_cvref_t<decltype(value)>;
            // The branches must be `if constexpr`: the visitor is instantiated for all three
            // member types, and a comparison result, for one, cannot be assigned to a string.
            if constexpr (std::is_same_v<Value, std::string>)
                value = std::string(text);
            else if constexpr (std::is_same_v<Value, std::int64_t>)
                value = leading_number(text);
            else
                value = text == "1";
        },
        field.member);
}

template <class Record>
void write_field(SettingsSection& section, const Field<Record>& field, const Record& record) {
    // Empty texts, zeros and cleared flags are passed on like other values; leaving a key out is
    // up to the caller, as write_commands does with the conditions of the step keys.
    section.set(field.key, std::visit(
                               [&](auto member) -> std::string {
                                   const auto& value = record.*member;
                                   using Value = std::remove_cvref_t<decltype(value)>;
                                   if constexpr (std::is_same_v<Value, std::string>)
                                       return value;
                                   else if constexpr (std::is_same_v<Value, std::int64_t>)
                                       return std::to_string(value);
                                   else
                                       return value ? "1" : "0";
                               },
                               field.member));
}

using TagField = Field<Tag>;
// ExecuteTag is handled in both directions for every command, because nothing here tells a
// commands file from a routing file.
const TagField kTagFields[] = {
    {"Id", &Tag::id, ""},
    {"Description", &Tag::description, ""},
    {"Enabled", &Tag::enabled, ""},
    {"ExecuteTag", &Tag::execute_tag, ""},
};

bool has_source_machine(const TagDetail& d) { return d.source_mode == "EDIT" || d.source_mode == "PLAYOUT"; }
bool has_source_channel(const TagDetail& d) { return d.source_mode == "PLAYOUT"; }
// Every mode except "P" writes the output, the empty mode included.
bool has_router_output(const TagDetail& d) { return d.vr_mode != "P"; }
// Guards the flag's own key as well as the machine and channel. A cleared flag therefore leaves no
// key at all, which reads back as false because the fallback "" is not "1".
bool has_playout_assignment(const TagDetail& d) { return d.vr_playout_assignment; }
// A hold of zero or less is expressed by leaving Gpi_HoldFor out.
bool has_hold(const TagDetail& d) { return d.gpi_hold_for > 0; }

// The keys of a step in the order they are written. A key is written for the device
// kinds it belongs to (none: every kind) and when its condition, if any, holds; the
// reader reads every key whatever the kind.
struct StepKey {
    Field<TagDetail> field;
    std::optional<DeviceKind> kind;
    // Entries that omit it keep nullptr, meaning the key depends on the device kind alone.
    bool (*written)(const TagDetail&) = nullptr;
};
using K = DeviceKind;
// For example, a router step with an empty source mode, router mode "P" and no playout assignment
// writes just Enabled, Key, Source_Mode, VideoRouter_Mode and VideoRouter_Input.
const StepKey kStepKeys[] = {
    {{"Enabled", &TagDetail::enabled, ""}, std::nullopt},
    {{"Key", &TagDetail::key, ""}, std::nullopt},
    {{"Source_Mode", &TagDetail::source_mode, ""}, std::nullopt},
    {{"Source_Machine", &TagDetail::source_machine, ""}, std::nullopt, has_source_machine},
    {{"Source_Channel", &TagDetail::source_channel, ""}, std::nullopt, has_source_channel},
    {{"VideoRouter_Mode", &TagDetail::vr_mode, ""}, K::VideoRouter},
    {{"VideoRouter_Input", &TagDetail::vr_input, "1"}, K::VideoRouter},
    {{"VideoRouter_Output", &TagDetail::vr_output, "1"}, K::VideoRouter, has_router_output},
    {{"VideoRouter_PlayoutAssignment", &TagDetail::vr_playout_assignment, ""}, K::VideoRouter, has_playout_assignment},
    {{"VideoRouter_PlayoutAssignment_Machine", &TagDetail::vr_playout_machine, ""}, K::VideoRouter,
     has_playout_assignment},
    {{"VideoRouter_PlayoutAssignment_Channel", &TagDetail::vr_playout_channel, "1"}, K::VideoRouter,
     has_playout_assignment},
    {{"Gpi_Mode", &TagDetail::gpi_mode, ""}, K::Gpi},
    {{"Gpi_Port", &TagDetail::gpi_port, ""}, K::Gpi},
    {{"Gpi_Value", &TagDetail::gpi_value, ""}, K::Gpi},
    {{"Gpi_HoldFor", &TagDetail::gpi_hold_for, ""}, K::Gpi, has_hold},
    {{"Serial_Mode", &TagDetail::serial_mode, "BYTE"}, K::Serial},
    {{"Serial_Command", &TagDetail::serial_command, ""}, K::Serial},
    {{"TcpIp_Command", &TagDetail::tcpip_command, ""}, K::TcpIp},
    {{"Udp_Command", &TagDetail::udp_command, ""}, K::Udp},
    {{"Application_Arguments", &TagDetail::application_arguments, ""}, K::Application},
    {{"AudioProcessor_Param", &TagDetail::processor_param, ""}, K::AudioProcessor},
    {{"AudioProcessor_Value", &TagDetail::processor_value, ""}, K::AudioProcessor},
    {{"Projector_Param", &TagDetail::projector_param, ""}, K::Projector},
    {{"Projector_Value", &TagDetail::projector_value, ""}, K::Projector},
};

using RowField = Field<ScheduleRow>;
// Hour passes through a number, so leading zeros are not kept: five past eight, 080500, is written
// as "80500".
const RowField kRowFields[] = {
    {"Id", &ScheduleRow::id, ""},
    {"Description", &ScheduleRow::description, ""},
    {"Enabled", &ScheduleRow::enabled, ""},
    {"Days", &ScheduleRow::days, ""},
    {"DateStart", &ScheduleRow::date_start, ""},
    {"DateEnd", &ScheduleRow::date_end, ""},
    {"Hour", &ScheduleRow::hour, ""},
    {"Tag", &ScheduleRow::tag, ""},
    {"TagTitle", &ScheduleRow::tag_title, ""},
};

// A name starting with "Details_" cannot also start with "Tag_", so a step such as
// "Details_1_Tag_2" is never taken for a command.
constexpr std::string_view kTagPrefix = "Tag_";
constexpr std::string_view kDetailsPrefix = "Details_";
constexpr std::size_t kWeekDays = 7;

// Characters, not bytes: the values of a loaded document are UTF-8.
std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter such
    // as C3 A9 counts once.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// The commands of a file by their section names, read from the end: a step section
// "Details_..._{name}" belongs to every command whose name ends the step's name after a
// '_'. Walking a step's name backwards through this tree finds all of them in time linear
// in the name, however many commands the file holds.
class CommandsByName {
public:
    // Adding "Tag_1" creates nodes 1 to 5 for '1', '_', 'g', 'a', 'T' and stores the command at
    // node 5. Adding "Tag_11" next reuses node 1 for its last '1' and branches off to node 6 from
    // there.
    void add(std::string_view name, std::size_t command) {
        std::uint32_t node = 0;
        for (auto c = name.rbegin(); c != name.rend(); ++c) {
            // A new node's number is the current size of commands_at_, so the vector must grow by
            // one with each new edge; otherwise numbers would repeat or point past its end.
            const auto [edge, added] = edges_.try_emplace(edge_key(node, *c), static_cast<std::uint32_t>(commands_at_.size()));
            if (added) commands_at_.emplace_back();
            node = edge->second;
        }
        // Commands with the same section name end at the same node, and each of them gets the
        // matching steps.
        commands_at_[node].push_back(command);
    }

    // Calls visit(command) for each owner of the step, in the order the commands were added
    // for each name, shorter names first.
    template <class Visit>
    void for_each_owner(std::string_view step, Visit visit) const {
        std::uint32_t node = 0;
        for (std::size_t i = step.size(); i > 0; --i) {
            const auto edge = edges_.find(edge_key(node, step[i - 1]));
            // No command name continues with this byte, so no longer name can match either.
            if (edge == edges_.end()) return;
            node = edge->second;
            // The '_' must stand just before the matched name, which keeps "Details_1_Tag_11" from
            // being given to "Tag_1". A step "Details_1_Tag_X_Tag_1" matches both "Tag_1" and
            // "Tag_X_Tag_1" if both exist. The test on i comes first because no byte precedes the
            // first one.
            if (i >= 2 && step[i - 2] == '_')
                for (const std::size_t command : commands_at_[node]) visit(command);
        }
    }

private:
    static std::uint64_t edge_key(std::uint32_t node, char c) {
        // The byte fills the low 8 bits below the node number. Without the unsigned cast, a
        // non-ASCII byte in a signed char would be sign-extended over the node's bits.
        return (std::uint64_t{node} << 8) | static_cast<unsigned char>(c);
    }

    std::unordered_map<std::uint64_t, std::uint32_t> edges_;  // (node, byte) to the next node
    // The commands whose whole name leads to each node; node 0 is the empty name.
    std::vector<std::vector<std::size_t>> commands_at_ = std::vector<std::vector<std::size_t>>(1);
};

}  // namespace

// The suffix is not checked here; devmgr_file_path passes the finished name through join_under,
// which refuses separators.
std::string instance_file_name(std::string_view base, std::string_view suffix) {
    return suffix.empty() ? fmt::format("{}.xml", base) : fmt::format("{}-{}.xml", base, suffix);
}

CommandList read_commands(const std::filesystem::path& shared, const std::filesystem::path& path, const NewId& new_id) {
    const auto doc = SettingsDoc::load_beneath(shared, path);
    if (!doc) return {};
    CommandList list;
    CommandsByName commands;
    for (const auto& section : doc->sections()) {
        if (!section.name().starts_with(kTagPrefix)) continue;
        Tag& tag = list.tags.emplace_back();
        for (const auto& field : kTagFields) read_field(section, field, tag);
        // An Id that is present but empty counts as missing too. new_id must hold a callable,
        // since calling an empty std::function throws. The flag is set even if the new id is
        // itself empty.
        if (tag.id.empty()) {
            tag.id = new_id();
            list.ids_generated = true;
        }
        // The index is stored, not the address, because list.tags may move its elements as it
        // grows.
        commands.add(section.name(), list.tags.size() - 1);
    }
    // A second pass is needed because a step section may stand before its command in the document.
    // Each owner gets its own copy of the step.
    for (const auto& step : doc->sections())
        if (step.name().starts_with(kDetailsPrefix))
            commands.for_each_owner(step.name(), [&](std::size_t tag) { list.tags[tag].details.push_back(read_detail(step)); });
    return list;
}

TagDetail read_detail(const SettingsSection& section) {
    TagDetail detail;
    // The section does not say what kind its device is, so the keys of all kinds are read and the
    // choice is left to the writer.
    for (const auto& key : kStepKeys) read_field(section, key.field, detail);
    detail.raw = section.pairs();
    return detail;
}

ConfigResult<void> write_commands(const std::filesystem::path& shared, const std::filesystem::path& path,
                                  const std::vector<Tag>& tags, const DeviceKindOf& kind_of) {
    SettingsDoc doc = NUV_TRY(SettingsDoc::load_beneath(shared, path));
    // The old sections go first, so that section_or_add cannot pick up one with the same number
    // and leave its stale keys in the new one.
    doc.remove_sections_if([](const SettingsSection& section) {
        return section.name().starts_with(kTagPrefix) || section.name().starts_with(kDetailsPrefix);
    });
    for (std::size_t n = 0; n < tags.size(); ++n) {
        const Tag& tag = tags[n];
        const std::string tag_name = fmt::format("{}{}", kTagPrefix, n + 1);
        SettingsSection& tag_section = doc.section_or_add(tag_name);
        for (const auto& field : kTagFields) write_field(tag_section, field, tag);

        // A step that is not written still uses up its number.
        for (std::size_t m = 0; m < tag.details.size(); ++m) {
            const TagDetail& detail = tag.details[m];
            const std::optional<DeviceKind> kind = kind_of(detail.key);
            // If the second of three steps is dropped here, the first command's sections are
            // "Details_1_Tag_1" and "Details_3_Tag_1".
            if (!kind && detail.raw.empty()) continue;
            SettingsSection& step = doc.section_or_add(fmt::format("{}{}_{}", kDetailsPrefix, m + 1, tag_name));
            // Only `raw` is written for such a step, so changes made to its other members do not
            // reach the file.
            if (!kind) {
                // The device is gone from the device file: keep the step exactly as read.
                for (const auto& [key, value] : detail.raw) step.set(key, value);
                continue;
            }
            // For a known device `raw` is not consulted: keys outside the table, or belonging to
            // another kind, disappear from the step.
            for (const auto& key : kStepKeys)
                if ((!key.kind || key.kind == kind) && (key.written == nullptr || key.written(detail)))
                    write_field(step, key.field, detail);
        }
    }
    return doc.save_beneath(shared, path);
}

std::vector<ScheduleRow> read_schedule(const std::filesystem::path& shared, const std::filesystem::path& path) {
    const auto doc = SettingsDoc::load_beneath(shared, path);
    if (!doc) return {};
    std::vector<ScheduleRow> rows;
    rows.reserve(doc->sections().size());
    for (const auto& section : doc->sections()) {
        ScheduleRow& row = rows.emplace_back();
        for (const auto& field : kRowFields) read_field(section, field, row);
        // "111" becomes "1110000"; a longer text is kept whole. Each added '0' is one character,
        // so n needs no recount.
        for (std::size_t n = count_characters(row.days); n < kWeekDays; ++n) row.days += '0';
    }
    return rows;
}

ConfigResult<void> write_schedule(const std::filesystem::path& shared, const std::filesystem::path& path,
                                  const std::vector<ScheduleRow>& rows) {
    SettingsDoc doc = NUV_TRY(SettingsDoc::load_beneath(shared, path));
    doc.remove_sections_if([](const SettingsSection&) { return true; });
    // The names Row1, Row2, ... are all different, so each row gets a section of its own.
    for (std::size_t n = 0; n < rows.size(); ++n) {
        SettingsSection& section = doc.add_section(SettingsSection(fmt::format("Row{}", n + 1)));
        for (const auto& field : kRowFields) write_field(section, field, rows[n]);
    }
    return doc.save_beneath(shared, path);
}

std::vector<std::pair<std::string, std::string>> read_tag_ids(const std::filesystem::path& shared) {
    // The empty reference has no suffix, which selects the default Tag.xml; its empty computer
    // does not matter for the commands list.
    const auto path = devmgr_file_path(shared, DevListKind::Commands, {});
    if (!path) return {};
    const auto doc = SettingsDoc::load_beneath(shared, *path);
    if (!doc) return {};
    std::vector<std::pair<std::string, std::string>> ids;
    // Commands without an id are listed too, with whatever value gives for it, and duplicates are
    // kept.
    for (const auto& section : doc->sections())
        if (section.name().starts_with(kTagPrefix)) ids.emplace_back(section.value("Id"), section.value("Description"));
    return ids;
}

}  // namespace nuv::config::devmgr

namespace nuv::config {

std::optional<std::filesystem::path> devmgr_file_path(const std::filesystem::path& shared, devmgr::DevListKind kind,
                                                      const devmgr::DevManagerRef& manager) {
    const std::filesystem::path folder = shared / "Config" / "DeviceManager";
    switch (kind) {
    // The computer is ignored for commands, while the two lists below need one: an empty computer
    // fails join_under and gives none.
    case devmgr::DevListKind::Commands: return join_under(folder, {devmgr::instance_file_name("Tag", manager.suffix)});
    case devmgr::DevListKind::Routing:
        return join_under(folder, {manager.computer, devmgr::instance_file_name("Routing", manager.suffix)});
    case devmgr::DevListKind::Schedule:
        return join_under(folder, {manager.computer, devmgr::instance_file_name("Schedule", manager.suffix)});
    }
    // Reached only when `kind` holds a value outside the enumerators, as each of them returns
    // above.
    return std::nullopt;
}

}  // namespace nuv::config
