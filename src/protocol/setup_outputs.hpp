#pragma once
// The input fields of a setup sheet. What the texts mean ("kind", "required", "page", the
// conditions) is the setup sheet builder's; here only their form on the wire.

#include "protocol/json_value.hpp"
#include "protocol/record_descriptor.hpp"
#include "protocol/shared_outputs.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::protocol {

// A field shown or enabled only while another field holds one of the texts.
using FieldCondition = std::pair<std::string, std::vector<std::string>>;

struct SetupField {
    std::string name;
    std::string caption;
    std::string kind;
    std::optional<std::int64_t> max;
    std::optional<std::int64_t> min;
    std::optional<std::string> required;
    bool files_only = false;
    std::vector<OptionItem> options;
    std::optional<std::string> hidden_by;
    std::optional<FieldCondition> shown_when;
    std::optional<std::string> by;
    std::map<std::string, std::vector<std::string>> suggest;
    std::optional<FieldCondition> enabled_when;
    std::optional<std::string> page;
    bool read_only = false;
    std::optional<std::string> options_by;
    std::map<std::string, std::vector<JsonValue>> options_of;
};

// "max" comes before "min" here, unlike the bounds of an element sheet's integer field.
template <>
struct RecordInfo<SetupField> {
    static constexpr auto descriptor = describe_record("SetupField",
        member("name", &SetupField::name),
        member("caption", &SetupField::caption),
        member("kind", &SetupField::kind),
        omitted_when_absent("max", &SetupField::max),
        omitted_when_absent("min", &SetupField::min),
        omitted_when_absent("required", &SetupField::required),
        only_when_true("files_only", &SetupField::files_only),
        omitted_when_empty("options", &SetupField::options),
        omitted_when_absent("hidden_by", &SetupField::hidden_by),
        omitted_when_absent("shown_when", &SetupField::shown_when),
        omitted_when_absent("by", &SetupField::by),
        omitted_when_empty("suggest", &SetupField::suggest),
        omitted_when_absent("enabled_when", &SetupField::enabled_when),
        omitted_when_absent("page", &SetupField::page),
        only_when_true("read_only", &SetupField::read_only),
        omitted_when_absent("options_by", &SetupField::options_by),
        omitted_when_empty("options_of", &SetupField::options_of));
};

}  // namespace nuv::protocol
