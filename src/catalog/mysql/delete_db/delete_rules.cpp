/*
 * Holds the fixed rules of deletion as constant tables: for each table that allows it, which link
 * rows go along, how a record is named and how its use elsewhere is looked for. delete_plan finds
 * a table's plan and usage_scan_tables the tables to search for a usage class. Link conditions are
 * templates with placeholders, which expand fills in; one function gives the readable text and the
 * other the statement with its literals bound. Adding a deletable table means adding a row to
 * kPlans and, if it has dependent rows, a list of links.
 */
#include "catalog/mysql/delete_db/delete_rules.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace nuv::catalog::mysql {

namespace {

using K = UsageKind;

// The column matters only for Lookup, where each table is referred to through a column of its own;
// for the other kinds it stays empty.
constexpr UsageClass usage(UsageKind kind, std::string_view column = {}) { return UsageClass{kind, column}; }

// IDs repeat from table to table, so the element's table name must be part of the condition, or
// the events of another table's record with the same ID would go too. The quotes around {table}
// mark a literal that bound_link_condition turns into a parameter.
constexpr LinkRule kEvents = {"events", "ID_ELEMENT=%ID% AND TABLE_ELEMENT='{table}'", std::nullopt};

constexpr std::array<LinkRule, 1> kEventsOnly = {kEvents};
constexpr std::array<LinkRule, 2> kSongsLinks = {kEvents, LinkRule{"songs_artist", "IDSONG=%ID%", std::nullopt}};
constexpr std::array<LinkRule, 2> kCommercialsLinks = {
    kEvents, LinkRule{"commercials_scheduling", "IDCOMMERCIAL=%ID%", std::nullopt}};
// The third value names the parent that a segment's ID_ELEMENT points to; delete_links joins it to
// learn the SOURCE of the segment's files. A rule with a parent must therefore spell its column
// ID_ELEMENT, the name that delete_links qualifies.
constexpr std::array<LinkRule, 2> kProgramsLinks = {kEvents,
                                                     LinkRule{"programs_segment", "ID_ELEMENT=%ID%", "programs"}};
constexpr std::array<LinkRule, 2> kClockLinks = {LinkRule{"clock_element", "ID_CLOCK=%ID%", std::nullopt}, kEvents};
constexpr std::array<LinkRule, 1> kRulesLinks = {LinkRule{"rules_detail", "IDRULES=%ID%", std::nullopt}};
constexpr std::array<LinkRule, 1> kFiltersLinks = {LinkRule{"filters_detail", "IDFILTER=%ID%", std::nullopt}};
constexpr std::array<LinkRule, 1> kTemplateLinks = {LinkRule{"template_week", "ID_TEMPLATE=%ID%", std::nullopt}};
constexpr std::array<LinkRule, 1> kCompositionsLinks = {
    LinkRule{"compositions_detail", "IDComposition=%ID%", std::nullopt}};
constexpr std::array<LinkRule, 1> kManualPlaylistLinks = {
    LinkRule{"manual_playlist_detail", "ID_Parent=%ID%", std::nullopt}};
// userrights refers to users by name, not by ID, so the name is fetched through the users row.
// This works because the row itself is deleted only after its links.
constexpr std::array<LinkRule, 2> kUsersLinks = {
    LinkRule{"userrights", "User IN (SELECT User FROM {p}_users WHERE ID=%ID%)", std::nullopt},
    LinkRule{"user_clock_rights", "UserID=%ID%", std::nullopt}};
// The rows that refer to episodes and schedule lists through a sub-select go before the
// episodes and schedule lists themselves.
constexpr std::array<LinkRule, 7> kShowsLinks = {
    LinkRule{"events",
             "(ID_ELEMENT IN (SELECT DISTINCT ID FROM {p}_shows_episodes WHERE ID_SHOWS=%ID%)) AND "
             "TABLE_ELEMENT='{p}_shows_episodes'",
             std::nullopt},
    LinkRule{"shows_clock_element", "ID_CLOCK=%ID%", std::nullopt},
    LinkRule{"shows_episodes_segment",
             "(ID_ELEMENT IN (SELECT DISTINCT ID FROM {p}_shows_episodes WHERE ID_SHOWS=%ID%))", "shows_episodes"},
    LinkRule{"shows_episodes", "ID_SHOWS=%ID%", std::nullopt},
    LinkRule{"shows_episodes_schedule_element",
             "(ID_ELEMENT IN (SELECT DISTINCT ID FROM {p}_shows_episodes_schedule_list WHERE ID_SHOWS=%ID%))",
             std::nullopt},
    LinkRule{"shows_episodes_schedule_list", "ID_SHOWS=%ID%", std::nullopt},
    LinkRule{"shows_segment", "ID_SHOWS=%ID%", std::nullopt},
};

struct PlanRow {
    TableRef table;
    DeletePlan plan;
};

constexpr std::span<const LinkRule> kNoLinks;

// Each plan gives the usage class, the links, one or two columns that make up the record's name,
// the list kind if there is one, and two flags. The spans point into the constant arrays above, so
// a copied plan stays valid for the whole run. Each table stands here once, so the order of the
// rows does not matter.
const std::array<PlanRow, 28> kPlans = {{
    {"dcp", {usage(K::Element), kEventsOnly, "title", "artist", std::nullopt, false, true}},
    {"songs", {usage(K::Element), kSongsLinks, "title", "artist", std::nullopt, true, true}},
    {"clips", {usage(K::Element), kEventsOnly, "title", "artist", std::nullopt, true, true}},
    {"shows", {usage(K::Element), kShowsLinks, "title", "", std::nullopt, true, false}},
    {"rules", {usage(K::Rule), kRulesLinks, "description", "", std::nullopt, false, false}},
    {"users", {usage(K::None), kUsersLinks, "user", "", std::nullopt, false, false}},
    {"source", {usage(K::Source), kNoLinks, "name", "", std::nullopt, false, false}},
    {"origin", {usage(K::Lookup, "CopyR3"), kNoLinks, "description", "", std::nullopt, false, false}},
    {"colors", {usage(K::None), kNoLinks, "tablename", "groupname", std::nullopt, false, false}},
    {"filters", {usage(K::Filter), kFiltersLinks, "description", "", std::nullopt, false, false}},
    {"programs", {usage(K::Element), kProgramsLinks, "title", "artist", std::nullopt, true, false}},
    {"template", {usage(K::Template), kTemplateLinks, "name", "", std::nullopt, false, false}},
    {"settings", {usage(K::None), kNoLinks, "tablename", "category", std::nullopt, false, false}},
    {"voiceover", {usage(K::None), kEventsOnly, "title", "artist", std::nullopt, true, false}},
    {"announces", {usage(K::None), kEventsOnly, "title", "artist", std::nullopt, true, false}},
    {"automation", {usage(K::Element), kEventsOnly, "name", "", std::nullopt, false, false}},
    {"clock_list", {usage(K::Clock), kClockLinks, "name", "", std::nullopt, false, false}},
    {"properties", {usage(K::Property), kNoLinks, "description", "", std::nullopt, false, false}},
    {"userrights", {usage(K::None), kNoLinks, "user", "operation", std::nullopt, false, false}},
    {"commercials", {usage(K::Element), kCommercialsLinks, "title", "artist", std::nullopt, true, true}},
    {"nationality", {usage(K::Lookup, "CopyR4"), kNoLinks, "description", "", std::nullopt, false, false}},
    {"compositions", {usage(K::Element), kCompositionsLinks, "description", "", "Compositions", false, false}},
    {"content_type", {usage(K::ContentType), kNoLinks, "description", "", std::nullopt, false, false}},
    {"epg_category", {usage(K::Lookup, "ID_EpgCategory"), kNoLinks, "code", "description", std::nullopt, false, false}},
    {"shows_episodes", {usage(K::None), kEventsOnly, "title", "artist", std::nullopt, false, false}},
    {"programdetails", {usage(K::Lookup, "CopyR2"), kNoLinks, "typology", "details", std::nullopt, false, false}},
    {"manual_playlist", {usage(K::None), kManualPlaylistLinks, "description", "", "Playlist", false, false}},
    {"mediaconversion", {usage(K::None), kNoLinks, "name", "", std::nullopt, false, false}},
}};

// One list for every Lookup column, whether CopyR3 or ID_EpgCategory: not each table has each
// column, and kept_scan_tables drops those that lack the one in question. An entry holds the
// table, the caption that is translated for messages and the column that names the row found.
constexpr std::array<UsageScanTable, 9> kLookupScans = {{
    {"songs", "Songs", "Title"},
    {"clips", "Clips", "Title"},
    {"dcp", "Digital Cinema", "Title"},
    {"commercials", "Commercials", "Title"},
    {"programs", "Programs", "Title"},
    {"content_type", "Contents", "Description"},
    {"shows_episodes", "Episodes", "Title"},
    {"programs_segment", "Programs Segment", "Title"},
    {"shows_episodes_segment", "Episodes Segment", "Title"},
}};
// Content types are searched for in the segments of programs and episodes, under the plain
// captions Programs and Shows, while the lookup list captions the same tables as segments.
constexpr std::array<UsageScanTable, 6> kContentTypeScans = {{
    {"songs", "Songs", "Title"},
    {"clips", "Clips", "Title"},
    {"dcp", "Digital Cinema", "Title"},
    {"commercials", "Commercials", "Title"},
    {"programs_segment", "Programs", "Title"},
    {"shows_episodes_segment", "Shows", "Title"},
}};
constexpr std::array<UsageScanTable, 5> kPropertyScans = {{
    {"songs", "Songs", "Title"},
    {"programs", "Programs", "Title"},
    {"clips", "Clips", "Title"},
    {"dcp", "Digital Cinema", "Title"},
    {"commercials", "Commercials", "Title"},
}};
// The only list with voiceover and announces. A table that refers to media sources has to be
// listed here, or its rows will not keep a source from being deleted.
constexpr std::array<UsageScanTable, 9> kSourceScans = {{
    {"songs", "Songs", "Title"},
    {"clips", "Clips", "Title"},
    {"dcp", "Digital Cinema", "Title"},
    {"voiceover", "Voice Over", "Title"},
    {"announces", "Announces", "Title"},
    {"commercials", "Commercials", "Title"},
    {"programs", "Programs", "Title"},
    {"programs_segment", "Programs Segment", "Title"},
    {"shows_episodes_segment", "Episodes Segment", "Title"},
}};

}  // namespace

