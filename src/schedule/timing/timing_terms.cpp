#include "schedule/timing/timing_terms.hpp"

#include "domain/saturating.hpp"
#include "domain/text.hpp"

#include <algorithm>

namespace nuv::schedule::runtime::terms {

bool is_note_row(const TimingItem& item) {
    // Upper-casing can only give NOTE from the ASCII letters of "note": no other character
    // upper-cases to N, O, T or E.
    return is_counted(item) && domain::equals_ascii_ci(item.table_element, "NOTE");
}

std::size_t chain_first(std::span<const TimingItem> items, std::size_t index) {
    while (index > 0 && items[index - 1].chain) --index;
    return index;
}

std::size_t chain_last(std::span<const TimingItem> items, std::size_t index) {
    while (index + 1 < items.size() && items[index].chain) ++index;
    return index;
}

std::int64_t own_length(const TimingItem& item) {
    if (!is_counted(item)) return 0;
    return std::max<std::int64_t>(0, domain::sat_sub(item.mark_out, item.mark_in));
}

}  // namespace nuv::schedule::runtime::terms
