#pragma once
// The titles and artists by which the rule checks tell whether two elements are the same: a
// song is also known by the titles of its packet companions and by the artists it shares with
// other songs, and an artist by the artists of its packets.

#include "catalog/tables/row_map.hpp"
#include "generate/history/candidate_history.hpp"
#include "generate/rules/rule_context.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::generate::rules {

// Whether the table (lower case) is "songs", ASCII case ignored.
bool is_songs_table(std::string_view table);

// The "title" column in Unicode lower case; for songs followed by the names of the songs that
// the history's song packets relate to the id.
std::vector<std::string> element_titles(const CandidateHistory& history, std::string_view table,
                                        const StoredRow& row, std::int64_t id);

// The "artist" column in Unicode lower case; for songs followed by the names of the id's artist
// links whose song is 0 or the id itself, each once; empty names removed.
std::vector<std::string> element_artists(const CandidateHistory& history, std::string_view table,
                                         const StoredRow& row, std::int64_t id);

// Both of the above, as a run keeps them per row.
ElementTexts element_texts(const CandidateHistory& history, std::string_view table, const StoredRow& row,
                           std::int64_t id);

// The artists of the packets of the name (Unicode lower-cased), the name first unless the
// packets hold it; the name alone when it is in no packet.
std::vector<std::string> artist_packet(const CandidateHistory& history, std::string_view name);

// The union, in order and each once, of artist_packet of every element artist; kept in the
// context's artist cache under (table, id) from its first use on.
const std::vector<std::string>& expanded_artists(RuleContext& context, const Candidate& candidate);

// The candidate's texts: its own when the run worked them out, else worked out into `spare`.
const ElementTexts& texts_of(const RuleContext& context, const Candidate& candidate, ElementTexts& spare);

// The texts of an element row of the run (one the plan or a play holds), worked out the
// first time the run meets the row.
const ElementTexts& run_texts(RuleContext& context, std::string_view table, const StoredRow& row,
                              std::int64_t id);

// The play as a candidate of the predicates, with the texts of its element.
Candidate play_candidate(RuleContext& context, const HistoryEntry& play);

}  // namespace nuv::generate::rules
