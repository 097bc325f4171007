/*
 * Chooses the row of a candidate set that may fill one slot, testing each row against the
 * constraints of the slot's rules. build_context comes first: it copies the history's plays and
 * lists, for each rule constraint, the plays it concerns; the plan and the history are held by
 * pointer and must outlive the context. check_candidate drops rows not valid at the slot, sorts
 * the others by a key, may shuffle the head of the list and returns the first row without a
 * violation. Once an element is placed, record_play must be told, since the next check reads its
 * play lists, latest plays and placed counts.
 */
#include "generate/reference/reference_rules.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/text.hpp"
#include "generate/reference/reference_readings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace nuv::generate::reference {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kDay = 86'400'000;

// Rule values come from stored rule details: every sum and product saturates instead of
// wrapping, as the production checks do.
std::int64_t add(std::int64_t a, std::int64_t b) {
    // A sum overflows only when both terms have the same sign, so the sign of b alone tells which
    // end to saturate at.
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMax : kMin;
    return r;
}
std::int64_t sub(std::int64_t a, std::int64_t b) {
    // A difference overflows only when the signs differ: taking away a negative b goes past the
    // top, a positive one past the bottom.
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? kMax : kMin;
    return r;
}
std::int64_t mul(std::int64_t a, std::int64_t b) {
    // Neither factor can be zero when a product overflows, so equal signs mean the top and
    // different signs the bottom.
    std::int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) return (a < 0) == (b < 0) ? kMax : kMin;
    return r;
}
// The negative of the smallest value has no signed form, so it becomes the largest one; a plain
// minus would be undefined behaviour.
std::int64_t abs_of(std::int64_t a) { return a == kMin ? kMax : (a < 0 ? -a : a); }

// An element under test or one it is compared with. The row is borrowed, so the map it points to
// must outlive the Cand.
struct Cand {
    std::string table;
    const catalog::RowMap* row;
    std::int64_t id;
};

// The fields compared as numbers against value_min and value_max, both ends included; other fields
// are compared by text or have their own branch in the checks.
bool is_numeric(RuleFieldCode code) {
    switch (code) {
    case RuleFieldCode::Layer: case RuleFieldCode::Mood: case RuleFieldCode::Energy: case RuleFieldCode::Bpm:
    case RuleFieldCode::Year: case RuleFieldCode::TextureIn: case RuleFieldCode::TextureOut:
    case RuleFieldCode::Length:
        return true;
    default:
        return false;
    }
}

// Fields for which check_candidate passes over a constraint when the candidate has no text there.
// A song without a composer, for example, is not refused by a range constraint on the composer.
bool skips_when_empty(RuleFieldCode code) {
    switch (code) {
    case RuleFieldCode::Title: case RuleFieldCode::Category: case RuleFieldCode::GroupName:
    case RuleFieldCode::SoundCode: case RuleFieldCode::Artist: case RuleFieldCode::Album: case RuleFieldCode::Label:
    case RuleFieldCode::Composer: case RuleFieldCode::Country: case RuleFieldCode::Voice: case RuleFieldCode::String:
        return true;
    default:
        return false;
    }
}

