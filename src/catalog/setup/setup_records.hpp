#pragma once
// One record of a setup table (a user, a channel, a source, a colour rule, a default
// graphic or mix, a property, a user right...) as the setup sheet saves it.

#include "domain/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::catalog {

struct SetupRecord {
    std::optional<std::int64_t> id;     // none for a new row
    std::optional<std::int64_t> group;  // a new property's GroupType, a new setting's Type
    std::vector<std::pair<std::string, domain::Value>> fields;  // the form's values, in form order
    std::string table;    // a setup table's name, or another table of the catalog
    std::string channel;  // the session's channel acronym; empty for the common and for all channels
    std::string updater;  // the computer's name, for the change stamps
};

}  // namespace nuv::catalog
