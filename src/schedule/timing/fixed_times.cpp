/*
 * Reads the times that note rows carry and moves a stop set's window to the front of its chain.
 * note_fixed_time and stop_group_start hand the window back through `start` and `end`, the latter
 * adjusting the values it is given, while timeset_time returns its time or none. The items
 * themselves are only read.
 */
#include "schedule/timing/fixed_times.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "schedule/notes/note_fields.hpp"
#include "schedule/timing/timing_terms.hpp"

#include <string>

namespace nuv::schedule::runtime {

using catalog::vb_val;
using catalog::byte_piece;

using namespace terms;

std::size_t note_fixed_time(std::span<const TimingItem> items, std::int64_t from, std::int64_t& start,
                            std::int64_t& end) {
    const std::size_t count = items.size();
    // A negative `from` starts at 0 and one past the end gives count, so the loop is skipped and
    // start and end stay as they were.
    std::size_t index = from <= 0 ? 0 : static_cast<std::uint64_t>(from) >= count ? count : static_cast<std::size_t>(from);
    for (; index < count; ++index) {
        const TimingItem& item = items[index];
        if (!is_stopset_row(item)) continue;
        note_time_of_day(note_text(item), item.base_time, start, end);
        return index;
    }
    return count;
}

std::optional<std::int64_t> timeset_time(const TimingItem& item) {
    if (!is_note_row(item) || !(note_text(item)).starts_with("TIMESET ")) return std::nullopt;
    const std::string resolved = notes::resolve_note_times(note_text(item), item.base_time);
    // Resolving can change the text's length; the min keeps substr from throwing when fewer than 8
    // characters remain.
    const std::string_view rest =
        domain::trim_white_space_start(std::string_view(resolved).substr(std::min<std::size_t>(8, resolved.size())));
    if (rest.size() < 8) return std::nullopt;
    std::string joined;
    // The characters between the pairs are skipped unchecked: "12:30:45" joins to "123045", and
    // times 1000 that is 123'045'000.
    for (const std::size_t at : {0, 3, 6}) {
        std::string_view piece;
        if (!byte_piece(rest, at, 2, piece)) return std::nullopt;
        joined += piece;
    }
    return packed_time_to_ms(domain::sat_mul(vb_val(joined), 1000));
}

std::size_t stop_group_start(std::span<const TimingItem> items, std::size_t index, std::int64_t& start,
                             std::int64_t& end) {
    if (index >= items.size()) return index;
    const std::size_t first = chain_first(items, index);
    const std::size_t last = chain_last(items, index);
    // A row alone in its chain keeps its window, without its own length added to the end.
    if (first == last) return index;
    for (std::size_t k = first; k < index; ++k) {
        start = domain::sat_sub(start, own_length(items[k]));
        end = domain::sat_sub(end, own_length(items[k]));
    }
    // With lengths 10, 20 and 30, the second row's window 100 to 200 first becomes 90 to 190, then
    // the whole chain's 60 moves the end to 250.
    for (std::size_t k = first; k <= last; ++k) end = domain::sat_add(end, own_length(items[k]));
    return first;
}

}  // namespace nuv::schedule::runtime
