/*
 * Computes playing time in one pass over plain items copied from the rows. The pass turns them
 * into a list of section lengths, which are then added up. The last section stays adjustable while
 * `inside` is set.
 */
#include "schedule/composition/composition_length.hpp"

#include "domain/saturating.hpp"
#include "domain/text.hpp"

#include <algorithm>

namespace nuv::schedule::composition {

std::vector<CompositionItem> timing_items(const CompositionRows& composition) {
    std::vector<CompositionItem> items;
    items.reserve(composition.rows.size());
    for (const CompositionRow& row : composition.rows.rows()) {
        items.push_back(CompositionItem{row.table_element.text(), row.command, row.id_element, row.duration, row.validitytime,
                                        row.validitydayofweek, row.validitygroup, row.gaindb,
                                        row.chain == 1 || row.chain == 2, row.agc, row.mode});
    }
    return items;
}

std::int64_t length_of_items(std::span<const CompositionItem> items) {
    std::vector<std::int64_t> sections;  // a foreground run, or a whole-background section
    std::int64_t foreground = 0;         // foreground time since the open section began
    bool inside = false;
    for (const CompositionItem& item : items) {
        if (item.mode == kBackground) {
            if (!inside) continue;
            // For a whole-background row of 10,000 ms with 4,000 ms of foreground, END leaves
            // 4,000 and WAIT END BACKGROUND leaves 10,000.
            sections.back() = domain::equals_ascii_ci(item.command, "WAIT END BACKGROUND")
                                  ? std::max(sections.back(), foreground)
                                  : foreground;
            foreground = 0;
            inside = false;
        } else if (item.mode == kWholeBackground) {
            // A new whole-background row cuts the open section as END does: 10,000 of background,
            // 3,000 of foreground, then a new background of 5,000 gives 3,000 + 5,000.
            if (inside) sections.back() = foreground;
            sections.push_back(item.duration);
            foreground = 0;
            inside = true;
        } else {
            foreground = domain::sat_add(foreground, item.duration);
            // Outside a section each row is pushed alone and the counter returns to 0, so the next
            // section starts counting from nothing.
            if (!inside) {
                sections.push_back(foreground);
                foreground = 0;
            } else {
                // Kept current at every row, so a section that no row closes still counts the
                // longer of background and foreground.
                sections.back() = std::max(sections.back(), foreground);
            }
        }
    }
    std::int64_t total = 0;
    for (const std::int64_t length : sections) total = domain::sat_add(total, length);
    return total;
}

std::int64_t total_length(const CompositionRows& composition) { return length_of_items(timing_items(composition)); }

}  // namespace nuv::schedule::composition
