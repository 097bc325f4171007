/*
 * Decides, for one constraint, which elements are in its selection and which count as the same,
 * and whether an element may play at a given date and hour. Membership checks the table first,
 * then the values of the constraint's field. Sameness is expressed both as a comparison of two
 * elements and as keys or a flag worked out for one, and the two forms have to agree. From it come
 * lists of a selection's plays by name, built in the shared context on first request and extended
 * when a play is added later. Validity is read from a row once and then tested as often as needed.
 */
#include "generate/rules/rule_predicates.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"
#include "generate/params/rule_field_values.hpp"
#include "generate/params/validity_dates.hpp"
#include "generate/plan/plan_records.hpp"
#include "generate/rules/element_texts.hpp"
#include "schedule/timing/validity.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>
#include <string>
#include <tuple>
#include <unordered_set>

namespace nuv::generate::rules {

namespace {

// The tables a rule covers when it names none. An element of another table is then outside its
// selections, whatever its values.
constexpr std::array<std::string_view, 7> kDefaultTables = {"dcp",      "clips",     "songs",           "programs",
                                                            "announces", "voiceover", "programs_segment"};
// The weekdays' hour columns from Monday, then the months and the two dates.
constexpr std::array<std::string_view, 10> kValidityColumns = {
    "validhoursweekly1", "validhoursweekly2", "validhoursweekly3", "validhoursweekly4", "validhoursweekly5",
    "validhoursweekly6", "validhoursweekly7", "validmonths",       "validityfrom",      "validityto"};

// A value read as a whole number for the numeric selections: trimmed, an optional sign and
// digits; anything else, the empty text included, is 0.
std::int64_t selection_number(std::string_view text) {
    // Text that is no number takes part as 0 rather than being left out: "abc" is in a range of 0
    // to 5 but not in one of 1 to 5.
    return domain::parse_i64_exact(domain::trim_white_space(text)).value_or(0);
}

// Both ends belong to the range, so equal ends select a single value, and a minimum above the
// maximum selects nothing.
bool within(std::int64_t value, const RuleConstraint& constraint) {
    return constraint.value_min <= value && value <= constraint.value_max;
}

// The ids of the sets, of the table, of the filter a FILTER-FLD constraint names; none when the
// plan has no such set.
const std::unordered_set<std::int64_t>* filter_ids(const RuleContext& context, const RuleConstraint& constraint,
                                                   std::string_view table) {
    // For this field value_min holds the filter's id, not the start of a range. The table is
    // lowered to match the keys of the map. The pointer leads into the context, so nothing is
    // copied per candidate.
    const auto ids = context.filter_set_ids.find({constraint.value_min, domain::ascii_lower(table)});
    return ids == context.filter_set_ids.end() ? nullptr : &ids->second;
}

// Shifts the bits as unsigned, so a set top bit is not dragged along. The bit has to be between 0
// and 63; callers pass a month or an hour. With bits 5, bits 0 and 2 are set and bit 1 is not.
bool bit_set(std::int64_t bits, std::int64_t bit) { return ((static_cast<std::uint64_t>(bits) >> bit) & 1U) != 0; }

// Compares exactly, so both lists have to be in the same case already. An empty list shares
// nothing, hence two elements without names are not the same.
bool share_a_name(const std::vector<std::string>& left, const std::vector<std::string>& right) {
    return std::any_of(left.begin(), left.end(), [&](const std::string& name) {
        return std::find(right.begin(), right.end(), name) != right.end();
    });
}

}  // namespace

// A table named by the rule replaces the default list rather than adding to it, so it may also be
// one the list lacks.
bool table_in_scope(std::string_view table, std::string_view from) {
    if (!from.empty()) return domain::equals_ascii_ci(table, from);
    return std::any_of(kDefaultTables.begin(), kDefaultTables.end(),
                       [&](std::string_view name) { return domain::equals_ascii_ci(table, name); });
}

bool constraint_member(const RuleContext& context, const RuleConstraint& constraint, std::string_view from,
                       const Candidate& candidate) {
    // Comes before the test for a step, so that a step constraint, which looks at no value, is
    // still held to the rule's tables.
    if (!table_in_scope(candidate.table, from)) return false;
    if (rule_type_of(constraint.rule_type) == RuleType::Step) return true;
    // The values the selection looks at: the empty text alone for a constraint without a
    // value of its own; else the element's titles, artists (the empty text for none), id or
    // value of the field. Read in place: a run asks this of every candidate and play.
    const auto test = [&](std::span<const std::string> values) {
        // One matching value is enough: an element with several titles or artists is in the
        // selection as soon as one of them fits.
        if (field_class(constraint.field_code) == FieldClass::Numeric)
            return std::any_of(values.begin(), values.end(),
                               [&](const std::string& value) { return within(selection_number(value), constraint); });
        switch (constraint.field_code) {
        case RuleFieldCode::National:
            return constraint.undefined || std::find(values.begin(), values.end(), constraint.value) != values.end();
        case RuleFieldCode::FilterField: {
            const std::unordered_set<std::int64_t>* ids = filter_ids(context, constraint, candidate.table);
            return ids && std::any_of(values.begin(), values.end(), [&](const std::string& value) {
                       return ids->contains(selection_number(value));
                   });
        }
        default:
            return constraint.undefined || std::any_of(values.begin(), values.end(), [&](const std::string& value) {
                       return domain::equals_ascii_ci(value, constraint.value);
                   });
        }
    };
    static const std::string nothing;
    // Without a value of its own, a text constraint takes in every element in scope, while a
    // numeric one takes them in only if its range holds 0, since the empty text reads as 0.
    if (constraint.undefined) return test(std::span(&nothing, 1));
    switch (constraint.field_code) {
    case RuleFieldCode::Title: {
        // Room for the texts when the run has not worked them out yet. The reference returned may
        // point into it, so it has to outlive the test.
        ElementTexts spare;
        return test(texts_of(context, candidate, spare).titles);
    }
    case RuleFieldCode::Artist: {
        ElementTexts spare;
        const std::vector<std::string>& artists = texts_of(context, candidate, spare).artists;
        return artists.empty() ? test(std::span(&nothing, 1)) : test(artists);
    }
    // The numbers below are read as numbers: written out as text, each would read back the same.
    case RuleFieldCode::FilterField: {
        const std::unordered_set<std::int64_t>* ids = filter_ids(context, constraint, candidate.table);
        return ids && ids->contains(candidate.id);
    }
    case RuleFieldCode::Length: return within(element_length(*candidate.row), constraint);
    default: {
        if (field_class(constraint.field_code) == FieldClass::Numeric)
            return within(selection_number(own_column_text(*candidate.row, constraint.field_code)), constraint);
        const std::string value = rule_field_value(*candidate.row, constraint.field_code, constraint.string_number);
        return test(std::span(&value, 1));
    }
    }
}

// Mode 0 makes the id decide whatever the field is, which is why the functions below ask this
// before they look at the field code.
bool same_by_id(const RuleConstraint& constraint) {
    return constraint.selection_mode == 0 || constraint.field_code == RuleFieldCode::Id;
}

// A minimum separation counts here only with distance type 0 or 1. An unknown rule type gives no
// value and so compares unequal to both types.
bool visits_plays(const RuleConstraint& constraint) {
    const std::optional<RuleType> type = rule_type_of(constraint.rule_type);
    return type == RuleType::Offset ||
           (type == RuleType::MinimumSeparation && (constraint.distance_type == 0 || constraint.distance_type == 1));
}

// Says how the plays that are the same can be found without walking the selection. A title
// constraint in mode 0 gives Id; in another mode it gives Names without a value of its own and
// Fixed with one. None leaves the caller to compare play by play.
SameLookup same_lookup(const RuleConstraint& constraint) {
    if (same_by_id(constraint)) return SameLookup::Id;
    if (constraint.field_code != RuleFieldCode::Title && constraint.field_code != RuleFieldCode::Artist)
        return SameLookup::None;
    return constraint.undefined ? SameLookup::Names : SameLookup::Fixed;
}

// The caller supplies `spare` and has to keep it as long as it uses the result, which may point
// into it.
const std::vector<std::string>& same_names(RuleContext& context, const RuleConstraint& constraint,
                                           const Candidate& candidate, ElementTexts& spare) {
    if (constraint.field_code == RuleFieldCode::Artist) return expanded_artists(context, candidate);
    return texts_of(context, candidate, spare).titles;
}

namespace {

// Calls `use` with each of the element's same_names once, read in place: the lookups are
// built from every play of a selection, and a copy of each play's names costs more than the
// rest of the work.
template <class Use>
void for_each_same_name(RuleContext& context, const RuleConstraint& constraint, const Candidate& element, Use use) {
    ElementTexts spare;
    const std::vector<std::string>& names = same_names(context, constraint, element, spare);
    // A name is used only where it first occurs: for a, b, a the third is found again at the first
    // place and skipped. Otherwise a play would stand twice in that name's list.
    for (std::size_t n = 0; n < names.size(); ++n)
        if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(n), names[n]) ==
            names.begin() + static_cast<std::ptrdiff_t>(n))
            use(names[n]);
}

}  // namespace