// None means that the table does not allow deletion, which delete_elements turns into an error.
// That differs from a plan with no links, where the record is deleted alone.
std::optional<DeletePlan> delete_plan(TableRef table) {
    for (const PlanRow& row : kPlans)
        if (row.table == table) return row.plan;
    return std::nullopt;
}

std::span<const UsageScanTable> usage_scan_tables(const UsageClass& usage_class) {
    switch (usage_class.kind) {
    case UsageKind::Lookup: return kLookupScans;
    case UsageKind::ContentType: return kContentTypeScans;
    case UsageKind::Property: return kPropertyScans;
    case UsageKind::Source: return kSourceScans;
    // Kinds such as Element, Clock or None have no scan list; the empty span lets callers loop
    // without a special case.
    default: return {};
    }
}

namespace {

// {table} becomes the full name with prefix, while {p} is the prefix alone, so rules write
// {p}_users for another table. With prefix abc and ID 7, "{p}_users WHERE ID=%ID%" becomes
// "abc_users WHERE ID=7".
std::string expand(std::string_view text, std::string_view prefix, std::string_view table, std::int64_t id) {
    std::string expanded(text);
    domain::replace_all(expanded, "%ID%", std::to_string(id));
    domain::replace_all(expanded, "{table}", fmt::format("{}_{}", prefix, table));
    domain::replace_all(expanded, "{p}", prefix);
    return expanded;
}

}  // namespace

