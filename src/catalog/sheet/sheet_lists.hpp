#pragma once
// The lists that fill a sheet's choices: the options of its select fields, the suggestions
// of its combo fields and of its artists, its property check list (sheet_choices); and the
// value lists of the setup sheets (field_values).

#include "catalog/sheet/fields.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog {

// One choice of a select field.
struct OptionItem {
    domain::Value code;  // a number or a text, as the field stores it
    std::string text;
    std::optional<std::int64_t> source_type;  // the media sources' Type

    friend bool operator==(const OptionItem&, const OptionItem&) = default;
};

// One property that the table's elements can carry.
struct SheetProperty {
    std::int64_t id = 0;
    std::string text;
    std::string channel;  // the channel it belongs to; empty for the common channel

    friend bool operator==(const SheetProperty&, const SheetProperty&) = default;
};

struct SheetChoices {
    std::vector<std::string> artists;  // suggestions for the sheet's artists list
    std::vector<SheetProperty> properties;
    std::map<sheet::OptionSource, std::vector<OptionItem>> options;  // one per source a select field uses
    std::map<std::string, std::vector<std::string>> choices;         // by lower-case combo field name
    bool update_playlists_on_media_modified = false;                 // the channel's setting
    // The table's columns as the database names them: the tables of the desktop program's
    // versions differ, and a sheet offers only the fields its table can hold. None when they
    // cannot be read; then every field of the layout is offered.
    std::optional<std::vector<std::string>> columns;

    friend bool operator==(const SheetChoices&, const SheetChoices&) = default;
};

// One row of a lookup table: its id and the text that stands for it.
struct IdText {
    std::int64_t id = 0;
    std::string text;

    friend bool operator==(const IdText&, const IdText&) = default;
};

// The values of a column over a table (or an archive of tables), by the table's name.
struct NamedValues {
    std::string name;
    std::vector<std::string> values;

    friend bool operator==(const NamedValues&, const NamedValues&) = default;
};

// The value lists of the setup sheets; each stays empty unless its setup table fills it.
struct FieldValueLists {
    std::vector<IdText> origins;          // content_type
    std::vector<IdText> nationalities;    // content_type
    std::vector<IdText> program_details;  // content_type
    std::vector<IdText> automations;      // settings
    std::vector<NamedValues> group_names;  // colors, settings
    std::vector<NamedValues> categories;   // colors, settings
    std::vector<IdText> sources;           // channel
    std::vector<std::string> commercial_categories;  // channel

    friend bool operator==(const FieldValueLists&, const FieldValueLists&) = default;
};

}  // namespace nuv::catalog
