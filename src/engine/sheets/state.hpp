#pragma once
// OpenSheet: an element sheet open in a tab, kept by the tabs registry (its owner, its last
// use, its closing) with what the sheet's later commands need of it: the element as it was
// read, its table's layout, whether it may be saved and whether it holds the element's
// record lock, which it gives back when it closes, however it closes.

#include "catalog/elements/element_records.hpp"
#include "catalog/filters/filter_records.hpp"
#include "catalog/sheet/sheet_layouts.hpp"
#include "catalog/tables/table_ref.hpp"
#include "domain/length.hpp"
#include "engine/core/tabs.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nuv::engine {

// A filter as its editor holds it: the filter as read (or new), and the archives the sheet
// offered when it opened, the filter's own archive last: the only tables its counts, value
// lists and choices may read, whatever a client sends.
struct FilterForm {
    catalog::Filter filter;
    std::vector<std::string> archives;
};

struct OpenSheet final : TabState {
    explicit OpenSheet(catalog::TableRef sheet_table) : table(sheet_table) {}

    std::uint64_t id = 0;                  // its tab id, once registered
    std::optional<std::int64_t> element;   // none for a new element not saved yet
    // The elements of a change of many at once (distinct, in the order chosen); then there is
    // no `element`, and the sheet's fields are those a change of many offers.
    std::vector<std::int64_t> ids;
    catalog::TableRef table;               // of its element(s)
    catalog::ElementRecord record;         // as read, or a new element's starting values
    catalog::sheet::SheetLayout layout;  // its fields: those the sheet offers
    // The layout's fields that the table cannot hold (it lacks their columns): not offered,
    // and a save that names one is refused by its caption.
    std::vector<catalog::sheet::Field> absent_fields;
    // Segment rows brought in from another element, which a save addresses as "imported";
    // the segment import fills them.
    std::vector<catalog::ColumnValues> imported_segments;
    // Values the sheet carries beside its fields (the media editor's hand-off fills them).
    std::vector<catalog::FieldValue> extra_values;
    // The source type of each entry of the source list that has one, by its code as text:
    // type 1 is a live mixer input.
    std::map<std::string, std::int64_t, std::less<>> sources;
    bool read_only = false;  // read-only rights, or another holder has the lock
    bool lock_held = false;  // this sheet took the element's lock (every id's) and gives it back
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;
    // The channel's choice, read when the sheet opened, to refresh future daily playlists
    // after a save of its media.
    bool updates_playlists = false;

    // A filter or a rule opened in its editor (filters module): the record as read or as a new
    // one starts, the reference of its save's unchanged test, kept channel and kept rules.
    // An element sheet holds neither.
    std::variant<std::monostate, FilterForm, catalog::Rule> form;

    // Releases the record locks this sheet took.
    void on_close(Engine& engine) override;
};

}  // namespace nuv::engine