// Leaves the quotes and the literal's text in place, which makes it fit for the log; statements
// take the bound form instead.
std::string expand_link_condition(const LinkRule& rule, std::string_view prefix, std::string_view table,
                                  std::int64_t id) {
    return expand(rule.condition, prefix, table, id);
}

db::BoundSql bound_link_condition(const LinkRule& rule, std::string_view prefix, std::string_view table,
                                  std::int64_t id) {
    // The rules' literals hold no quote of their own: the pieces between quotes alternate
    // between SQL and a literal's text.
    db::BoundSql condition;
    // Splitting at the quotes puts SQL at even positions and literals at odd ones. For kEvents
    // with prefix abc, table songs and ID 7, piece 0 gives "ID_ELEMENT=7 AND TABLE_ELEMENT=",
    // piece 1 gives a ? bound to abc_songs, and the empty rest adds nothing.
    const std::vector<std::string_view> pieces = domain::split_all(rule.condition, '\'');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i % 2 == 0) {
            // The ID enters the SQL as digits, since it comes from an integer; only quoted text
            // becomes a parameter. A rule without quotes yields no values at all.
            condition.sql += expand(pieces[i], prefix, table, id);
        } else {
            condition.sql += '?';
            // Values are added in the order of their question marks, which is how the parameters
            // are matched to them.
            condition.values.push_back(domain::Value::text(expand(pieces[i], prefix, table, id)));
        }
    }
    return condition;
}

}  // namespace nuv::catalog::mysql
