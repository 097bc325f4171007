/*
 * Compares entries by keys folded on each call, leaving the names unchanged.
 */
#include "engine/imports/list_orders.hpp"

#include "domain/text.hpp"


namespace nuv::engine {

bool browse_entry_order(const FolderEntry& a, const FolderEntry& b) {
    // When only one is a folder, it comes first.
    if (a.dir != b.dir) return a.dir;
    return domain::to_lower_unicode(a.name) < domain::to_lower_unicode(b.name);
}

bool ascii_caseless_order(std::string_view a, std::string_view b) {
    return domain::ascii_upper(a) < domain::ascii_upper(b);
}

}  // namespace nuv::engine
