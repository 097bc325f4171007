#pragma once
// The template file that the playout system reads ({shared}/Data[/{channel}]/Template/{name}.xml):
// a "Header" section with the template's id and name and one "row{n}" section per week row in
// day and begin-hour order; the list of the clocks it uses, each once, so that the engine can
// export them beside it; and the reader of a begin hour as the user types it. Nothing here fails.

#include "catalog/clocks/template_records.hpp"
#include "config/settings_doc.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule {

namespace exports {

// The document of the template's rows, ordered by day then begin hour (equal rows keep their order).
config::SettingsDoc template_xml(std::int64_t id, std::string_view name, std::span<const catalog::TemplateRow> rows);

// A clock the template uses, with the name of its first row.
struct TemplateClock {
    std::int64_t id = 0;
    std::string name;

    friend bool operator==(const TemplateClock&, const TemplateClock&) = default;
};

// Each clock of the rows once, at its first appearance in day and begin-hour order.
std::vector<TemplateClock> template_clocks(std::span<const catalog::TemplateRow> rows);

}  // namespace exports

namespace templates {

// A begin hour typed by the user, in milliseconds: only its digits count, read as HHMMSS from
// the right (930 is 00:09:30); none without digits, with more than six, with minutes or
// seconds above 59 or beyond 48:00:00.
std::optional<std::int64_t> parse_begin_digits(std::string_view text);

}  // namespace templates

}  // namespace nuv::schedule
