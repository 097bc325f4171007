#pragma once
// A setup form (a record of a setup table, or the general settings) with its input fields.
// What the fields' texts mean ("kind", "required", "page", the conditions) is the setup
// sheet builder's; here only their form on the wire.

#include "protocol/json/described_value.hpp"
#include "protocol/replies/shared_outputs.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/wire/wire_types.hpp"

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
NUV_DESCRIBE_RECORD(SetupField,
    member("name", &Record::name),
    member("caption", &Record::caption),
    member("kind", &Record::kind),
    omitted_when_absent("max", &Record::max),
    omitted_when_absent("min", &Record::min),
    omitted_when_absent("required", &Record::required),
    only_when_true("files_only", &Record::files_only),
    omitted_when_empty("options", &Record::options),
    omitted_when_absent("hidden_by", &Record::hidden_by),
    omitted_when_absent("shown_when", &Record::shown_when),
    omitted_when_absent("by", &Record::by),
    omitted_when_empty("suggest", &Record::suggest),
    omitted_when_absent("enabled_when", &Record::enabled_when),
    omitted_when_absent("page", &Record::page),
    only_when_true("read_only", &Record::read_only),
    omitted_when_absent("options_by", &Record::options_by),
    omitted_when_empty("options_of", &Record::options_of))

struct SetupSheet {
    std::uint64_t sheet = 0;  // named by save_setup and close_element
    std::optional<std::int64_t> id;  // none for a new record and for the general settings
    std::string table;  // "general_settings" for the general settings
    std::string title;
    std::vector<SetupField> fields;  // in the order shown
    FieldValueMap values;  // by field name
    std::string length_example;  // the hint of "length" fields; empty for the general settings
    bool read_only = false;
    std::optional<std::string> locked_by;
};

NUV_DESCRIBE_RECORD(SetupSheet,
    member("sheet", &Record::sheet),
    member("id", &Record::id),
    member("table", &Record::table),
    member("title", &Record::title),
    member("fields", &Record::fields),
    member("values", &Record::values),
    omitted_when_empty("length_example", &Record::length_example),
    member("read_only", &Record::read_only),
    omitted_when_absent("locked_by", &Record::locked_by))

}  // namespace nuv::protocol
