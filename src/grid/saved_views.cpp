/*
 * Turns saved grid layouts into settings documents and back, and fits a stored layout to the
 * columns a grid has now. Reading is lenient: a number that does not parse becomes a fallback or
 * none, and a column section without a name is passed over, so no read here reports an error. What
 * was read may therefore name columns the grid lacks, repeat them or leave gaps in their indexes.
 * Fitting it against the grid's default layout settles that: unknown and repeated names go, absent
 * columns are added and places are renumbered from 0.
 */
#include "grid/saved_views.hpp"

#include "domain/text.hpp"

#include <algorithm>
#include <cstdint>

namespace nuv::grid {

namespace {

// A number of a view document: trimmed, an optional '+' and one or more digits within
// 32 bits.
std::optional<std::uint32_t> view_number(std::string_view raw) {
    std::string_view text = domain::trim_white_space(raw);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Without this test an empty text or a lone '+' would skip the loop and read as 0.
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so value is at most UINT32_MAX before the next multiplication
        // and the 64-bit sum cannot wrap, however many digits follow. 4294967295 passes;
        // 4294967296 is refused at its last digit.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// "Column" in any ASCII case followed by one or more digits and nothing else.
bool is_column_section(std::string_view name) {
    constexpr std::string_view kColumn = "Column";
    // The <= also turns away a bare "Column", for which all_of below would be true over no digits.
    if (name.size() <= kColumn.size() || !domain::equals_ascii_ci(name.substr(0, kColumn.size()), kColumn))
        return false;
    const std::string_view digits = name.substr(kColumn.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The words of a text, split at white space (Unicode White_Space).
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    // npos means that no word is open; otherwise this is the byte where the current word began.
    std::size_t start = std::string_view::npos;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = domain::utf8_sequence_length(text.substr(i));
        // An invalid byte is one character that is no white space.
        const std::size_t step = length == 0 ? 1 : length;
        // A character is white space when trimming removes it.
        const bool space = length != 0 && domain::trim_white_space(text.substr(i, length)).empty();
        if (space && start != std::string_view::npos) {
            words.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = i;
        }
        i += step;
    }
    // A word that runs to the end of the text meets no white space to close it. In "Title DESC",
    // "Title" is added at the space and "DESC" only here.
    if (start != std::string_view::npos) words.push_back(text.substr(start));
    return words;
}

// Takes off whole runs, matched or not, and leaves brackets inside the word: "[[Title]" gives
// "Title", "a[1]b" stays as it is.
std::string_view without_brackets(std::string_view word) {
    const auto bracket = [](char c) { return c == '[' || c == ']'; };
    while (!word.empty() && bracket(word.front())) word.remove_prefix(1);
    while (!word.empty() && bracket(word.back())) word.remove_suffix(1);
    return word;
}

}  // namespace

View default_view(const GridData& grid) {
    View view;
    for (const Column& column : grid.schema.columns) {
        if (column.kind == ColumnKind::Nested || column.kind == ColumnKind::Filler) continue;
        // The index is the count of columns kept so far, not the position in the schema, so a
        // skipped column leaves no gap.
        view.columns.push_back(
            ViewColumn{column.name, static_cast<std::uint32_t>(view.columns.size()), column.width, column.visible});
    }
    return view;
}

View effective_view(const std::optional<View>& stored, const GridData& grid) {
    // Until its columns are replaced below, view holds the default layout, and the positions in
    // taken and placed refer to it.
    View view = default_view(grid);
    if (!stored) return view;

    // The stored columns that name a shown column, with the place of that column in the
    // default view.
    struct Placed {
        ViewColumn column;
        std::size_t shown;
    };
    std::vector<Placed> placed;
    std::vector<bool> taken(view.columns.size(), false);
    for (const ViewColumn& column : stored->columns) {
        const auto shown = std::find_if(view.columns.begin(), view.columns.end(), [&](const ViewColumn& candidate) {
            return domain::equals_ascii_ci(candidate.name, column.name);
        });
        if (shown == view.columns.end()) continue;
        const auto at = static_cast<std::size_t>(shown - view.columns.begin());
        // One grid column has one place: a second entry for it would show it twice.
        if (taken[at]) continue;
        taken[at] = true;
        placed.push_back({column, at});
    }
    // Stored indexes serve only to order the entries, so gaps and repeats in them do no harm;
    // entries with the same index stay in stored order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.column.display_index < b.column.display_index; });
    // Runs after the sort, as the indexes of these columns are default ones and must not mix with
    // stored ones. With grid columns A, B, C, D and a stored view of C at 5 and A at 2, the result
    // is A, C, B, D, numbered 0 to 3.
    for (std::size_t at = 0; at < view.columns.size(); ++at)
        if (!taken[at]) placed.push_back({view.columns[at], at});

    std::vector<ViewColumn> columns;
    columns.reserve(placed.size());
    for (const Placed& entry : placed) {
        const ViewColumn& grid_column = view.columns[entry.shown];
        columns.push_back(ViewColumn{grid_column.name, static_cast<std::uint32_t>(columns.size()),
                                     entry.column.width == 0 ? grid_column.width : entry.column.width,
                                     entry.column.visible});
    }
    view.columns = std::move(columns);

    // A stored view may name a column twice (files written by hand or by other programs);
    // the grid sorts by a column once, and a query with the repeat would be refused.
    for (const SortKey& key : stored->sort) {
        // The first key for a column wins: "Title, title DESC" sorts by Title ascending.
        const bool repeated = std::any_of(view.sort.begin(), view.sort.end(), [&](const SortKey& earlier) {
            return domain::equals_ascii_ci(earlier.column, key.column);
        });
        // Looks in the whole schema rather than the shown columns, so a key may name a nested or
        // filler column.
        if (!repeated && find_column(grid.schema.columns, key.column)) view.sort.push_back(key);
    }
    view.row_height = stored->row_height;
    view.header_height = stored->header_height;
    return view;
}

config::SettingsDoc view_to_settings(const View& view) {
    config::SettingsDoc document;
    document.root = "Settings";
    document.section_or_add("Sort").set("Value", sort_text(view.sort));
    if (view.row_height) document.section_or_add("Row").set("Height", std::to_string(*view.row_height));
    if (view.header_height) document.section_or_add("ColumnHeader").set("Height", std::to_string(*view.header_height));
    for (std::size_t i = 0; i < view.columns.size(); ++i) {
        const ViewColumn& column = view.columns[i];
        // The section number is the position in the list, while DisplayIndex holds the place on
        // screen. The reader takes columns in document order and does not use the digits.
        config::SettingsSection& section = document.section_or_add("Column" + std::to_string(i));
        section.set("Name", column.name);
        section.set("DisplayIndex", std::to_string(column.display_index));
        section.set("Width", std::to_string(column.width));
        section.set("Visible", column.visible ? "1" : "0");
    }
    return document;
}

View view_from_settings(const config::SettingsDoc& document) {
    View view;
    for (const config::SettingsSection& section : document.sections()) {
        if (!is_column_section(section.name())) continue;
        const std::string* name = section.find("Name");
        if (name == nullptr) continue;
        ViewColumn column;
        column.name = std::string(domain::trim_white_space(*name));
        const std::string* index = section.find("DisplayIndex");
        // The fallback counts the columns accepted so far, so sections without a name do not
        // advance it: if Column0 has no Name, a Column1 without DisplayIndex gets 0.
        column.display_index = (index ? view_number(*index) : std::nullopt)
                                   .value_or(static_cast<std::uint32_t>(view.columns.size()));
        const std::string* width = section.find("Width");
        // A 0 stands for no stored width; effective_view puts the grid column's width in its
        // place.
        column.width = (width ? view_number(*width) : std::nullopt).value_or(0);
        const std::string* visible = section.find("Visible");
        // Only a single '0' hides: "False", "no" and any other text show the column.
        column.visible = visible == nullptr || domain::trim_white_space(*visible) != "0";
        view.columns.push_back(std::move(column));
    }
    view.sort = split_comma_list(document.get("Sort", "Value", ""));
    view.row_height = read_height(document, "Row");
    view.header_height = read_height(document, "ColumnHeader");
    return view;
}

std::string sort_text(std::span<const SortKey> keys) {
    std::string text;
    for (const SortKey& key : keys) {
        // Finds the first key by its address, which works only while key is a reference into the
        // span; a copy would put ", " before the first name too.
        if (&key != keys.data()) text += ", ";
        text += key.column;
        if (key.descending) text += " DESC";
    }
    return text;
}

std::vector<SortKey> split_comma_list(std::string_view text) {
    std::vector<SortKey> keys;
    for (const std::string_view piece : domain::split_all(text, ',')) {
        const std::vector<std::string_view> words = words_of(piece);
        // Drops empty and blank pieces, so a doubled or trailing comma adds no key.
        if (words.empty()) continue;
        const bool descending = words.size() > 1 && (domain::equals_ascii_ci(words[1], "desc") ||
                                                      domain::equals_ascii_ci(words[1], "descending"));
        // The words are views into the caller's text, so the name is copied for the key to outlive
        // it.
        keys.push_back(SortKey{std::string(without_brackets(words[0])), descending});
    }
    return keys;
}

std::optional<std::uint32_t> read_height(const config::SettingsDoc& document, std::string_view section) {
    const config::SettingsSection* found = document.find_section(section);
    if (found == nullptr) return std::nullopt;
    const std::string* height = found->find("Height");
    // A height of "0" is a number and comes back as 0, not as none, so view_to_settings would
    // write it again.
    return height ? view_number(*height) : std::nullopt;
}

}  // namespace nuv::grid
