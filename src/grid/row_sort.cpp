#include "grid/row_sort.hpp"

#include "domain/text.hpp"
#include "domain/value_sort.hpp"
#include "grid/cell_access.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>

namespace nuv::grid {

namespace {

using domain::Value;

// What a key column holds among the rows being sorted, Nulls aside.
enum class KeyClass : std::uint8_t { OnlyNull, Number, Date, Text, Mixed };

KeyClass classify(const GridData& grid, std::span<const std::uint32_t> rows, std::size_t column) {
    bool number = false, date = false, text = false;
    for (const std::uint32_t row : rows) {
        const Value& cell = cell_at(grid, row, column);
        switch (cell.kind()) {
        case Value::Kind::Null: break;
        case Value::Kind::Bool:
        case Value::Kind::Int: number = true; break;
        case Value::Kind::Float:
            // Not-a-number equals every number, so equality is no longer transitive.
            if (std::isnan(*cell.if_float())) return KeyClass::Mixed;
            number = true;
            break;
        case Value::Kind::DateTime: date = true; break;
        case Value::Kind::Text: text = true; break;
        }
    }
    const int kinds = int{number} + int{date} + int{text};
    if (kinds > 1) return KeyClass::Mixed;
    if (number) return KeyClass::Number;
    if (date) return KeyClass::Date;
    if (text) return KeyClass::Text;
    return KeyClass::OnlyNull;
}

// One key column's order: a rank per row (Null 0, equal cells one rank, ranks in the order
// of Value::compare) or, for a mixed column, the sort key of each row's cell.
struct ColumnOrder {
    bool descending = false;
    bool ranked = true;
    std::vector<std::uint32_t> rank;
    std::uint32_t rank_count = 1;
    std::vector<domain::ValueSortKey> keys;

    std::uint32_t ascending_rank(std::uint32_t entry) const {
        return descending ? rank_count - 1 - rank[entry] : rank[entry];
    }
};

// Sorts the items (each naming its row by `entry`) and gives equal neighbours one rank,
// from 1 up: rank 0 is left to the Nulls, which come first.
template <class Item, class Less>
void assign_ranks(std::vector<Item>& items, Less less, ColumnOrder& order) {
    std::sort(items.begin(), items.end(), less);
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k == 0 || less(items[k - 1], items[k])) ++rank;
        order.rank[items[k].entry] = rank;
    }
    order.rank_count = rank + 1;
}

void rank_numbers(const GridData& grid, std::span<const std::uint32_t> rows, std::size_t column, ColumnOrder& order) {
    struct Item {
        double number;
        std::uint32_t entry;
    };
    std::vector<Item> items;
    items.reserve(rows.size());
    for (std::uint32_t entry = 0; entry < rows.size(); ++entry)
        if (const auto number = cell_at(grid, rows[entry], column).as_f64()) items.push_back({*number, entry});
    // No not-a-number here (classify), so < is a strict weak ordering, and -0 equals 0.
    assign_ranks(items, [](const Item& a, const Item& b) { return a.number < b.number; }, order);
}

void rank_dates(const GridData& grid, std::span<const std::uint32_t> rows, std::size_t column, ColumnOrder& order) {
    // The fields in chronological order, packed so that comparing the two words compares
    // the date-times.
    struct Item {
        std::uint64_t high;
        std::uint64_t low;
        std::uint32_t entry;
    };
    std::vector<Item> items;
    items.reserve(rows.size());
    for (std::uint32_t entry = 0; entry < rows.size(); ++entry) {
        const domain::DateTime* date = cell_at(grid, rows[entry], column).if_date_time();
        if (date == nullptr) continue;
        const auto year = static_cast<std::uint64_t>(static_cast<std::int64_t>(date->year) - INT32_MIN);
        const std::uint64_t high = year << 32 | std::uint64_t{date->month} << 24 | std::uint64_t{date->day} << 16 |
                                   std::uint64_t{date->hour} << 8 | date->minute;
        const std::uint64_t low = std::uint64_t{date->second} << 32 | date->nanosecond;
        items.push_back({high, low, entry});
    }
    assign_ranks(items, [](const Item& a, const Item& b) { return a.high != b.high ? a.high < b.high : a.low < b.low; },
                 order);
}

// The first eight bytes of a text as a big-endian number, zeros after its end: prefixes
// compare as the texts' first eight bytes do.
std::uint64_t prefix_of(std::string_view text) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return prefix;
}

