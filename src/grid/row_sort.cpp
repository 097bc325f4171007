#include "grid/row_sort.hpp"

#include "domain/value_sort.hpp"
#include "grid/cell_access.hpp"
#include "grid/lower_case.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

namespace nuv::grid {

namespace {

using domain::Value;

// What a key column holds among the rows being sorted, Nulls aside.
enum class KeyClass : std::uint8_t { OnlyNull, Number, Date, Text, Mixed };

// The cells of one key column, one per row being sorted, gathered once: every pass over a
// column reads them from here instead of walking the rows again.
using KeyCells = ScratchVector<const Value*>;

KeyCells gather(const GridData& grid, std::span<const std::uint32_t> rows, std::size_t column) {
    KeyCells cells;
    cells.reserve(rows.size());
    for (const std::uint32_t row : rows) cells.push_back(&cell_at(grid, row, column));
    return cells;
}

KeyClass classify(const KeyCells& cells) {
    bool number = false, date = false, text = false;
    for (const Value* cell : cells) {
        switch (cell->kind()) {
        case Value::Kind::Null: break;
        case Value::Kind::Bool:
        case Value::Kind::Int: number = true; break;
        case Value::Kind::Float:
            // Not-a-number equals every number, so equality is no longer transitive.
            if (std::isnan(*cell->if_float())) return KeyClass::Mixed;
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
    ScratchVector<std::uint32_t> rank;
    std::uint32_t rank_count = 1;
    std::vector<domain::ValueSortKey> keys;

    std::uint32_t ascending_rank(std::uint32_t entry) const {
        return descending ? rank_count - 1 - rank[entry] : rank[entry];
    }
};

// A cell's key as `Words` unsigned words, the first the most significant, that compare as
// the cells do under Value::compare.
template <std::size_t Words>
struct RadixItem {
    std::array<std::uint64_t, Words> key;
    std::uint32_t entry;
};

// A stable sort of the items by their keys, least significant byte first (a counting pass
// per byte). Every byte's counts are taken in one read of the items, and a byte that all
// keys share is passed over: integers of a small range, years or dates of a few decades
// take two or three passes.
template <std::size_t Words>
void radix_sort(ScratchVector<RadixItem<Words>>& items) {
    constexpr std::size_t kBytes = Words * 8;
    const std::size_t n = items.size();
    ScratchVector<std::array<std::size_t, 256>> counts(kBytes, std::array<std::size_t, 256>{});
    for (const RadixItem<Words>& item : items)
        for (std::size_t w = 0; w < Words; ++w)
            for (std::size_t b = 0; b < 8; ++b) ++counts[w * 8 + b][(item.key[w] >> (8 * b)) & 0xFF];
    ScratchVector<RadixItem<Words>> spare;
    for (std::size_t w = Words; w-- > 0;) {
        for (std::size_t b = 0; b < 8; ++b) {
            std::array<std::size_t, 256>& count = counts[w * 8 + b];
            if (std::find(count.begin(), count.end(), n) != count.end()) continue;
            std::size_t position = 0;
            for (std::size_t& c : count) position += std::exchange(c, position);
            spare.resize(n);
            const unsigned shift = 8 * static_cast<unsigned>(b);
            for (const RadixItem<Words>& item : items) spare[count[(item.key[w] >> shift) & 0xFF]++] = item;
            items.swap(spare);
        }
    }
}

// Sorts the items and gives equal neighbours one rank, from 1 up: rank 0 is left to the
// Nulls, which come first.
template <std::size_t Words>
void assign_ranks(ScratchVector<RadixItem<Words>>& items, ColumnOrder& order) {
    radix_sort(items);
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k == 0 || items[k - 1].key != items[k].key) ++rank;
        order.rank[items[k].entry] = rank;
    }
    order.rank_count = rank + 1;
}

// The bits of a number as an unsigned word that orders as the numbers do: -0 as 0, then the
// sign bit flipped for positives and every bit flipped for negatives.
std::uint64_t ordered_bits(double number) {
    const auto bits = std::bit_cast<std::uint64_t>(number == 0.0 ? 0.0 : number);
    return bits >> 63 != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

void rank_numbers(const KeyCells& cells, ColumnOrder& order) {
    // No not-a-number here (classify), so the numbers are totally ordered.
    ScratchVector<RadixItem<1>> items;
    items.reserve(cells.size());
    for (std::uint32_t entry = 0; entry < cells.size(); ++entry)
        if (const auto number = cells[entry]->as_f64()) items.push_back({{ordered_bits(*number)}, entry});
    assign_ranks(items, order);
}

void rank_dates(const KeyCells& cells, ColumnOrder& order) {
    // The fields in chronological order, packed so that comparing the two words compares
    // the date-times.
    ScratchVector<RadixItem<2>> items;
    items.reserve(cells.size());
    for (std::uint32_t entry = 0; entry < cells.size(); ++entry) {
        const domain::DateTime* date = cells[entry]->if_date_time();
        if (date == nullptr) continue;
        const auto year = static_cast<std::uint64_t>(static_cast<std::int64_t>(date->year) - INT32_MIN);
        const std::uint64_t high = year << 32 | std::uint64_t{date->month} << 24 | std::uint64_t{date->day} << 16 |
                                   std::uint64_t{date->hour} << 8 | date->minute;
        const std::uint64_t low = std::uint64_t{date->second} << 32 | date->nanosecond;
        items.push_back({{high, low}, entry});
    }
    assign_ranks(items, order);
}

// Eight bytes of a text from `at` as a big-endian number, zeros past its end: such chunks
// compare as the texts' bytes there do.
std::uint64_t chunk_of(std::string_view text, std::size_t at) {
    if constexpr (std::endian::native == std::endian::little) {
        if (at + 8 <= text.size()) {
            std::uint64_t chunk = 0;
            std::memcpy(&chunk, text.data() + at, 8);
            return __builtin_bswap64(chunk);
        }
    }
    std::uint64_t chunk = 0;
    for (std::size_t i = at; i < at + 8; ++i)
        chunk = chunk << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return chunk;
}

// The texts are read one cell after the other but each lies in a block of its own: ask for
// the cells some rows ahead, and for the bytes of the texts a little less far ahead, so that
// they are in the cache when their turn comes.
void prefetch_ahead(const KeyCells& cells, std::size_t entry) {
    constexpr std::size_t kCellsAhead = 16;
    constexpr std::size_t kTextsAhead = 8;
    if (entry + kCellsAhead < cells.size()) __builtin_prefetch(cells[entry + kCellsAhead]);
    if (entry + kTextsAhead < cells.size())
        if (const std::string* text = cells[entry + kTextsAhead]->if_text()) __builtin_prefetch(text->data());
}

// Texts order by their full Unicode lower-case forms, then by their bytes (what
// Value::compare does for two texts). Each form is made once, into one buffer, and the
// texts are sorted by eight-byte chunks of their forms held beside each text's number:
// large runs are partitioned in place byte by byte (a radix sort that reads no text), small
// ones sorted by whole chunks; a run that ties on a chunk goes on with the next chunk. So
// the forms are read eight bytes at a time, once per chunk, however alike the texts begin.
// A run whose forms all end within the chunk holds equal forms but for their lengths
// (shorter first) and is ordered by length and bytes. The places where a new group of
// equal texts begins are marked on the way, and give the ranks.
class TextRanking {
public:
    explicit TextRanking(const KeyCells& cells) {
        std::size_t bytes = 0;
        std::size_t count = 0;
        for (const Value* cell : cells) {
            if (const std::string* text = cell->if_text()) {
                bytes += text->size();
                ++count;
            }
        }
        folded_.reserve(bytes + bytes / 8);
        texts_.reserve(count);
        keys_.reserve(count);
        for (std::uint32_t entry = 0; entry < cells.size(); ++entry) {
            prefetch_ahead(cells, entry);
            const std::string* text = cells[entry]->if_text();
            if (text == nullptr) continue;
            const std::size_t offset = folded_.size();
            append_lower_case(*text, folded_);
            keys_.push_back({0, static_cast<std::uint32_t>(texts_.size())});
            texts_.push_back({offset, text, static_cast<std::uint32_t>(folded_.size() - offset), entry});
        }
    }

    void assign(ColumnOrder& order) {
        if (keys_.empty()) return;
        for (Key& key : keys_) key.chunk = chunk_of(folded(key), 0);
        starts_.assign(keys_.size(), 0);
        starts_[0] = 1;
        sort_run(0, keys_.size(), 0, 0);
        std::uint32_t rank = 0;
        for (std::size_t k = 0; k < keys_.size(); ++k) {
            rank += starts_[k];
            order.rank[texts_[keys_[k].text].entry] = rank;
        }
        order.rank_count = rank + 1;
    }

private:
    struct Key {
        std::uint64_t chunk;  // eight bytes of the folded form, from the depth being sorted
        std::uint32_t text;   // its place in texts_
    };
    struct Text {
        std::size_t offset;  // of the folded form in folded_
        const std::string* raw;
        std::uint32_t length;  // of the folded form
        std::uint32_t entry;
    };
    using Iterator = ScratchVector<Key>::iterator;

    // Below this many keys a run is sorted by comparing chunks.
    static constexpr std::size_t kRadixFrom = 64;
    // Past this depth a run (texts that share so long a beginning) is sorted by comparing
    // the rest of the forms: each level of the partition is a call, and their number stays
    // bounded whatever the texts.
    static constexpr std::size_t kDeepest = 256;

    std::string_view folded(const Key& key) const {
        const Text& text = texts_[key.text];
        return std::string_view(folded_.data() + text.offset, text.length);
    }
    const Text& text_of(const Key& key) const { return texts_[key.text]; }
    Iterator at(std::size_t position) { return keys_.begin() + static_cast<std::ptrdiff_t>(position); }

    bool reaches_past(std::size_t begin, std::size_t end, std::size_t depth) const {
        for (std::size_t k = begin; k < end; ++k)
            if (text_of(keys_[k]).length > depth) return true;
        return false;
    }

    // Keys [begin, end) share the first `depth` bytes of their forms and the first `byte`
    // bytes of their chunks. Sorts them and marks where their groups begin.
    void sort_run(std::size_t begin, std::size_t end, std::size_t depth, unsigned byte) {
        for (;;) {
            if (end - begin < kRadixFrom) return sort_small(begin, end, depth);
            std::array<std::size_t, 256> count{};
            const unsigned shift = 56 - 8 * byte;
            for (std::size_t k = begin; k < end; ++k) ++count[(keys_[k].chunk >> shift) & 0xFF];
            if (std::find(count.begin(), count.end(), end - begin) == count.end()) {
                partition(begin, shift, count);
                std::size_t a = begin;
                for (const std::size_t size : count) {
                    if (size == 0) continue;
                    starts_[a] = 1;
                    if (size > 1) next_byte(a, a + size, depth, byte);
                    a += size;
                }
                return;
            }
            // Every key has the same byte here: look at the next one.
            if (byte < 7) {
                ++byte;
                continue;
            }
            if (!reaches_past(begin, end, depth + 8)) return sort_ending(begin, end);
            depth += 8;
            if (depth >= kDeepest) return sort_deep(begin, end, depth);
            byte = 0;
            for (auto key = at(begin); key != at(end); ++key) key->chunk = chunk_of(folded(*key), depth);
        }
    }

    // Goes on with keys that share one more byte of their chunks.
    void next_byte(std::size_t begin, std::size_t end, std::size_t depth, unsigned byte) {
        if (byte < 7) return sort_run(begin, end, depth, byte + 1);
        next_chunk(begin, end, depth);
    }

    // Goes on with keys that share their whole chunks at `depth`.
    void next_chunk(std::size_t begin, std::size_t end, std::size_t depth) {
        if (!reaches_past(begin, end, depth + 8)) return sort_ending(begin, end);
        if (depth + 8 >= kDeepest) return sort_deep(begin, end, depth + 8);
        for (auto key = at(begin); key != at(end); ++key) key->chunk = chunk_of(folded(*key), depth + 8);
        sort_run(begin, end, depth + 8, 0);
    }

    // Puts the keys in the order of one byte of their chunks, in place (each key is swapped
    // straight into the part of its byte).
    void partition(std::size_t begin, unsigned shift, const std::array<std::size_t, 256>& count) {
        std::array<std::size_t, 256> next{};
        std::array<std::size_t, 256> last{};
        std::size_t position = begin;
        for (std::size_t b = 0; b < 256; ++b) {
            next[b] = position;
            position += count[b];
            last[b] = position;
        }
        const auto digit = [shift](const Key& key) { return (key.chunk >> shift) & 0xFF; };
        for (std::size_t b = 0; b < 256; ++b) {
            while (next[b] < last[b]) {
                Key key = keys_[next[b]];
                for (std::size_t d = digit(key); d != b; d = digit(key)) std::swap(key, keys_[next[d]++]);
                keys_[next[b]++] = key;
            }
        }
    }

    void sort_small(std::size_t begin, std::size_t end, std::size_t depth) {
        std::sort(at(begin), at(end), [](const Key& a, const Key& b) { return a.chunk < b.chunk; });
        for (std::size_t a = begin; a < end;) {
            std::size_t b = a + 1;
            while (b < end && keys_[b].chunk == keys_[a].chunk) ++b;
            starts_[a] = 1;
            if (b - a > 1) next_chunk(a, b, depth);
            a = b;
        }
    }

    // Sorts a run whose folded forms agree on every byte they have, and marks its groups.
    void sort_ending(std::size_t begin, std::size_t end) {
        const std::string& first = *text_of(keys_[begin]).raw;
        // Most often every text of the run is the same text.
        if (std::all_of(at(begin + 1), at(end), [&](const Key& key) { return *text_of(key).raw == first; })) return;
        const auto before = [this](const Key& a, const Key& b) {
            const Text& x = text_of(a);
            const Text& y = text_of(b);
            return x.length != y.length ? x.length < y.length : *x.raw < *y.raw;
        };
        std::sort(at(begin), at(end), before);
        for (std::size_t k = begin + 1; k < end; ++k)
            if (before(keys_[k - 1], keys_[k])) starts_[k] = 1;
    }

    // Sorts a run whose forms share their first `depth` bytes by the rest of the forms,
    // then their bytes, and marks its groups.
    void sort_deep(std::size_t begin, std::size_t end, std::size_t depth) {
        const auto before = [this, depth](const Key& a, const Key& b) {
            if (const int c = folded(a).substr(depth).compare(folded(b).substr(depth)); c != 0) return c < 0;
            return *text_of(a).raw < *text_of(b).raw;
        };
        std::sort(at(begin), at(end), before);
        for (std::size_t k = begin + 1; k < end; ++k)
            if (before(keys_[k - 1], keys_[k])) starts_[k] = 1;
    }

    ScratchVector<char> folded_;
    ScratchVector<Text> texts_;
    ScratchVector<Key> keys_;
    ScratchVector<std::uint8_t> starts_;  // 1 where a group of equal texts begins, in sorted order
};

void rank_texts(const KeyCells& cells, ColumnOrder& order) { TextRanking(cells).assign(order); }

ColumnOrder column_order(const KeyCells& cells, bool descending, KeyClass key_class) {
    ColumnOrder order;
    order.descending = descending;
    if (key_class == KeyClass::Mixed) {
        order.ranked = false;
        order.keys.reserve(cells.size());
        for (const Value* cell : cells) order.keys.push_back(domain::make_sort_key(*cell));
        return order;
    }
    order.rank.assign(cells.size(), 0);
    switch (key_class) {
    case KeyClass::Number: rank_numbers(cells, order); break;
    case KeyClass::Date: rank_dates(cells, order); break;
    case KeyClass::Text: rank_texts(cells, order); break;
    case KeyClass::OnlyNull:
    case KeyClass::Mixed: break;
    }
    return order;
}

// A stable counting sort of the permutation by one column's ranks.
void counting_pass(ScratchVector<std::uint32_t>& permutation, ScratchVector<std::uint32_t>& scratch,
                   const ColumnOrder& order) {
    ScratchVector<std::uint32_t> start(std::size_t{order.rank_count} + 1, 0);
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

ScratchVector<std::uint32_t> sorted_permutation(const GridData& grid, std::span<const std::uint32_t> rows,
                                                std::span<const ResolvedKey> keys) {
    ScratchVector<std::uint32_t> permutation(rows.size());
    std::iota(permutation.begin(), permutation.end(), std::uint32_t{0});
    if (rows.size() < 2) return permutation;

    std::vector<ColumnOrder> orders;
    bool all_ranked = true;
    for (const ResolvedKey& key : keys) {
        const KeyCells cells = gather(grid, rows, key.column);
        const KeyClass key_class = classify(cells);
        if (key_class == KeyClass::OnlyNull) continue;  // every row ties on it
        orders.push_back(column_order(cells, key.descending, key_class));
        all_ranked = all_ranked && orders.back().ranked;
    }
    if (orders.empty()) return permutation;

    if (all_ranked) {
        // Least significant key first; each pass keeps the order of the rows it finds equal.
        ScratchVector<std::uint32_t> scratch;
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
