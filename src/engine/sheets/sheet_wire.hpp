#pragma once
// The parts of a sheet as the browser draws them, shared by the sheet of one element
// (open_element.cpp) and of many (open_elements.cpp): a field with its kind, caption and
// group translated, the tabs its fields name, and the option lists with the source types
// that a save later asks about.

#include "catalog/sheet/fields.hpp"
#include "catalog/sheet/sheet_lists.hpp"
#include "protocol/replies/sheet_outputs.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {
class TablesAndChannels;
}  // namespace nuv::catalog

namespace nuv::engine {

// The field as the browser draws it, its caption and group translated.
protocol::Field wire_field(const catalog::sheet::Field& field, const catalog::TablesAndChannels& catalog);

// The tabs in their order, each with its translated caption: those that a field names, and
// those of the parts the sheet shows besides its fields (segments, events, ...).
std::vector<protocol::SheetTab> sheet_tabs(std::span<const catalog::sheet::Field> fields,
                                           std::span<const catalog::sheet::SheetTabId> parts,
                                           const catalog::TablesAndChannels& catalog);

// The source type of each entry of the source list that has one, by its code as text
// (trimmed): type 1 is a live mixer input.
using SourceTypes = std::map<std::string, std::int64_t, std::less<>>;

// The sheet's option lists as the browser reads them, their texts translated; gives the
// source types of the list "source".
SourceTypes wire_options(const std::map<catalog::sheet::OptionSource, std::vector<catalog::OptionItem>>& options,
                         const catalog::TablesAndChannels& catalog,
                         std::map<protocol::OptionSource, std::vector<protocol::OptionItem>>& wire);

// The properties a sheet offers, from those the catalog gives for the session's channel. On
// one channel they are that channel's already. A session on every channel is given every
// channel's, where a name such as "Estate" stands once per channel: a sheet then offers those
// of its elements' channels (empty for the common one) and the common ones, so that an element
// of one channel shows each of its channel's properties once (all of them when the elements'
// channels are not known).
std::vector<protocol::SheetProperty> offered_properties(std::vector<catalog::SheetProperty> properties,
                                                        std::string_view session_channel,
                                                        std::span<const std::string> element_channels);

domain::JsonValue json_of(const domain::Value& value);

}  // namespace nuv::engine
