#include "schedule/daily/generation_mark.hpp"

#include "domain/text.hpp"
#include "domain/value.hpp"

#include <vector>

namespace nuv::schedule {

bool is_generation_mark(std::string_view text) {
    if (text.ends_with(" B")) text.remove_suffix(2);
    const std::vector<std::string_view> parts = domain::split_all(text, '_');
    if (parts.size() != 3) return false;
    for (const std::string_view part : parts)
        if (part.starts_with('+') || !domain::parse_i64_exact(part)) return false;
    return true;
}

}  // namespace nuv::schedule