// Texts order by their full Unicode lower-case forms, then by their bytes (what
// Value::compare does for two texts): each form is made once, into one buffer.
void rank_texts(const GridData& grid, std::span<const std::uint32_t> rows, std::size_t column, ColumnOrder& order) {
    struct Item {
        std::uint64_t prefix;
        std::size_t offset;
        const std::string* text;
        std::uint32_t length;
        std::uint32_t entry;
    };
    std::vector<Item> items;
    items.reserve(rows.size());
    std::size_t bytes = 0;
    for (const std::uint32_t row : rows)
        if (const std::string* text = cell_at(grid, row, column).if_text()) bytes += text->size();
    std::string folded;
    folded.reserve(bytes);
    for (std::uint32_t entry = 0; entry < rows.size(); ++entry) {
        const std::string* text = cell_at(grid, rows[entry], column).if_text();
        if (text == nullptr) continue;
        const std::size_t offset = folded.size();
        if (domain::is_ascii(*text)) {
            for (const char c : *text) folded.push_back(domain::ascii_lower(c));
        } else {
            folded += domain::to_lower_unicode(*text);
        }
        items.push_back({0, offset, text, static_cast<std::uint32_t>(folded.size() - offset), entry});
    }
    const auto view = [&folded](const Item& item) { return std::string_view(folded).substr(item.offset, item.length); };
    for (Item& item : items) item.prefix = prefix_of(view(item));
    assign_ranks(
        items,
        [&view](const Item& a, const Item& b) {
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            if (const int c = view(a).compare(view(b)); c != 0) return c < 0;
            return *a.text < *b.text;
        },
        order);
}

ColumnOrder column_order(const GridData& grid, std::span<const std::uint32_t> rows, const ResolvedKey& key,
                         KeyClass key_class) {
    ColumnOrder order;
    order.descending = key.descending;
    if (key_class == KeyClass::Mixed) {
        order.ranked = false;
        order.keys.reserve(rows.size());
        for (const std::uint32_t row : rows) order.keys.push_back(domain::make_sort_key(cell_at(grid, row, key.column)));
        return order;
    }
    order.rank.assign(rows.size(), 0);
    switch (key_class) {
    case KeyClass::Number: rank_numbers(grid, rows, key.column, order); break;
    case KeyClass::Date: rank_dates(grid, rows, key.column, order); break;
    case KeyClass::Text: rank_texts(grid, rows, key.column, order); break;
    case KeyClass::OnlyNull:
    case KeyClass::Mixed: break;
    }
    return order;
}

// A stable counting sort of the permutation by one column's ranks.
void counting_pass(std::vector<std::uint32_t>& permutation, std::vector<std::uint32_t>& scratch,
                   const ColumnOrder& order) {
    std::vector<std::uint32_t> start(std::size_t{order.rank_count} + 1, 0);
    for (const std::uint32_t entry : permutation) ++start[order.ascending_rank(entry) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    scratch.resize(permutation.size());
    for (const std::uint32_t entry : permutation) scratch[start[order.ascending_rank(entry)]++] = entry;
    permutation.swap(scratch);
}

int compare_entries(const ColumnOrder& order, std::uint32_t a, std::uint32_t b) {
    int result = 0;
    if (order.ranked) {
        result = order.rank[a] < order.rank[b] ? -1 : (order.rank[a] > order.rank[b] ? 1 : 0);
    } else {
        const std::weak_ordering c = domain::compare_sort_keys(order.keys[a], order.keys[b]);
        result = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return order.descending ? -result : result;
}

}  // namespace

std::vector<std::uint32_t> sorted_permutation(const GridData& grid, std::span<const std::uint32_t> rows,
                                              std::span<const ResolvedKey> keys) {
    std::vector<std::uint32_t> permutation(rows.size());
    std::iota(permutation.begin(), permutation.end(), std::uint32_t{0});
    if (rows.size() < 2) return permutation;

    std::vector<ColumnOrder> orders;
    bool all_ranked = true;
    for (const ResolvedKey& key : keys) {
        const KeyClass key_class = classify(grid, rows, key.column);
        if (key_class == KeyClass::OnlyNull) continue;  // every row ties on it
        orders.push_back(column_order(grid, rows, key, key_class));
        all_ranked = all_ranked && orders.back().ranked;
    }
    if (orders.empty()) return permutation;

    if (all_ranked) {
        // Least significant key first; each pass keeps the order of the rows it finds equal.
        std::vector<std::uint32_t> scratch;
        for (auto order = orders.rbegin(); order != orders.rend(); ++order) counting_pass(permutation, scratch, *order);
        return permutation;
    }
    std::stable_sort(permutation.begin(), permutation.end(), [&orders](std::uint32_t a, std::uint32_t b) {
        for (const ColumnOrder& order : orders)
            if (const int c = compare_entries(order, a, b); c != 0) return c < 0;
        return false;
    });
    return permutation;
}

}  // namespace nuv::grid