// The list has to be ascending already. The play goes behind those of equal date and time: a new
// 20 among 10, 20, 20, 30 lands before the 30. As a newly recorded play has the highest index,
// ties stay ascending by index too.
void insert_in_time_order(const std::vector<HistoryEntry>& plays, std::vector<std::size_t>& list, std::size_t play) {
    const auto place = std::partition_point(list.begin(), list.end(), [&](std::size_t other) {
        return std::tie(plays[other].date, plays[other].time_ms) <= std::tie(plays[play].date, plays[play].time_ms);
    });
    list.insert(place, play);
}

// False means that the lists give no answer and the caller has to walk the whole selection; true
// with no lists means that no play is the same. A play that shares two names with the candidate
// stands in two of the lists, so a caller that merges them has to count it once. The pointers lead
// into the context.
bool same_plays(RuleContext& context, ConstraintRef ref, const RuleConstraint& constraint, const Candidate& candidate,
                std::vector<const std::vector<std::size_t>*>& lists) {
    lists.clear();
    const SameLookup lookup = same_lookup(constraint);
    if (!context.plays_in_time_order || (lookup != SameLookup::Names && lookup != SameLookup::Fixed)) return false;
    const auto selection = context.selection_plays.find(ref);
    if (selection == context.selection_plays.end()) return false;
    const std::vector<HistoryEntry>& plays = context.history.plays;
    if (lookup == SameLookup::Fixed) {
        // The entry stays even if no play matches, so an empty result is not worked out again for
        // the next candidate.
        auto [fixed, made] = context.same_fixed_plays.try_emplace(ref);
        if (made)
            for (const std::size_t i : selection->second) {
                const Candidate play = play_candidate(context, plays[i]);
                // The play is compared with itself because a constraint with its own title or
                // artist reads only the first of the two elements.
                if (same_for_constraint(context, constraint, play, play)) fixed->second.push_back(i);
            }
        lists.push_back(&fixed->second);
        return true;
    }
    const auto [by_name, made] = context.same_name_plays.try_emplace(ref);
    if (made) {
        // The lists by name, named apart from the binding: a lambda may not capture one.
        auto& names = by_name->second;
        for (const std::size_t i : selection->second)
            for_each_same_name(context, constraint, play_candidate(context, plays[i]),
                               [&names, i](const std::string& name) { names[name].push_back(i); });
    }
    // Each play is under each of its names once, and each list is in the selection's order.
    // The candidate's names are read in place.
    ElementTexts spare;
    for (const std::string& name : same_names(context, constraint, candidate, spare)) {
        const auto listed = by_name->second.find(name);
        // Looked up with find so that a candidate's unknown name adds no empty list. The second
        // check keeps a list from being handed out twice when the candidate repeats a name.
        if (listed != by_name->second.end() && std::find(lists.begin(), lists.end(), &listed->second) == lists.end())
            lists.push_back(&listed->second);
    }
    return true;
}

