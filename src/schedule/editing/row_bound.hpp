#pragma once
// The one bound on the rows of a row document (a clock, a template, a composition, a manual
// playlist, a day) and its refusal. Every edit that adds rows (insert, paste, substitute, a
// stop set or time set note, an import, a generated day) is checked against it before
// anything changes, so that no request, file or template can make the server hold more rows
// than a station plays: every row costs the open document and the snapshot of its undo
// history that matches it, and copying a day onto its own end a few times would otherwise
// take all memory.
//
// The bound is on growth: a document stored with more rows (by another program) still opens,
// and may still lose rows or have some replaced by as many.

#include "domain/result.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nuv::schedule::editing {

// The most rows a row document holds: ten times a busy day's (a day of three-minute songs
// with its notes and breaks holds about a thousand), so no real document comes near it.
inline constexpr std::size_t kMaxRows = 10'000;

// The documents, as a refusal names them.
enum class RowDocument : std::uint8_t { Clock, Template, Composition, Playlist, Day };

// The document with its article, as the refusal says it: "un Clock", "un template", "una
// composizione", "una playlist", "un giorno".
std::string_view document_noun(RowDocument document);

// "troppe righe: {noun} ne tiene al più {bound}", the refusal of every edit that would take
// the document past the bound (a reader may add what it was reading after it).
std::string too_many_rows(RowDocument document, std::size_t bound = kMaxRows);

// Whether a document of `size` rows may take `added` rows while `removed` of its own go:
// yes when it ends with at most `bound` rows, or with no more rows than it has.
bool rows_fit(std::size_t size, std::size_t added, std::size_t removed = 0, std::size_t bound = kMaxRows);

// What an edit that adds rows answers: its value, or its refusal's text.
template <class T>
using Bounded = Result<T, std::string>;

// rows_fit, refused with too_many_rows.
Bounded<void> room_for(RowDocument document, std::size_t size, std::size_t added,
                                   std::size_t removed = 0);

}  // namespace nuv::schedule::editing
