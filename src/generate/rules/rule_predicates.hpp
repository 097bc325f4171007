#pragma once
// The questions every rule check asks of an element: is its table in the rule's scope, is it
// in a constraint's selection, is it the same as another for the constraint, may it play on
// the day at that time.

#include "catalog/tables/row_map.hpp"
#include "domain/date.hpp"
#include "generate/rules/rule_context.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace nuv::generate {
struct RuleConstraint;
}

namespace nuv::generate::rules {

// With an empty `from`, the default tables dcp, clips, songs, programs, announces, voiceover
// and programs_segment; else the table `from` names. ASCII case ignored.
bool table_in_scope(std::string_view table, std::string_view from);

// Whether the element is in the constraint's selection: its table in scope and, Step aside,
// its value of the constraint's field within the limits (numbers), equal to the constraint's
// value (texts, ASCII case ignored; NATIONAL exactly), or its id among the rows of the filter
// the constraint names (FILTER-FLD). A constraint without a value of its own selects every
// element in scope.
bool constraint_member(const RuleContext& context, const RuleConstraint& constraint, std::string_view from,
                       const Candidate& candidate);

// Whether two elements are the same for the constraint exactly when their ids are: without a
// selection mode, or for the ID field.
bool same_by_id(const RuleConstraint& constraint);

// Whether the constraint's test walks the plays of its selection: a Minimum separation in
// time or days, an Offset. Only those constraints keep their selection's plays.
bool visits_plays(const RuleConstraint& constraint);

// How the plays that are the same as a candidate for the constraint can be found without
// testing each: by the id, by a shared name (title or artist, the constraint having none of
// its own), or as the same plays for every candidate (the constraint's own title or artist).
enum class SameLookup : std::uint8_t { Id, Names, Fixed, None };
SameLookup same_lookup(const RuleConstraint& constraint);

// For a Names constraint: the names of the element, one of which another element shares
// exactly when the two are the same (its lower-case titles, or its expanded artists), read
// in place: in the context, or in `spare` when the run has not kept the element's texts.
const std::vector<std::string>& same_names(RuleContext& context, const RuleConstraint& constraint,
                                           const Candidate& candidate, ElementTexts& spare);

// For a Names or Fixed constraint, with the plays in time order: the lists of plays of the
// constraint's selection that are the same as the candidate (a list the context keeps per
// name, or the one of the constraint), each ascending like the selection; a play may be on
// more than one. False otherwise: the caller tests the selection.
bool same_plays(RuleContext& context, ConstraintRef ref, const RuleConstraint& constraint, const Candidate& candidate,
                std::vector<const std::vector<std::size_t>*>& lists);

// Puts the play just recorded into the lookups made for the constraint, after every play of
// the lists at or before its date and time.
void index_same_play(RuleContext& context, ConstraintRef ref, const RuleConstraint& constraint, std::size_t play);

// Inserts the play into the list (ascending by date and time) after every play at or before
// its date and time.
void insert_in_time_order(const std::vector<HistoryEntry>& plays, std::vector<std::size_t>& list, std::size_t play);

// Whether `other` (a row of the day or a play) counts as the same element as the candidate
// for the constraint: the same id, or for a constraint with a selection mode the same title,
// artist (packets included) or value of the field.
bool same_for_constraint(RuleContext& context, const RuleConstraint& constraint, const Candidate& other,
                         const Candidate& candidate);

// How a constraint's sameness reads as keys (same_keys): by shared keys, by the other
// element's flag alone (the constraint's own value decides), or never (a filter field).
enum class SameBy : std::uint8_t { Keys, Flag, Never };
SameBy same_by(const RuleConstraint& constraint);

// The element's sameness keys for the constraint: same_for_constraint(other, candidate) is
// the other's flag for SameBy::Flag, and for SameBy::Keys whether the two share a key. Keys
// of names and values are numbered in the context, so that they compare as numbers.
SameKeys same_keys(RuleContext& context, const RuleConstraint& constraint, const Candidate& element);

// The months, weekly hours and dates of the row; the dates in either form the catalog and
// the day's rows carry them.
Validity read_validity(const StoredRow& row);
// The same for many rows, the columns found once per table.
using ValidityColumns = ColumnReader<10>;
ValidityColumns validity_columns();
Validity read_validity(const StoredRow& row, ValidityColumns& columns);

// Whether the element may play on the date at the time (ms from the start of the day): its
// month bit, the bit of the hour in the weekday's column (the hour held to 0-23) and its
// date range. A blank column, or a date that does not read, does not restrict.
bool valid_at(const Validity& validity, const domain::Date& date, std::int64_t time_ms);
bool valid_at(const StoredRow& row, const domain::Date& date, std::int64_t time_ms);

// A date and time as valid_at reads them, worked out once for the thousands of candidates
// of a slot.
struct ValidityMoment {
    domain::Date date;
    std::size_t weekday = 0;  // Monday 0
    std::int64_t hour = 0;    // 0-23
};
ValidityMoment validity_moment(const domain::Date& date, std::int64_t time_ms);
bool valid_at(const Validity& validity, const ValidityMoment& moment);

// The hours of the date at which valid_at holds: bit h for hour h (0-23). Every slot of a run
// is on the run's date, so a candidate's validity for the run is these 24 bits.
std::uint32_t valid_hours(const Validity& validity, const domain::Date& date);

}  // namespace nuv::generate::rules