// Call it once the play is in the history, and only for a play in the constraint's selection,
// which is not checked here. Only lists already built are extended. Creating an entry here would
// make same_plays take it for complete and miss all earlier plays; a list not built yet is filled
// from selection_plays, which therefore needs the play as well.
void index_same_play(RuleContext& context, ConstraintRef ref, const RuleConstraint& constraint, std::size_t play) {
    const std::vector<HistoryEntry>& plays = context.history.plays;
    if (const auto fixed = context.same_fixed_plays.find(ref); fixed != context.same_fixed_plays.end()) {
        const Candidate candidate = play_candidate(context, plays[play]);
        if (same_for_constraint(context, constraint, candidate, candidate)) insert_in_time_order(plays, fixed->second, play);
    }
    if (const auto by_name = context.same_name_plays.find(ref); by_name != context.same_name_plays.end())
        for_each_same_name(context, constraint, play_candidate(context, plays[play]), [&](const std::string& name) {
            insert_in_time_order(plays, by_name->second[name], play);
        });
}

// The two elements are not interchangeable: where the constraint has its own value, only `other`
// is compared with it and the candidate plays no part.
bool same_for_constraint(RuleContext& context, const RuleConstraint& constraint, const Candidate& other,
                         const Candidate& candidate) {
    if (same_by_id(constraint)) return other.id == candidate.id;
    const RuleFieldCode code = constraint.field_code;
    if (code == RuleFieldCode::Title) {
        ElementTexts other_spare;
        const std::vector<std::string>& titles = texts_of(context, other, other_spare).titles;
        if (!constraint.undefined)
            return std::any_of(titles.begin(), titles.end(), [&](const std::string& title) {
                return domain::equals_ascii_ci(title, constraint.value);
            });
        ElementTexts candidate_spare;
        return share_a_name(titles, texts_of(context, candidate, candidate_spare).titles);
    }
    if (code == RuleFieldCode::Artist) {
        const std::vector<std::string>& others = expanded_artists(context, other);
        if (constraint.undefined) return share_a_name(others, expanded_artists(context, candidate));
        // The value stands for its whole packet: `other` is the same if one of its expanded
        // artists is in the packet.
        return share_a_name(others, artist_packet(context.history, constraint.value));
    }
    // The candidate is not read here even when the constraint has no value: with a range of 5 to
    // 9, a play with 7 is the same for every candidate.
    if (field_class(code) == FieldClass::Numeric)
        return within(catalog::vb_clng(rule_field_value(*other.row, code, constraint.string_number)), constraint);
    if (code == RuleFieldCode::National) {
        const std::string expected =
            constraint.undefined ? rule_field_value(*candidate.row, code, 0) : constraint.value;
        // Any number but 0 in the column counts as "1", so -1 and 1 compare alike.
        return expected == (row_int(*other.row, "national") != 0 ? "1" : "0");
    }
    if (code == RuleFieldCode::FilterField) return false;
    const std::string expected = constraint.undefined
                                     ? rule_field_value(*candidate.row, code, constraint.string_number)
                                     : constraint.value;
    return domain::equals_ascii_ci(expected, rule_field_value(*other.row, code, constraint.string_number));
}

