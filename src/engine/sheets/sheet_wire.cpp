/*
 * Translates the catalog's description of a sheet into the protocol's types: fields, tabs, option
 * lists and properties. Enumerations cross by their number, which holds only while both sides list
 * their items in the same order. Captions, groups and option texts are translated on the way,
 * whereas property texts pass as they are. Besides filling the lists for the browser, the
 * conversion of options hands back the type of each source, which the server side needs to tell
 * live sources from files.
 */
#include "engine/sheets/sheet_wire.hpp"

#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace nuv::engine {

namespace {

namespace sheet = catalog::sheet;
using domain::JsonValue;
using domain::Value;
using Tag = sheet::FieldKind::Tag;

// The catalog's enumerations and the wire's list the same items in the same order.
static_assert(static_cast<int>(sheet::OptionSource::Archive) == static_cast<int>(protocol::OptionSource::Archive));
// An item inserted before the compared one in just one of the two enumerations stops the build
// here. The order of the items ahead of it is not compared, so it must be kept equal by hand.
static_assert(static_cast<int>(sheet::SheetTabId::Packets) == static_cast<int>(protocol::SheetTabKind::Packets));
static_assert(static_cast<int>(sheet::FieldShow::Live) == static_cast<int>(protocol::FieldShow::Live));

// The tabs in their order, each with its caption; the segments tab shares the mark tab's.
constexpr std::pair<sheet::SheetTabId, std::string_view> kTabCaptions[] = {
    {sheet::SheetTabId::Data, "Main"},
    {sheet::SheetTabId::Mark, "Mark"},
    {sheet::SheetTabId::Segments, "Mark"},
    {sheet::SheetTabId::LogRegister, "Log Register"},
    {sheet::SheetTabId::Scheduling, "Scheduling"},
    {sheet::SheetTabId::AdditionalInfo, "Additional Info"},
    {sheet::SheetTabId::Properties, "Properties"},
    {sheet::SheetTabId::Events, "Events"},
    {sheet::SheetTabId::CommercialScheduling, "Commercial Scheduling"},
    {sheet::SheetTabId::Packets, "Packets"},
};

protocol::FieldKind wire_kind(const sheet::FieldKind& kind) {
    protocol::FieldKind wire;
    using K = protocol::FieldKind;
    // There is no default case, so a compiler that checks enumerations in a switch can point out a
    // new tag. A tag without a case would leave the form as a fresh FieldKind has it.
    switch (kind.tag) {
    case Tag::Text: wire.form = K::Text{}; break;
    case Tag::Note: wire.form = K::Note{}; break;
    case Tag::Combo: wire.form = K::Combo{}; break;
    // Select, Int and Volume are the kinds that carry details over: the option list to use, the
    // bounds, and whether the volume is stereo.
    case Tag::Select: wire.form = K::Select{static_cast<protocol::OptionSource>(kind.options)}; break;
    case Tag::Int: wire.form = K::Int{kind.min, kind.max}; break;
    case Tag::Length: wire.form = K::Length{}; break;
    case Tag::Bool: wire.form = K::Bool{}; break;
    case Tag::Date: wire.form = K::Date{}; break;
    case Tag::Stamp: wire.form = K::Stamp{}; break;
    case Tag::Info: wire.form = K::Info{}; break;
    case Tag::Months: wire.form = K::Months{}; break;
    case Tag::Hours: wire.form = K::Hours{}; break;
    case Tag::Volume: wire.form = K::Volume{kind.stereo}; break;
    case Tag::IgnoreMark: wire.form = K::IgnoreMark{}; break;
    case Tag::Props: wire.form = K::Props{}; break;
    }
    return wire;
}

}  // namespace

// Each dereference is sound because the kind was tested just before. Dates travel as text, since
// JSON has no type for them.
JsonValue json_of(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::Null: return JsonValue::null();
    case Value::Kind::Bool: return JsonValue::boolean(*value.if_bool());
    case Value::Kind::Int: return JsonValue::integer(*value.if_int());
    case Value::Kind::Float: return JsonValue::real(*value.if_float());
    case Value::Kind::DateTime: return JsonValue::string(value.to_text());
    case Value::Kind::Text: return JsonValue::string(*value.if_text());
    }
    // Reached only by a kind outside the enumeration; without it the function could end with no
    // return value.
    return JsonValue::null();
}

