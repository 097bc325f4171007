// Arbitrary bytes read as a saved view's settings document. Besides the sanitizers, it
// checks that the view read survives being written and read again (sort keys only when
// none is nameless, since a nameless key has no text of its own), and that its effective
// view over a grid shows each of the grid's shown columns exactly once, numbered from 0.

#include "config/settings_doc.hpp"
#include "domain/text.hpp"
#include "grid/saved_views.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace nuv::grid;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto document =
        nuv::config::SettingsDoc::from_xml(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document) return 0;
    const View view = view_from_settings(*document);
    const View again = view_from_settings(view_to_settings(view));
    if (again.columns != view.columns || again.row_height != view.row_height ||
        again.header_height != view.header_height)
        std::abort();
    const bool nameless = std::any_of(view.sort.begin(), view.sort.end(), [](const SortKey& key) { return key.column.empty(); });
    if (!nameless && again.sort != view.sort) std::abort();

    Column nested("Nested", "", DataType::Text);
    nested.kind = ColumnKind::Nested;
    GridData grid;
    grid.schema = Schema::with_columns({Column("ID", "", DataType::Integer), Column("Title", "", DataType::Text),
                                        nested, Column("Artist", "", DataType::Text)});
    const View shown = effective_view(view, grid);
    if (shown.columns.size() != 3) std::abort();
    for (std::size_t i = 0; i < shown.columns.size(); ++i) {
        if (shown.columns[i].display_index != i) std::abort();
        for (std::size_t k = 0; k < i; ++k)
            if (shown.columns[k].name == shown.columns[i].name) std::abort();
    }
    return 0;
}
