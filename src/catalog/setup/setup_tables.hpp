#pragma once
// The setup tables (users, channels, sources, settings...) that the setup forms edit, and the
// small path rule of their folder fields.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog::setup {

// The descriptor of a setup table: the table that stores it, and for the two families that
// share one table the selector of its rows (settings: 0 default graphics, 1 default mix;
// properties: 0 songs, 1 clips, none the plain table).
struct SetupTable {
    std::string_view name;
    std::optional<int> variant;

    friend bool operator==(const SetupTable&, const SetupTable&) = default;
};

// The descriptor of a recognised name (compared with ASCII case folded, untrimmed); none for
// any other name.
std::optional<SetupTable> setup_table(std::string_view name);

// The path with one trailing separator: unchanged when empty or already ending with '/' or
// '\'; otherwise '/' is appended when the path holds '/' and no '\', else '\'.
std::string with_trailing_separator(std::string_view path);

// The acronym of a new channel among the stored ones: "CH" and one more than the largest
// number after an acronym's first two bytes (trimmed, an optional sign and digits; other
// acronyms do not count); "CH1" when none has one. A number without a successor in 64 bits
// is skipped, so that no acronym overflows.
std::string next_channel_acronym(std::span<const std::string> acronyms);

}  // namespace nuv::catalog::setup