protocol::Field wire_field(const sheet::Field& field, const catalog::TablesAndChannels& catalog) {
    protocol::Field wire;
    wire.name = field.name;
    wire.caption = catalog.translate(field.caption);
    wire.kind = wire_kind(field.kind);
    wire.tab = static_cast<protocol::SheetTabKind>(field.tab);
    wire.read_only = field.read_only;
    wire.required = field.required;
    wire.show = static_cast<protocol::FieldShow>(field.show);
    // A field without a group leaves the wire's group unset, so no empty heading is sent.
    if (field.group) wire.group = catalog.translate(*field.group);
    return wire;
}

std::vector<protocol::SheetTab> sheet_tabs(std::span<const sheet::Field> fields, std::span<const sheet::SheetTabId> parts,
                                           const catalog::TablesAndChannels& catalog) {
    std::vector<protocol::SheetTab> tabs;
    // Walking the caption table fixes the order and prevents repeats, whatever the order of fields
    // and parts. With one field on Data and the parts Packets and Data, the result is Main, then
    // Packets. A tab missing from the table would never be shown.
    for (const auto& [tab, caption] : kTabCaptions) {
        // The capture makes a copy under the same name because older compilers refuse to capture a
        // structured binding directly.
        const auto named = [tab = tab](const sheet::Field& field) { return field.tab == tab; };
        if (std::any_of(fields.begin(), fields.end(), named) || std::find(parts.begin(), parts.end(), tab) != parts.end())
            tabs.push_back({static_cast<protocol::SheetTabKind>(tab), catalog.translate(caption)});
    }
    return tabs;
}

SourceTypes wire_options(const std::map<sheet::OptionSource, std::vector<catalog::OptionItem>>& options,
                         const catalog::TablesAndChannels& catalog,
                         std::map<protocol::OptionSource, std::vector<protocol::OptionItem>>& wire) {
    SourceTypes sources;
    for (const auto& [source, items] : options) {
        // The list is created even when there are no items, so an empty choice is still sent.
        // Items are appended, so `wire` should come in without lists of its own.
        std::vector<protocol::OptionItem>& list = wire[static_cast<protocol::OptionSource>(source)];
        for (const catalog::OptionItem& item : items) {
            if (source == sheet::OptionSource::Source && item.source_type) {
                // Codes are trimmed for use as keys, while the browser receives the code
                // untrimmed. A lookup by a code it sends back must therefore trim first: "X " is
                // found under "X".
                const std::string code = item.code.if_text() ? std::string(domain::trim_white_space(*item.code.if_text()))
                                                             : item.code.to_text();
                sources.emplace(code, *item.source_type);
            }
            list.push_back({json_of(item.code), catalog.translate(item.text), item.source_type});
        }
    }
    return sources;
}

std::vector<protocol::SheetProperty> offered_properties(std::vector<catalog::SheetProperty> properties,
                                                        std::string_view session_channel,
                                                        std::span<const std::string> element_channels) {
    // Properties are narrowed only in a session on ALL that has element channels to compare with;
    // otherwise the whole list passes.
    const bool by_elements = domain::equals_ascii_ci(domain::trim_white_space(session_channel), "ALL") &&
                             !element_channels.empty();
    const auto offered = [&](const catalog::SheetProperty& property) {
        const std::string_view channel = domain::trim_white_space(property.channel);
        // With elements on A and B, a property of "a " is kept, one of C is dropped, and one
        // without a channel is kept for everybody. One matching element is enough.
        return !by_elements || channel.empty() ||
               std::any_of(element_channels.begin(), element_channels.end(), [channel](const std::string& mine) {
                   return domain::equals_ascii_ci(domain::trim_white_space(mine), channel);
               });
    };
    std::vector<protocol::SheetProperty> wire;
    // The list was taken by value, so each text can be moved out; the test comes first and reads
    // the property while it is still whole.
    for (catalog::SheetProperty& property : properties)
        if (offered(property)) wire.push_back({property.id, std::move(property.text)});
    return wire;
}

}  // namespace nuv::engine
