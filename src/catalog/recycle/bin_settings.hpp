#pragma once
// The two recycle-bin settings of the installation's configuration, read from their texts.

#include <cstdint>
#include <string_view>

namespace nuv::catalog::recycle {

inline constexpr std::int64_t kDefaultDays = 31;

struct BinSettings {
    std::int64_t days = kDefaultDays;  // never negative; 0: files are deleted at once
    bool enabled = true;

    friend bool operator==(const BinSettings&, const BinSettings&) = default;
};

// enabled: the enable text, trimmed, is exactly "1". days: the leading digits of the
// trimmed days text. Days 0 deletes files for good at once, so only digits that read 0
// give 0: a text that is not a number there ("", "abc", "+31", "-5", a number beyond 64
// bits) gives the default 31 rather than an empty bin.
BinSettings parse_settings(std::string_view enable_text, std::string_view days_text);

}  // namespace nuv::catalog::recycle