// Trimmed, optional sign, decimal; 0 when it does not read.
std::int64_t read_integer(std::string_view text) {
    text = domain::trim_white_space(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    // The whole text has to be read: "12a" and a number too large for 64 bits both give 0.
    // from_chars takes a minus but no plus, hence the plus is removed before.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return 0;
    return value;
}

std::string field_value(const catalog::RowMap& row, const RuleConstraint& c) {
    return field_text(row, c.field_code, c.string_number);
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The element's own title in lower case comes first, then, for a song, the related names of its
// packet as they are stored. The list is never empty: a missing title still gives one entry.
std::vector<std::string> element_titles(const ReferenceContext& ctx, const Cand& c) {
    std::vector<std::string> titles{domain::to_lower_unicode(catalog::row_text(*c.row, "title"))};
    if (domain::equals_ascii_ci(c.table, "songs")) {
        const auto node = ctx.history->song_packets.find(c.id);
        if (node != ctx.history->song_packets.end())
            for (const auto& [song, name] : node->second.related) titles.push_back(name);
    }
    return titles;
}

// The row's own artist in lower case, then the linked names not listed yet. A link counts when its
// song is 0 or this very song.
std::vector<std::string> element_artists(const ReferenceContext& ctx, const Cand& c) {
    std::vector<std::string> artists{domain::to_lower_unicode(catalog::row_text(*c.row, "artist"))};
    if (domain::equals_ascii_ci(c.table, "songs")) {
        const auto links = ctx.history->song_artist_links.find(c.id);
        if (links != ctx.history->song_artist_links.end())
            for (const ArtistLink& link : links->second)
                if ((link.song == 0 || link.song == c.id) && !contains(artists, link.name)) artists.push_back(link.name);
    }
    // Empty names go, or two elements without an artist would count as having the same one. The
    // list can therefore be empty, which constraint_member turns back into one empty text.
    std::erase(artists, std::string{});
    return artists;
}

// The name in lower case with the other names of its packet. The name itself is in the result
// whether or not the packet lists it, and a name without a packet stands alone.
std::vector<std::string> artist_packet(const ReferenceContext& ctx, std::string_view name) {
    const std::string lowered = domain::to_lower_unicode(name);
    const auto found = ctx.history->artist_packets.find(lowered);
    if (found == ctx.history->artist_packets.end()) return {lowered};
    std::vector<std::string> names;
    if (!contains(found->second, lowered)) names.push_back(lowered);
    names.insert(names.end(), found->second.begin(), found->second.end());
    return names;
}

std::vector<std::string> expanded_artists(ReferenceContext& ctx, const Cand& c) {
    // The result is kept per lower-case table and id and is not worked out again, so the artists
    // of an element must not change during the life of the context.
    const ElementId key{domain::to_lower_unicode(c.table), c.id};
    if (const auto hit = ctx.artist_cache.find(key); hit != ctx.artist_cache.end()) return hit->second;
    std::vector<std::string> all;
    for (const std::string& artist : element_artists(ctx, c))
        for (std::string& name : artist_packet(ctx, artist))
            if (!contains(all, name)) all.push_back(std::move(name));
    ctx.artist_cache[key] = all;
    return all;
}

// A rule that names a table covers that table only; one that names none covers just the seven
// tables listed here, not every table.
bool table_in_scope(std::string_view table, std::string_view from) {
    if (!from.empty()) return domain::equals_ascii_ci(table, from);
    for (std::string_view t : {"dcp", "clips", "songs", "programs", "announces", "voiceover", "programs_segment"})
        if (domain::equals_ascii_ci(table, t)) return true;
    return false;
}

// Tells whether a constraint concerns an element. For a range constraint a "no" is itself the
// violation; step works without the answer, and the other types let the element pass. The same
// test decides which plays enter a constraint's list.
bool constraint_member(const ReferenceContext& ctx, const RuleConstraint& c, std::string_view from, const Cand& cand) {
    if (!table_in_scope(cand.table, from)) return false;
    // A step constraint takes in every element in scope, because it compares neighbouring values
    // and sets no condition on the element alone.
    if (c.rule_type == 4) return true;
    std::vector<std::string> values;
    if (c.undefined) {
        // An undefined constraint has no value of its own to match. Text fields and National then
        // accept every element in scope, but a numeric field reads the empty text as 0: the range
        // 0 to 5 accepts all, 3 to 5 none.
        values = {""};
    } else if (c.field_code == RuleFieldCode::Title) {
        values = element_titles(ctx, cand);
    } else if (c.field_code == RuleFieldCode::Artist) {
        values = element_artists(ctx, cand);
        if (values.empty()) values = {""};
    } else if (c.field_code == RuleFieldCode::FilterField) {
        values = {std::to_string(cand.id)};
    } else {
        values = {field_value(*cand.row, c)};
    }
    if (values.empty()) return false;
    if (is_numeric(c.field_code)) {
        for (const std::string& v : values) {
            const std::int64_t n = read_integer(v);
            if (c.value_min <= n && n <= c.value_max) return true;
        }
        return false;
    }
    if (c.field_code == RuleFieldCode::National) {
        if (c.undefined) return true;
        return contains(values, c.value);
    }
    if (c.field_code == RuleFieldCode::FilterField) {
        // For a filter field value_min holds the filter's id. The element ids of all candidate
        // sets with that filter and table are gathered on first use and kept; a filter without
        // such a set leaves an empty list, so nothing is a member.
        const std::pair<std::int64_t, std::string> key{c.value_min, domain::ascii_lower(cand.table)};
        auto ids = ctx.filter_ids.find(key);
        if (ids == ctx.filter_ids.end()) {
            ids = ctx.filter_ids.emplace(key, std::set<std::int64_t>{}).first;
            for (const CandidateSet& set : ctx.plan->candidate_sets)
                if (set.filter_id == c.value_min && domain::equals_ascii_ci(set.table, cand.table))
                    ids->second.insert(set.ids.begin(), set.ids.end());
        }
        for (const std::string& v : values)
            if (ids->second.contains(read_integer(v))) return true;
        return false;
    }
    if (c.undefined) return true;
    for (const std::string& v : values)
        if (domain::equals_ascii_ci(v, c.value)) return true;
    return false;
}

// Tells whether another element counts as a repeat of the candidate. An undefined constraint
// generally compares it with the candidate's own value, a defined one with the constraint's value.
// Callers compare the tables first, since equal ids mean nothing across two tables.
bool same_for_constraint(ReferenceContext& ctx, const RuleConstraint& c, const Cand& other, const Cand& cand) {
    if (c.selection_mode == 0 || c.field_code == RuleFieldCode::Id) return other.id == cand.id;
    if (c.field_code == RuleFieldCode::Title) {
        const std::vector<std::string> theirs = element_titles(ctx, other);
        if (c.undefined) {
            const std::vector<std::string> ours = element_titles(ctx, cand);
            for (const std::string& t : theirs)
                if (contains(ours, t)) return true;
            return false;
        }
        for (const std::string& t : theirs)
            if (domain::equals_ascii_ci(t, c.value)) return true;
        return false;
    }
    if (c.field_code == RuleFieldCode::Artist) {
        // Both sides are widened by their packets, and one shared name is enough. With a candidate
        // by "a" whose packet lists "b", an element by "b" counts as the same even if "b" has no
        // packet.
        const std::vector<std::string> theirs = expanded_artists(ctx, other);
        const std::vector<std::string> ours = c.undefined ? expanded_artists(ctx, cand) : artist_packet(ctx, c.value);
        for (const std::string& a : theirs)
            if (contains(ours, a)) return true;
        return false;
    }
    if (is_numeric(c.field_code)) {
        // Only the other row's number is looked at: a numeric constraint treats every element
        // inside its range as the same, whatever the candidate's exact value.
        const std::int64_t v = catalog::vb_clng(field_value(*other.row, c));
        return c.value_min <= v && v <= c.value_max;
    }
    if (c.field_code == RuleFieldCode::National) {
        const std::string expected =
            c.undefined ? field_text(*cand.row, RuleFieldCode::National, 0) : c.value;
        // Any number but 0 in "national" counts as "1", so the values 1 and 5 are the same here.
        // An expected text that is not one character long matches nothing.
        return expected.size() == 1 && expected == (catalog::row_int(*other.row, "national") != 0 ? "1" : "0");
    }
    // Apart from the comparison by id above, no two elements are the same under a filter field, so
    // separation, sequence and offset find no repeat through it.
    if (c.field_code == RuleFieldCode::FilterField) return false;
    // Two empty texts would compare equal. For an undefined constraint on a field of
    // skips_when_empty this cannot arise from check_candidate, which passes over a candidate whose
    // text is empty.
    const std::string expected = c.undefined ? field_value(*cand.row, c) : c.value;
    return domain::equals_ascii_ci(expected, field_value(*other.row, c));
}

// The text is written only when the column exists, so a caller may use it only after the answer
// false.
bool blank(const catalog::RowMap& row, std::string_view column, std::string& text) {
    const auto found = row.find(std::string(column));
    if (found == row.end()) return true;
    text = found->second;
    return domain::trim_white_space(text).empty();
}

// Validity dates are read in both stored forms ("%Y%m%d" from the catalog, "%Y-%m-%d"
// elsewhere): reading only the second would let expired and future elements through.
bool valid_at(const catalog::RowMap& row, const domain::Date& date, std::int64_t time_ms) {
    std::string text;
    // The value is a bit mask with the month's number as the bit: 8 has only bit 3 set and allows
    // March alone. A blank column allows every month.
    if (!blank(row, "validmonths", text) && ((catalog::vb_clng(text) >> date.month) & 1) == 0) return false;
    const std::string week = fmt::format("validhoursweekly{}", domain::iso_weekday(date));
    if (!blank(row, week, text)) {
        // Each weekday has its own mask with one bit per hour: 5 allows hours 0 and 2. A time of
        // 7,200,000 ms tests bit 2, and a time past 24 hours is held at hour 23 of the same day.
        const std::int64_t hour = std::clamp<std::int64_t>(time_ms / 3'600'000, 0, 23);
        if (((catalog::vb_clng(text) >> hour) & 1) == 0) return false;
    }
    const std::optional<domain::Date> from = validity_day(row, "validityfrom");
    const std::optional<domain::Date> to = validity_day(row, "validityto");
    // Both bounds belong to the valid period: an element is still allowed on its "validityto" day.
    if (from && date < *from) return false;
    if (to && date > *to) return false;
    return true;
}

// Ties to even, saturating, NaN 0.
std::int64_t round_even(double value) {
    if (std::isnan(value)) return 0;
    // nearbyint follows the rounding mode in force, which is ties to even unless changed: 2.5
    // gives 2 and 3.5 gives 4. The limits are tested before the cast because casting a value out
    // of range is undefined.
    const double r = std::nearbyint(value);
    if (r >= 9.2233720368547758e18) return kMax;
    if (r <= -9.2233720368547758e18) return kMin;
    return static_cast<std::int64_t>(r);
}

// The xorshift64* generator. Shifts, their order and the multiplier fix the sequence, so changing
// one of them changes every shuffle for a given seed. A state of 0 stays 0 and then yields 0 each
// time.
std::uint64_t draw(std::uint64_t& x) {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x * 0x2545F4914F6CDD1DULL;
}

// One constraint tested for one candidate in one slot. It owns nothing but references, so it must
// not outlive the call that makes it. Each check gives no value when the candidate passes, else
// the message for the log.
struct Slot {
    ReferenceContext& ctx;
    const SlotRequest& req;
    const PlanRule& rule;
    const RuleConstraint& c;
    std::size_t k;
    const Cand& cand;
    bool member;

    Cand of(const RowSummary& r) const { return {r.table, &row_map(ctx, r.row), r.id}; }
    Cand of(const ReferencePlay& p) const { return {p.table, &p.row, p.id}; }
    // The placed test must come first: table and row are read only for rows that hold an element.
    bool holds_same(const RowSummary& r) const {
        return r.placed && domain::equals_ascii_ci(r.table, cand.table) && same_for_constraint(ctx, c, of(r), cand);
    }
    // Scope goes by table_text, which is also read for rows without an element.
    bool in_scope(const RowSummary& r) const { return table_in_scope(r.table_text, rule.from); }
    // With apply_to 0 every row counts. With 1 only rows of the slot's own filter count, unless
    // the rule names no table; any other value lets no row count.
    bool admitted(const RowSummary& r) const {
        if (c.apply_to == 0) return true;
        if (c.apply_to == 1) return rule.from.empty() || r.filter_id == req.filter_id;
        return false;
    }
    std::vector<std::size_t> rows_before() const {
        std::vector<std::size_t> out;
        // Nearest row first: slot 3 gives 2, 1, 0. The test comes before the decrement, so slot 0
        // gives an empty list and the unsigned index never wraps below 0.
        for (std::size_t i = req.current; i-- > 0;) out.push_back(i);
        return out;
    }
    std::vector<std::size_t> rows_after() const {
        std::vector<std::size_t> out;
        for (std::size_t i = req.current + 1; i < req.rows.size(); ++i) out.push_back(i);
        return out;
    }
    // The entry's plays of the candidate's table, latest first.
    std::vector<const ReferencePlay*> plays() const {
        std::vector<const ReferencePlay*> out;
        // The list holds indices into the context's plays in ascending order of date and time, so
        // it is walked from the end.
        const auto list = ctx.selection_plays.find({rule.id, k});
        if (list == ctx.selection_plays.end()) return out;
        for (auto i = list->second.rbegin(); i != list->second.rend(); ++i)
            if (domain::equals_ascii_ci(ctx.plays[*i].table, cand.table)) out.push_back(&ctx.plays[*i]);
        return out;
    }
    std::optional<std::string> run() const;
    std::optional<std::string> range() const;
    std::optional<std::string> selection() const;
    std::optional<std::string> separation() const;
    std::optional<std::string> sequence() const;
    std::optional<std::string> step() const;
    std::optional<std::string> offset() const;
};

// The numbers are the stored rule types. A type not listed passes every candidate.
std::optional<std::string> Slot::run() const {
    switch (c.rule_type) {
    case 3: return range();
    case 5: return selection();
    case 0: return separation();
    case 2: return sequence();
    case 4: return step();
    case 1: return offset();
    default: return std::nullopt;
    }
}

// The decision is already in `member`; the branches below only choose the message. For a text
// field there is no number to show, so the message carries 0.
std::optional<std::string> Slot::range() const {
    if (member) return std::nullopt;
    if (c.field_code == RuleFieldCode::FilterField) return fmt::format("Range = (Filter) {}", c.value);
    if (c.field_code == RuleFieldCode::Length)
        return fmt::format("Range = {} / {} - {}", hms_text(played_length(*cand.row)), hms_text(c.value_min),
                           hms_text(c.value_max));
    if (is_numeric(c.field_code))
        return fmt::format("Range = {} / {} - {}", catalog::vb_clng(field_value(*cand.row, c)), c.value_min,
                           c.value_max);
    return fmt::format("Range = {} / {} - {}", 0, c.value_min, c.value_max);
}

std::optional<std::string> Slot::selection() const {
    if (!member) return std::nullopt;
    // Both counts start at 1 for the candidate itself. Rows without an element raise the total d
    // but never the count m of same elements.
    std::int64_t d = 1;
    std::int64_t m = 1;
    for (std::size_t i = 0; i < req.rows.size(); ++i) {
        if (i == req.current) continue;
        const RowSummary& r = req.rows[i];
        if (!in_scope(r) || !admitted(r)) continue;
        ++d;
        if (holds_same(r)) ++m;
    }
    const double u = 100.0 / static_cast<double>(d);
    const double p = static_cast<double>(m - 1) * u;
    // The share of the other rows is tested, while the message shows the share with the candidate.
    // With 9 other rows, 2 of them the same, d is 10, u is 10 and p is 20: a maximum of 20 refuses
    // with "30% / 20%", a maximum of 21 passes.
    if (round_even(p) >= c.max_number)
        return fmt::format("% Selection (Exceed max) = {}% / {}%", round_even(u + p), c.max_number);
    return std::nullopt;
}

std::optional<std::string> Slot::separation() const {
    if (!member) return std::nullopt;
    if (c.distance_type == 0) {
        for (std::size_t i = 0; i < req.rows.size(); ++i) {
            if (i == req.current) continue;
            const RowSummary& r = req.rows[i];
            if (!r.placed) continue;
            const std::int64_t delta = sub(req.time_ms, r.time_ms);
            // A row exactly at the distance is still refused, while a play in the list below
            // passes at that distance: with one hour set, a row an hour away violates and a play
            // an hour away does not.
            if (abs_of(delta) <= c.distance && holds_same(r))
                return fmt::format("Minimum separation (Time) = {} / {}", hms_text(delta), hms_text(c.distance));
        }
        for (const ReferencePlay* p : plays()) {
            std::int64_t gap = 0;
            // Plays of the neighbouring days are measured across midnight. A play yesterday at
            // 23:00 and a slot at 01:00 give 3,600,000 + 86,400,000 - 82,800,000 = 7,200,000 ms,
            // two hours. Plays further away are left out.
            if (p->day_offset == -1) gap = abs_of(sub(add(req.time_ms, kDay), p->time_ms));
            else if (p->day_offset == 0) gap = abs_of(sub(req.time_ms, p->time_ms));
            else if (p->day_offset == 1) gap = abs_of(sub(add(p->time_ms, kDay), req.time_ms));
            else continue;
            if (gap < c.distance && same_for_constraint(ctx, c, of(*p), cand))
                return fmt::format("Minimum separation (Time) = {} / {}", hms_text(gap), hms_text(c.distance));
        }
        return std::nullopt;
    }
    if (c.distance_type == 1) {
        // Once the same element stands anywhere on the day being planned it is refused, whatever
        // the distance. Among the plays a distance of 2 refuses yesterday, today and tomorrow but
        // not the day before yesterday.
        for (std::size_t i = 0; i < req.rows.size(); ++i)
            if (i != req.current && holds_same(req.rows[i]))
                return fmt::format("Minimum separation (Days) = 0 / {}", c.distance);
        for (const ReferencePlay* p : plays())
            if (abs_of(p->day_offset) < c.distance && same_for_constraint(ctx, c, of(*p), cand))
                return fmt::format("Minimum separation (Days) = {} / {}", p->day_offset, c.distance);
        return std::nullopt;
    }
    if (c.distance_type == 2) {
        // Each side is walked from the slot outwards, and n counts the rows of the candidate's
        // table passed so far. The nearest same element decides: after two other songs a distance
        // of 3 refuses with "2 / 3". Placed rows of other tables do not count.
        for (const auto& scan : {rows_before(), rows_after()}) {
            std::int64_t n = 0;
            for (std::size_t i : scan) {
                const RowSummary& r = req.rows[i];
                if (r.placed) {
                    if (!domain::equals_ascii_ci(r.table, cand.table)) continue;
                    if (holds_same(r)) {
                        if (n < c.distance) return fmt::format("Minimum separation (Number) = {} / {}", n, c.distance);
                        break;
                    }
                    ++n;
                } else {
                    // n only grows, so once it reaches the distance nothing further out on this
                    // side can violate.
                    if (n >= c.distance) break;
                    if (domain::equals_ascii_ci(r.table_text, cand.table)) ++n;
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> Slot::sequence() const {
    if (!member) return std::nullopt;
    // The number of marks taken on each side: a distance of 2 and a maximum of 3 give 8. That
    // leaves room for an allowed run, a gap that is too short and the mark that closes it.
    // Negative settings still leave one mark.
    std::int64_t limit = add(mul(2, std::max(c.distance, c.max_number)), 2);
    if (limit < 2) limit = 1;
    auto marks_of = [&](const std::vector<std::size_t>& scan) {
        std::vector<int> marks;
        for (std::size_t i : scan) {
            if (static_cast<std::int64_t>(marks.size()) >= limit) break;
            const RowSummary& r = req.rows[i];
            if (!in_scope(r) || !admitted(r)) continue;
            // A mark of 1 is a same element, -1 another one, and 0 a row whose element is not
            // known yet. Rows out of scope get no mark, so the rows around them count as
            // neighbours.
            if (r.placed && !r.placeholder) marks.push_back(holds_same(r) ? 1 : -1);
            else marks.push_back(0);
        }
        return marks;
    };
    std::vector<int> before = marks_of(rows_before());
    const std::vector<int> after = marks_of(rows_after());
    // The rows before were gathered nearest first; turned round, they put all marks in the order
    // of the day, with the slot's own 1 at index `at`.
    std::reverse(before.begin(), before.end());
    std::vector<int> marks = before;
    const std::size_t at = marks.size();
    marks.push_back(1);
    marks.insert(marks.end(), after.begin(), after.end());
    // The run grows from the slot in both directions, so a candidate that joins two runs is judged
    // by their full length: one same element on each side makes 3.
    std::size_t first = at;
    while (first > 0 && marks[first - 1] == 1) --first;
    std::size_t last = at;
    while (last + 1 < marks.size() && marks[last + 1] == 1) ++last;
    const auto run_length = static_cast<std::int64_t>(last - first + 1);
    if (run_length > c.max_number) return fmt::format("Sequence (Exceed max consecutive element) = {}", c.max_number);
    if (first > 0) {
        std::int64_t g = 0;
        std::size_t i = first;
        // The gap is the number of other elements between this run and the one before. Marks 1,
        // -1, 1 with the slot last give 1, which a distance of 2 refuses. A 0 on the way ends the
        // search without a violation.
        while (i > 0 && marks[i - 1] == -1) { ++g; --i; }
        if (i > 0 && marks[i - 1] == 1 && g < c.distance)
            return fmt::format("Sequence (Minimum distance) = {} / {}", g, c.distance);
    }
    if (last + 1 < marks.size()) {
        std::int64_t g = 0;
        // The same measure towards the end of the day, with the same stop at a row not known yet.
        std::size_t i = last + 1;
        while (i < marks.size() && marks[i] == -1) { ++g; ++i; }
        if (i < marks.size() && marks[i] == 1 && g < c.distance)
            return fmt::format("Sequence (Minimum distance) = {} / {}", g, c.distance);
    }
    return std::nullopt;
}

std::optional<std::string> Slot::step() const {
    // Rows are told apart by the start of their clock. With apply_to 0 the comparison stays inside
    // the slot's own clock.
    const std::int64_t slot_begin = req.rows[req.current].clock_begin;
    for (const bool backward : {true, false}) {
        // A texture is checked on one side only: TextureIn against the next element, TextureOut
        // against the previous one.
        if (backward && c.field_code == RuleFieldCode::TextureIn) continue;
        if (!backward && c.field_code == RuleFieldCode::TextureOut) continue;
        std::int64_t n = 0;
        for (std::size_t i : backward ? rows_before() : rows_after()) {
            const RowSummary& r = req.rows[i];
            if (!in_scope(r)) continue;
            if (c.apply_to == 0) {
                if (r.clock_begin != slot_begin) {
                    if (backward ? r.clock_begin < slot_begin : r.clock_begin > slot_begin) break;
                    continue;
                }
            } else if (!admitted(r)) {
                continue;
            }
            if (r.placeholder) continue;
            // n counts the rows up to and including the one compared. Rows still without an
            // element count as steps too and so widen the range below; placeholders do not.
            ++n;
            if (!r.placed) {
                // With the range 0 to 0 and no table named, a row still without an element ends
                // this side, as nothing beyond it is compared.
                if (c.apply_to == 0 && rule.from.empty() && c.value_min == 0 && c.value_max == 0) break;
                continue;
            }
            const std::int64_t v_row = catalog::vb_clng(field_value(row_map(ctx, r.row), c));
            // A 0 on either element means there is no value to compare, and the side ends without
            // a violation.
            if (v_row == 0) break;
            std::int64_t v_cand = 0;
            // Where two elements meet, the end of one faces the start of the other, so the
            // candidate is read from its opposite texture column.
            if (backward && c.field_code == RuleFieldCode::TextureOut)
                v_cand = catalog::vb_clng(catalog::row_text(*cand.row, "texturein"));
            else if (!backward && c.field_code == RuleFieldCode::TextureIn)
                v_cand = catalog::vb_clng(catalog::row_text(*cand.row, "textureout"));
            else
                v_cand = catalog::vb_clng(field_value(*cand.row, c));
            if (v_cand == 0) break;
            // The difference is always the later element minus the earlier one, so a positive step
            // means a rise on both sides of the slot.
            const std::int64_t diff = backward ? sub(v_cand, v_row) : sub(v_row, v_cand);
            // The maximum grows with the number of steps, the minimum only when it is negative.
            // For two steps -2 to 3 becomes -4 to 6, while 1 to 3 becomes 1 to 6.
            const std::int64_t lo = c.value_min < 0 ? mul(c.value_min, n) : c.value_min;
            const std::int64_t hi = mul(c.value_max, n);
            if (diff < lo || diff > hi)
                return fmt::format("Step = Value : {} Range : {} / {} Count : {} Value {} item : {}", v_cand,
                                   c.value_min, c.value_max, n, backward ? "previous" : "next", v_row);
            // Only the nearest element on each side is compared; those beyond it do not matter.
            break;
        }
    }
    return std::nullopt;
}

std::string offset_text(const RuleConstraint& c, std::int64_t delta) {
    // Shows the distance that caused the violation: the plain one when it is short enough, else
    // the one taken a day further.
    const std::int64_t e = abs_of(delta) < c.distance ? abs_of(delta) : abs_of(add(delta, kDay));
    std::string text = fmt::format("Offset = {} / {}", hms_text(e), hms_text(c.distance));
    if (c.distance_type == 1) text += fmt::format(" [Days={}]", c.max_number);
    else if (c.distance_type == 2) text += fmt::format(" [Days={} Number={}]", c.max_days, c.max_number);
    return text;
}

std::optional<std::string> Slot::offset() const {
    if (!member) return std::nullopt;
    auto violates = [&](std::int64_t time) {
        const std::int64_t delta = sub(req.time_ms, time);
        // Times of day are compared without regard to the day, also across midnight. A slot at
        // 00:30 and a play at 23:45 differ by -83,700,000 ms; with a day added that is 2,700,000
        // ms, 45 minutes, which a distance of one hour refuses.
        if (abs_of(delta) < c.distance || abs_of(add(delta, kDay)) < c.distance) return std::optional(offset_text(c, delta));
        return std::optional<std::string>{};
    };
    // What is held against max_number: with type 1 how many days away the play is, with type 2 how
    // many same plays of other days were met. Otherwise n stays 0. Rows of the day itself add
    // nothing.
    auto next_n = [&](std::int64_t n, std::int64_t day_offset) {
        if (c.distance_type == 1) return abs_of(day_offset);
        if (c.distance_type == 2) return day_offset != 0 ? add(n, 1) : n;
        return n;
    };
    for (const bool before : {true, false}) {
        std::int64_t n = 0;
        for (std::size_t i : before ? rows_before() : rows_after()) {
            const RowSummary& r = req.rows[i];
            if (!holds_same(r)) continue;
            n = next_n(n, 0);
            if (n > c.max_number) break;
            if (auto v = violates(r.time_ms)) return v;
        }
        // The plays of each side nearest first, like its rows: read as written (latest first
        // on both sides), the side after the slot would start at the last planned day, and with
        // a count by days its first play would end the side before the next days were seen.
        std::vector<const ReferencePlay*> side = plays();
        if (!before) std::reverse(side.begin(), side.end());
        for (const ReferencePlay* p : side) {
            // Plays of the planned day itself are split at boundary_ms, not at the slot's time;
            // those of other days go by the sign of their offset.
            const bool is_before = p->day_offset < 0 || (p->day_offset == 0 && p->time_ms < ctx.boundary_ms);
            if (is_before != before) continue;
            if (c.distance_type == 2 && abs_of(p->day_offset) > c.max_days) continue;
            if (!same_for_constraint(ctx, c, of(*p), cand)) continue;
            n = next_n(n, p->day_offset);
            if (n > c.max_number) break;
            if (auto v = violates(p->time_ms)) return v;
        }
    }
    return std::nullopt;
}

// The defaulted comparison goes through the members as declared, so their order is the sorting
// rule: fewest placings, then the earliest last play by date and time, then the smallest stamp.
struct Key {
    std::int64_t placed;
    domain::Date date;
    std::int64_t time;
    std::int64_t stamp;  // compared signed, as every member of the key
    auto operator<=>(const Key&) const = default;
};

void insert_selection(ReferenceContext& ctx, std::size_t index) {
    const ReferencePlay& play = ctx.plays[index];
    for (const auto& [id, rule] : ctx.plan->rules)
        for (std::size_t k = 0; k < rule.constraints.size(); ++k) {
            if (!constraint_member(ctx, rule.constraints[k], rule.from, {play.table, &play.row, play.id})) continue;
            std::vector<std::size_t>& list = ctx.selection_plays[{id, k}];
            auto at = list.begin();
            // The play goes behind those of the same date and time, which keeps the list ascending
            // as plays() needs it and leaves ties in order of arrival.
            while (at != list.end() && std::pair(ctx.plays[*at].date, ctx.plays[*at].time_ms) <=
                                           std::pair(play.date, play.time_ms))
                ++at;
            list.insert(at, index);
        }
}

}  // namespace

// The sign is dropped, parts of a second are cut off and hours do not wrap at 24: 59,999 gives
// 00:00:59 and 90,000,000 gives 25:00:00.
std::string hms_text(std::int64_t ms) {
    // The magnitude as unsigned: |INT64_MIN| has no signed form.
    const std::uint64_t m = ms < 0 ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    return fmt::format("{:02}:{:02}:{:02}", m / 3'600'000, (m / 60'000) % 60, (m / 1000) % 60);
}

const catalog::RowMap& row_map(const ReferenceContext& context, const SharedRow& row) {
    // The map of a row is built on the first call and found by the row's address afterwards.
    // Callers hold the returned reference while other rows are added, so the container must not
    // move its entries.
    auto [found, added] = context.maps.try_emplace(row.get());
    if (added) found->second = {row, row->to_map()};
    return found->second.second;
}

ReferenceContext build_context(const GenerationPlan& plan, const CandidateHistory& history, std::uint64_t seed) {
    ReferenceContext ctx;
    // Plan and history have to be set before the lists are built, because constraint_member reads
    // both through the context.
    ctx.plan = &plan;
    ctx.history = &history;
    for (const HistoryEntry& play : history.plays)
        ctx.plays.push_back({play.table, play.row->to_map(), play.id, play.time_ms, play.day_offset, play.date});
    for (const CandidateSet& set : plan.candidate_sets) ctx.stamps.emplace_back(set.rows.size(), 0);
    // A later entry overwrites an earlier one, so each element ends with the last of its plays in
    // the order of the history.
    for (std::size_t i = 0; i < ctx.plays.size(); ++i)
        ctx.latest_play[{domain::to_lower_unicode(ctx.plays[i].table), ctx.plays[i].id}] = i;
    for (const auto& [id, rule] : plan.rules)
        for (std::size_t k = 0; k < rule.constraints.size(); ++k) {
            std::vector<std::size_t>& list = ctx.selection_plays[{id, k}];
            // The lists take the order of the history's plays. insert_selection and plays() both
            // rely on that order ascending by date and time.
            for (std::size_t i = 0; i < ctx.plays.size(); ++i) {
                const ReferencePlay& p = ctx.plays[i];
                if (constraint_member(ctx, rule.constraints[k], rule.from, {p.table, &p.row, p.id})) list.push_back(i);
            }
        }
    // Without a last transmitted day the boundary is 0, so plays of the planned day from midnight
    // on belong to the side after the slot.
    ctx.boundary_ms = history.last_transmitted.day ? history.last_transmitted.run_time : 0;
    ctx.rng_state = seed;
    return ctx;
}

void record_play(ReferenceContext& ctx, std::string_view table, std::int64_t id, const catalog::RowMap& row,
                 std::int64_t time_ms) {
    const std::string lower = domain::to_lower_unicode(table);
    // The play must be stored before insert_selection runs, which reads it back by index. It
    // counts as a play of the planned day, so its offset is 0.
    ctx.plays.push_back({lower, row, id, time_ms, 0, ctx.plan->date});
    const std::size_t index = ctx.plays.size() - 1;
    insert_selection(ctx, index);
    ctx.latest_play[{lower, id}] = index;
    // The raised count is the first member of the sort key, so in later checks this element comes
    // after all those placed less often.
    ++ctx.placed_count[{lower, id}];
}

// The returned row is an index into the set's own rows, not into the sorted list. An empty result
// means that no row passed, and the log tells why each one failed.
SlotChoice check_candidate(ReferenceContext& ctx, const SlotRequest& req, std::vector<std::string>& log) {
    const CandidateSet& set = ctx.plan->candidate_sets[req.set_index];
    const std::string table = domain::to_lower_unicode(set.table);
    if (set.rows.empty()) return {};
    struct Entry {
        std::size_t row;
        std::int64_t id;
        Key key;
    };
    std::vector<Entry> candidates;
    std::vector<std::string> artists;
    const bool songs = table == "songs";
    for (std::size_t j = 0; j < set.rows.size(); ++j) {
        const catalog::RowMap& row = row_map(ctx, set.rows[j]);
        if (!valid_at(row, ctx.plan->date, req.time_ms)) continue;
        const std::int64_t id = catalog::row_int(row, "id");
        Key key{0, domain::Date{1, 1, 1}, 0, static_cast<std::int64_t>(ctx.stamps[req.set_index][j])};
        if (const auto n = ctx.placed_count.find({table, id}); n != ctx.placed_count.end()) key.placed = n->second;
        if (const auto p = ctx.latest_play.find({table, id}); p != ctx.latest_play.end()) {
            key.date = ctx.plays[p->second].date;
            key.time = ctx.plays[p->second].time_ms;
        } else {
            // An element never played gets the smallest possible year, so among equally placed
            // ones it comes before those with a play.
            key.date = domain::Date{std::numeric_limits<std::int32_t>::min(), 1, 1};
        }
        candidates.push_back({j, id, key});
        if (songs)
            for (std::string& a : element_artists(ctx, {table, &row, id}))
                if (!contains(artists, a)) artists.push_back(std::move(a));
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::string line = fmt::format("(Max. element : {} / {}", candidates.size(), set.rows.size());
    if (songs) line += fmt::format("  Max. artist : {}", artists.size());
    log.push_back(line + ")");
    if (req.shuffle_percent > 0 && candidates.size() >= 2) {
        const double share =
            std::nearbyint(static_cast<double>(candidates.size()) * static_cast<double>(req.shuffle_percent) / 100.0);
        std::uint64_t k = share <= 0 ? 0 : share >= 1.8446744073709552e19 ? std::numeric_limits<std::uint64_t>::max()
                                                                          : static_cast<std::uint64_t>(share);
        if (k >= 2) {
            k = std::min<std::uint64_t>(k, candidates.size());
            // A Fisher-Yates shuffle of the first k candidates only; the others keep their sorted
            // places behind them. k is capped first, so more than 100 percent shuffles the whole
            // list.
            for (std::uint64_t i = k; i >= 2; --i) std::swap(candidates[i - 1], candidates[draw(ctx.rng_state) % i]);
        }
    }
    if (req.ignore_unimportant) {
        bool any = false;
        for (std::int64_t id : set.rules)
            if (const auto r = ctx.plan->rules.find(id); r != ctx.plan->rules.end() && !r->second.important) any = true;
        // With no unimportant rule to leave out, the check would only repeat the full one, so it
        // ends without a choice.
        if (!any) {
            log.push_back("--- No unimportant rules found ---");
            return {};
        }
        log.push_back("--- Ignore unimportant rules ---");
    }
    struct Check {
        const PlanRule* rule;
        std::size_t k;
        bool applies;
    };
    std::vector<Check> checks;
    // Constraints are ordered by type across all rules, not rule by rule. As the first violation
    // ends a candidate's check, this order decides which message is logged.
    for (const std::int64_t type : {3, 5, 0, 2, 4, 1})
        for (std::int64_t id : set.rules) {
            const auto r = ctx.plan->rules.find(id);
            if (r == ctx.plan->rules.end()) continue;
            const PlanRule& rule = r->second;
            for (std::size_t k = 0; k < rule.constraints.size(); ++k) {
                if (rule.constraints[k].rule_type != type) continue;
                // A rule of the set counts only if the slot lists it as well and its table, when
                // it names one, is the table of the set.
                const bool applies =
                    (rule.from.empty() || domain::equals_ascii_ci(rule.from, table)) &&
                    std::find(req.slot_rules.begin(), req.slot_rules.end(), id) != req.slot_rules.end();
                checks.push_back({&rule, k, applies});
            }
        }
    for (const Entry& e : candidates) {
        const catalog::RowMap& row = row_map(ctx, set.rows[e.row]);
        const std::string artist = catalog::row_text(row, "artist");
        log.push_back(fmt::format("({}) {}{}", e.id, catalog::row_text(row, "title"),
                                  artist.empty() ? std::string{} : fmt::format(" [{}]", artist)));
        const Cand cand{table, &row, e.id};
        std::optional<std::string> violation;
        for (const Check& check : checks) {
            if (!check.applies) continue;
            if (req.ignore_unimportant && !check.rule->important) continue;
            const RuleConstraint& c = check.rule->constraints[check.k];
            if (skips_when_empty(c.field_code) && field_value(row, c).empty()) continue;
            const bool member = constraint_member(ctx, c, check.rule->from, cand);
            violation = Slot{ctx, req, *check.rule, c, check.k, cand, member}.run();
            if (violation) {
                if (!violation->empty() && !check.rule->description.empty())
                    *violation = fmt::format("{} [Rule violation = {}]", *violation, check.rule->description);
                break;
            }
        }
        // The first candidate without a violation wins, so the sorting and the shuffle above
        // settle the choice among all that would pass.
        if (!violation) return {true, e.row};
        log.push_back("    " + *violation);
    }
    return {};
}

}  // namespace nuv::generate::reference
