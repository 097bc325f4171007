/*
 * Picks the background and text colour of a schedule row from a table of colour rules.
 * schedule_row_colors settles fixed cases and prepares the arguments, row_colors chooses the
 * lookup by kind of row, and full_matching weighs rules by table, group, category and channel,
 * while plain_lookup goes by name alone. When no rule fits, an empty result travels back up and
 * schedule_row_colors answers with its default pair.
 */
#include "schedule/colours/row_colors.hpp"

#include "domain/text.hpp"
#include "schedule/colours/vb_like.hpp"

#include <array>
#include <cstdint>
#include <utility>

namespace nuv::schedule::colors {
namespace {

using domain::equals_ascii_ci;

// The note kinds that have colour rules of their own, keyed NOTE_ and the word.
constexpr std::array<std::string_view, 12> kNoteKindWords = {
    "ADVSPACE", "BREAK",    "STOPSET",  "TIMESET",    "TIMESIGNAL", "VOICEOVER",
    "RULEOFF",  "ANNOUNCE", "WAITUSER", "BLOCKBEGIN", "BLOCKEND",   "CLOCKEVENTS",
};

std::string colour_text(std::int64_t colour) {
    constexpr char kDigits[] = "0123456789abcdef";
    // Keeps the low 24 bits, so 255 gives "#0000ff" and -1 gives "#ffffff"; the cast to unsigned
    // makes the masking of negative values well defined.
    const auto bits = static_cast<std::uint64_t>(colour) & 0xFFFFFFu;
    std::string out = "#";
    for (int shift = 20; shift >= 0; shift -= 4) out.push_back(kDigits[(bits >> shift) & 0xFu]);
    return out;
}

RowColors colours_of(const ColorRecord& rule) {
    return {colour_text(rule.back_color), colour_text(rule.fore_color)};
}

// Whether `key` equals prefix, "_" and name without regard to ASCII case, without building
// the joined name for every rule of every row.
bool equals_prefixed_ci(std::string_view key, std::string_view prefix, std::string_view name) {
    // The length is compared first, which keeps the index and both substr calls within the key.
    // Key "ch1_songs" with prefix "ch1" and name "songs" passes as 9 = 3 + 1 + 5.
    return key.size() == prefix.size() + 1 + name.size() && equals_ascii_ci(key.substr(0, prefix.size()), prefix) &&
           key[prefix.size()] == '_' && equals_ascii_ci(key.substr(prefix.size() + 1), name);
}

// The first rule named `key`, whatever its channel, group and category.
std::optional<RowColors> plain_lookup(const ColorTable& colours, std::string_view key) {
    // The order of the rules decides between two of the same name.
    for (const auto& rule : colours.rules) {
        if (equals_ascii_ci(rule.table_name, key)) return colours_of(rule);
    }
    return std::nullopt;
}

// Segment tables take the rules of the table they belong to.
std::string parent_table_key(std::string key, std::string_view prefix) {
    const std::string base(prefix);
    // These comparisons respect case, unlike the rule matching: "ch1_shows_episodes_segment"
    // becomes "ch1_shows", while a key in other capitals comes back unchanged.
    if (key == base + "_programs_segment") return base + "_programs";
    if (key == base + "_shows_episodes" || key == base + "_shows_episodes_segment") return base + "_shows";
    return key;
}

struct Candidate {
    // Points into the caller's colour table, so a candidate must not outlive the call.
    const ColorRecord* rule;
    bool named;  // its name is the key; otherwise it names no table
};

// Works in two passes: first it gathers the rules that do not contradict the row, then it tries
// them from the most specific level down. An empty group or category in a rule means no
// restriction.
std::optional<RowColors> full_matching(const ColorTable& colours, std::string key_text, std::string_view matched,
                                       std::string_view category, std::string_view channel) {
    const std::string key = parent_table_key(std::move(key_text), colours.prefix);
    const bool note_mode = equals_ascii_ci(key, "note_note");
    // In note mode `matched` is the note's text; it is put in capitals once here rather than for
    // each rule.
    const std::string matched_upper = note_mode ? domain::to_upper_unicode(matched) : std::string();

    std::vector<Candidate> candidates;
    for (const auto& rule : colours.rules) {
        // In note mode a rule must name the key in full; for other rows a rule without a table
        // name fits any table.
        const bool table_fits = note_mode ? equals_ascii_ci(rule.table_name, key)
                                          : rule.table_name.empty() ||
                                                equals_prefixed_ci(key, colours.prefix, rule.table_name);
        if (!table_fits) continue;
        if (!rule.group_name.empty()) {
            // A note rule's group name is a pattern held against the whole text, with both sides
            // in capitals; elsewhere it is a plain name.
            const bool group_fits = note_mode ? vb_like(matched_upper, domain::to_upper_unicode(rule.group_name))
                                              : equals_ascii_ci(rule.group_name, matched);
            if (!group_fits) continue;
        }
        if (!rule.category.empty() && !equals_ascii_ci(rule.category, category)) continue;
        // In note mode the name is the table name itself, which equals the key.
        candidates.push_back({&rule, note_mode || !rule.table_name.empty()});
    }

    const auto same_group = [&](const ColorRecord& rule) {
        // The pattern has already matched by now, so a rule with a pattern counts as "same" for a
        // note with text, and one without a pattern for an empty text.
        if (note_mode) return rule.group_name.empty() == matched.empty();
        return equals_ascii_ci(rule.group_name, matched);
    };
    const auto same_category = [&](const ColorRecord& rule) { return equals_ascii_ci(rule.category, category); };
    // The eight levels, most specific first: (named, group test, category test), where a
    // test is "same" or "empty in the rule".
    enum class Test { Same, Empty };
    struct Level {
        bool named;
        Test group;
        Test category;
    };
    // A rule naming the table beats one that doesn't, whatever else fits. Within each half the
    // category weighs more than the group: a rule with the right category and no group comes
    // before one with the right group and no category.
    constexpr Level kLevels[] = {
        {true, Test::Same, Test::Same},    {true, Test::Empty, Test::Same},
        {true, Test::Same, Test::Empty},   {true, Test::Empty, Test::Empty},
        {false, Test::Same, Test::Same},   {false, Test::Empty, Test::Same},
        {false, Test::Same, Test::Empty},  {false, Test::Empty, Test::Empty},
    };
    // Both channel searches run inside a level, so a closer match without a channel wins over a
    // looser one of the row's own channel: table, group and category without a channel beat the
    // table alone on the channel.
    for (const Level& level : kLevels) {
        const auto passes = [&](const Candidate& c) {
            const ColorRecord& rule = *c.rule;
            if (c.named != level.named) return false;
            if (level.group == Test::Same ? !same_group(rule) : !rule.group_name.empty()) return false;
            return level.category == Test::Same ? same_category(rule) : rule.category.empty();
        };
        // Candidates keep the order of the rules, so the first of two equal ones wins.
        for (const auto& c : candidates) {
            if (equals_ascii_ci(c.rule->channel, channel) && passes(c)) return colours_of(*c.rule);
        }
        for (const auto& c : candidates) {
            if (c.rule->channel.empty() && passes(c)) return colours_of(*c.rule);
        }
    }
    return std::nullopt;
}

}  // namespace

ColorTable color_table_new(std::vector<ColorRecord> rules, std::string_view prefix) {
    return {std::move(rules), std::string(prefix)};
}

std::optional<RowColors> row_colors(const ColorTable& colours, std::string_view table, std::string_view group,
                                    std::string_view category, std::string_view text, std::string_view channel) {
    const std::string upper = domain::ascii_upper(table);
    if (upper == "NOTE") {
        for (const std::string_view word : kNoteKindWords) {
            // A known word settles the lookup: "BREAK 10" asks for NOTE_BREAK, and if no such rule
            // exists the result is empty, without a second try as a general note. The word must be
            // in capitals at the start of the text.
            if (group.starts_with(word)) return plain_lookup(colours, "NOTE_" + std::string(word));
        }
        const std::string key = "NOTE_" + std::string(table);
        // The table keeps its own spelling in the key, so only "NOTE" in capitals gets the pattern
        // matching; "Note" gives "NOTE_Note" and a lookup by name.
        if (key == "NOTE_NOTE") return full_matching(colours, key, text, category, channel);
        return plain_lookup(colours, key);
    }
    if (upper == "EMPTYROW") return plain_lookup(colours, "NOTE_" + std::string(table));
    if (upper == "ERRORS") return full_matching(colours, "NOTE_" + std::string(table), group, category, channel);
    return full_matching(colours, std::string(table), group, category, channel);
}

RowColors schedule_row_colors(const ColorTable& colours, std::string_view table, std::string_view group,
                              std::string_view category, std::string_view note, bool errors,
                              std::string_view channel) {
    // Answered before the error flag is looked at, so an empty row keeps this pair even with
    // errors set.
    if (table == "EMPTYROW") return {"#000000", "#ffffff"};
    constexpr std::string_view kParametric = "PARAMETRIC-";
    if (table == "NOTE") {
        // row_colors looks for the kind word in the group, so the note text takes its place.
        group = note;
        category = {};
    } else if (table.starts_with(kParametric)) {
        // "PARAMETRIC-ch1_songs" is coloured by the rules for "ch1_songs".
        table.remove_prefix(kParametric.size());
    }
    // Comes after the cases above so that an error overrides them; clearing group and category
    // keeps the row's own values out of the match.
    if (errors) {
        table = "ERRORS";
        group = {};
        category = {};
    }
    if (auto found = row_colors(colours, table, group, category, note, channel)) return *std::move(found);
    return {"#ffffff", "#000000"};
}

}  // namespace nuv::schedule::colors
