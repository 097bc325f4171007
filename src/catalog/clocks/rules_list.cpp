/*
 * Turns the stored text of rule ids into a list without repeats, keeping first appearances in
 * order.
 */
#include "catalog/clocks/rules_list.hpp"

#include "db/vbcompat.hpp"
#include "domain/text.hpp"

#include <unordered_set>

namespace nuv::catalog::clocks {

std::vector<std::int64_t> parse_rules_list(std::string_view text) {
    std::vector<std::int64_t> ids;
    std::unordered_set<std::int64_t> taken;
    for (std::string_view piece : domain::split_all(text, ',')) {
        const std::int64_t id = db::vbcompat::truncated_val(piece);
        // Tested after truncation: "0.9" is dropped as 0, and "7.5" after "7" as a repeat.
        if (id > 0 && taken.insert(id).second) ids.push_back(id);
    }
    return ids;
}

}  // namespace nuv::catalog::clocks