// Tells which part of same_keys' result holds the answer. Flag covers the cases where
// same_for_constraint ignores the candidate, Keys those where both elements count. A change to one
// of the three functions has to be carried into the others.
SameBy same_by(const RuleConstraint& constraint) {
    if (same_by_id(constraint)) return SameBy::Keys;
    if (constraint.field_code == RuleFieldCode::FilterField) return SameBy::Never;
    if (field_class(constraint.field_code) == FieldClass::Numeric) return SameBy::Flag;
    return constraint.undefined ? SameBy::Keys : SameBy::Flag;
}

namespace {

// The next number is the size of the map, so numbers stay unique only as long as no entry is
// removed. Constraints share the numbering, which does no harm as keys are compared within one
// constraint.
std::int64_t key_number(RuleContext& context, std::string_view name) {
    const auto found = context.key_numbers.find(std::string(name));
    if (found != context.key_numbers.end()) return found->second;
    const auto number = static_cast<std::int64_t>(context.key_numbers.size());
    context.key_numbers.emplace(std::string(name), number);
    return number;
}

// Names numbered 4, 2, 4 become 2, 4. The sort has to come first, since unique drops only
// neighbours, and it gives elements with the same names equal lists, whatever their order.
std::vector<std::int64_t> key_numbers(RuleContext& context, const std::vector<std::string>& names) {
    std::vector<std::int64_t> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) keys.push_back(key_number(context, name));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

}  // namespace

