#pragma once
// The catalog fields of a media element as the playout files carry them after a row's keys (a
// manual playlist's rows, a daily playlist's rows): one fixed list of keys that merges the
// element's descriptive row (the parent: the element itself, or the program or show episode of
// a segment) with its media row (the element itself, or the segment). Marks the user changed in
// the schedule replace the catalog's. Nothing here fails: a missing column reads as empty or 0.

#include "catalog/tables/row_map.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "config/settings_doc.hpp"

#include <optional>
#include <string_view>

namespace nuv::schedule::exports {

enum class ElementFieldMode : bool {
    Element,  // parent and media row are the same element
    Segment,  // the media row is a segment of the parent
};

struct ElementFieldExtras {
    std::optional<std::string_view> file_name;  // written as "filename" instead, when not empty
    bool time_extension = false;                // also write "timeextension"
    // A show episode's show, whose copyright texts stand in for those the segment and the
    // episode leave empty; none elsewhere.
    const catalog::RowMap* show = nullptr;
};

// `marks` are the row's own; `marks_by_user` says the user changed them, and then they are
// written instead of the catalog's.
void write_element_fields(config::SettingsSection& section, std::string_view table, const catalog::RowMap& parent,
                          const catalog::RowMap& media, ElementFieldMode mode, const catalog::MarkFields& marks,
                          bool marks_by_user, const ElementFieldExtras& extras);

}  // namespace nuv::schedule::exports
