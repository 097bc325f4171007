#pragma once
// The two cells a grid shows for a note row: a label naming the kind (Stop Set, Break,
// Announces...) and a description that spells out its parameters (the stop set's times with
// an arrow between them, the break's time of day, the announcement's step and filters).

#include "domain/date.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::schedule {

// Turns an English display text into the user's language (the catalog's translate).
using Translate = std::function<std::string(std::string_view)>;

struct NoteDescription {
    std::string label;
    std::string description;
};

// The English name of a stop set's correction mode 0-5 (the digit after M); empty for any
// other number.
std::string_view correction_mode_name(std::int64_t mode);

namespace notes {

// The label and description of a note row from its title (the note's text) and its note
// column (which may hold a break's or a space's own time or label). With a base time (0 or
// more) relative times are shown as times of day, as the day's grid does; a break date is
// shown after breaks and spaces. Labels and fixed words pass through `translate`.
NoteDescription describe_note(std::string_view title, std::string_view note, std::int64_t base_time,
                              const std::optional<domain::Date>& break_date, const Translate& translate);

}  // namespace notes

}  // namespace nuv::schedule