SameKeys same_keys(RuleContext& context, const RuleConstraint& constraint, const Candidate& element) {
    // Each case reads what same_for_constraint compares, on one side.
    SameKeys same;
    if (same_by_id(constraint)) {
        // The id goes in as it is, beside no numbered names: a constraint uses one kind of key or
        // the other.
        same.keys.push_back(element.id);
        return same;
    }
    const RuleFieldCode code = constraint.field_code;
    if (code == RuleFieldCode::Title) {
        ElementTexts spare;
        const std::vector<std::string>& titles = texts_of(context, element, spare).titles;
        if (constraint.undefined)
            same.keys = key_numbers(context, titles);
        else
            same.flag = std::any_of(titles.begin(), titles.end(), [&](const std::string& title) {
                return domain::equals_ascii_ci(title, constraint.value);
            });
        return same;
    }
    if (code == RuleFieldCode::Artist) {
        const std::vector<std::string>& artists = expanded_artists(context, element);
        if (constraint.undefined)
            same.keys = key_numbers(context, artists);
        else
            same.flag = share_a_name(artists, artist_packet(context.history, constraint.value));
        return same;
    }
    if (field_class(code) == FieldClass::Numeric) {
        same.flag = within(catalog::vb_clng(rule_field_value(*element.row, code, constraint.string_number)), constraint);
        return same;
    }
    if (code == RuleFieldCode::National) {
        const bool national = row_int(*element.row, "national") != 0;
        if (constraint.undefined)
            same.keys.push_back(national ? 1 : 0);
        else
            same.flag = constraint.value == (national ? "1" : "0");
        return same;
    }
    if (code == RuleFieldCode::FilterField) return same;
    const std::string value = rule_field_value(*element.row, code, constraint.string_number);
    // Lowered before numbering, so that equal numbers mean the same as the comparison without
    // regard to case in same_for_constraint.
    if (constraint.undefined)
        same.keys.push_back(key_number(context, domain::ascii_lower(value)));
    else
        same.flag = domain::equals_ascii_ci(constraint.value, value);
    return same;
}

ValidityColumns validity_columns() { return ValidityColumns(kValidityColumns); }

Validity read_validity(const StoredRow& row, ValidityColumns& columns) {
    const auto texts = columns.read(row);
    // A column without text stays unset and leaves the element open. Bits of 0 are something else:
    // they would close every hour or month.
    const auto bits = [](const std::optional<std::string_view>& text) -> std::optional<std::int64_t> {
        if (!text) return std::nullopt;
        return schedule::validity_bits(*text);
    };
    Validity validity;
    // The positions follow kValidityColumns: 0 to 6 are the weekdays, 7 the months, 8 and 9 the
    // dates. Reordering that array means changing these numbers.
    for (std::size_t day = 0; day < validity.week_hours.size(); ++day) validity.week_hours[day] = bits(texts[day]);
    validity.months = bits(texts[7]);
    if (texts[8]) validity.from = params::validity_date(*texts[8]);
    if (texts[9]) validity.to = params::validity_date(*texts[9]);
    return validity;
}

// Makes a column reader for this one row. A loop over many rows should make it once and pass it to
// the overload above.
Validity read_validity(const StoredRow& row) {
    ValidityColumns columns = validity_columns();
    return read_validity(row, columns);
}

// Weekdays count from 1 for Monday and are shifted to index week_hours. A time beyond the day is
// held to its last hour without moving the date: 90,000,000 ms is hour 25 and becomes 23.
ValidityMoment validity_moment(const domain::Date& date, std::int64_t time_ms) {
    return {date, static_cast<std::size_t>(domain::iso_weekday(date) - 1),
            std::clamp<std::int64_t>(time_ms / 3'600'000, 0, 23)};
}

bool valid_at(const Validity& validity, const ValidityMoment& moment) {
    // Bit 1 is January and bit 12 December; bit 0 is not read.
    if (validity.months && !bit_set(*validity.months, moment.date.month)) return false;
    if (const auto& hours = validity.week_hours[moment.weekday]; hours && !bit_set(*hours, moment.hour)) return false;
    // Both dates are themselves allowed, as only a day before the first or after the last is
    // refused.
    if (validity.from && moment.date < *validity.from) return false;
    if (validity.to && moment.date > *validity.to) return false;
    return true;
}

// Tries each hour of the date and sets its bit. An element open only in hours 6 and 7 of that
// weekday gives 64 + 128 = 192, an unrestricted one has the lowest 24 bits set, and one whose
// month or dates rule the day out gives 0.
std::uint32_t valid_hours(const Validity& validity, const domain::Date& date) {
    ValidityMoment moment = validity_moment(date, 0);
    std::uint32_t hours = 0;
    for (; moment.hour < 24; ++moment.hour)
        if (valid_at(validity, moment)) hours |= std::uint32_t{1} << moment.hour;
    return hours;
}

bool valid_at(const Validity& validity, const domain::Date& date, std::int64_t time_ms) {
    return valid_at(validity, validity_moment(date, time_ms));
}

// Reads all the validity columns anew on each call, so it suits a single question; for repeated
// ones keep the Validity.
bool valid_at(const StoredRow& row, const domain::Date& date, std::int64_t time_ms) {
    return valid_at(read_validity(row), date, time_ms);
}

}  // namespace nuv::generate::rules
