/*
 * Judges an edit by row counts alone and words the Italian refusal, which room_for builds only
 * when rows_fit says no.
 */
#include "schedule/editing/row_bound.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::schedule::editing {

std::string_view document_noun(RowDocument document) {
    switch (document) {
    case RowDocument::Clock: return "un Clock";
    case RowDocument::Template: return "un template";
    case RowDocument::Composition: return "una composizione";
    case RowDocument::Playlist: return "una playlist";
    // Shares the final return, which also answers for a value outside the enum.
    case RowDocument::Day: break;
    }
    return "un giorno";
}

std::string too_many_rows(RowDocument document, std::size_t bound) {
    return fmt::format("troppe righe: {} ne tiene al più {}", document_noun(document), bound);
}

bool rows_fit(std::size_t size, std::size_t added, std::size_t removed, std::size_t bound) {
    // Keeps size - removed from wrapping below zero.
    removed = std::min(removed, size);
    // Past here the document grows: 9,998 rows taking 5 for 3 pass at the default bound (9,995 <=
    // 9,995), while 6 for 3 fail.
    if (added <= removed) return true;
    // Compared without a sum, which a client's count could wrap.
    return added <= bound && size - removed <= bound - added;
}

Bounded<void> room_for(RowDocument document, std::size_t size, std::size_t added, std::size_t removed) {
    if (!rows_fit(size, added, removed)) return fail(too_many_rows(document));
    return {};
}

}  // namespace nuv::schedule::editing
