/*
 * Holds the table of elements that filter conditions may test and answers small lookups around it.
 * The table is built on first use and kept for the whole run, and lookups hand out pointers into
 * it, so it must stay unchanged once built. The other two functions are fixed choices by channel
 * kind and by table name.
 */
#include "catalog/filters/filter_elements.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::catalog::filters {

namespace {

std::vector<ElementDef> build_elements() {
    using K = ElementKind;
    std::vector<ElementDef> elements = {
        {"groupname", "Group", K::List, 0, 0},
        {"category", "Category", K::List, 0, 0},
        {"soundcode", "Sound Code", K::List, 0, 0},
        {"country", "Country", K::List, 0, 0},
        {"voice", "Voice", K::List, 0, 0},
        {"texturein", "Texture IN", K::Range, 0, 99},
        {"textureout", "Texture OUT", K::Range, 0, 99},
        {"opener", "Opener", K::YesNo, 0, 0},
        {"layer", "Layer", K::Range, 0, 100},
        {"year", "Year", K::Range, 0, 2200},
        {"mood", "Mood", K::Range, 0, 9},
        {"bpm", "BPM", K::Range, 0, 999},
        {"energy", "Energy", K::Range, 0, 100},
        {"national", "National", K::YesNo, 0, 0},
    };
    // Appends string1 to string20, both ends included, ahead of the two closing entries.
    for (int i = 1; i <= 20; ++i)
        elements.push_back({fmt::format("string{}", i), fmt::format("String{}", i), K::List, 0, 0});
    elements.push_back({"props", "Properties", K::Properties, 0, 0});
    elements.push_back({"filter", "Filter", K::Filter, 0, 0});
    return elements;
}

}  // namespace

const std::vector<ElementDef>& filter_field_column() {
    static const std::vector<ElementDef> elements = build_elements();
    return elements;
}

// A blank text gives null, since no code is empty. The pointer aims into the static table, so
// callers may keep it.
const ElementDef* find_element(std::string_view element) {
    const std::string_view name = domain::trim_white_space(element);
    for (const auto& entry : filter_field_column())
        if (domain::equals_ascii_ci(entry.code, name)) return &entry;
    return nullptr;
}

// The kind counts only when the channel is known: (false, 3) still starts with songs, while (true,
// 2) starts with clips.
std::vector<std::pair<TableRef, std::string>> filter_tables(bool channel_known, std::int64_t channel_kind) {
    std::vector<std::pair<TableRef, std::string>> tables;
    if (channel_known && channel_kind == 3) tables.emplace_back(TableRef("dcp"), "Digital Cinema");
    else if (!channel_known || channel_kind != 2) tables.emplace_back(TableRef("songs"), "Songs");
    tables.emplace_back(TableRef("clips"), "Clips");
    tables.emplace_back(TableRef("commercials"), "Commercials");
    tables.emplace_back(TableRef("programs"), "Programs");
    return tables;
}

std::optional<std::int64_t> choice_group_type(std::string_view table) {
    const std::string name = domain::ascii_lower(table);
    if (name == "songs" || name == "programs") return 0;
    if (name == "clips") return 1;
    return std::nullopt;
}

}  // namespace nuv::catalog::filters
