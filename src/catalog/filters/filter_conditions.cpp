/*
 * Builds the SQL conditions that select table rows, from stored filter details and from picks in a
 * tree. details_condition turns neighbouring details on one element into a run and joins the runs
 * with "and"; filter_condition adds filters made of other filters, whose details it gets through a
 * callback and joins with "or". picks_condition combines picked filters, groups, categories and
 * properties and narrows them by the hidden flag, binding group and category texts as parameters.
 * An empty result means no condition, and callers here test for it before adding parentheses.
 * child_table_condition then moves a condition on a parent table to a child's rows.
 */
#include "catalog/filters/filter_conditions.hpp"

#include "catalog/filters/detail_values.hpp"
#include "catalog/filters/filter_elements.hpp"
#include "catalog/tables/table_traits.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>

namespace nuv::catalog::filters {

namespace {

// One detail's condition: a plain value is a quoted literal that goes into the run's IN
// list; every other text (a range, a yes/no or a properties test) is a complete test.
struct DetailText {
    std::string text;
    bool plain = false;

    bool operator==(const DetailText&) const = default;
};

// The conditions of one side (included or excluded) of a run, each once.
class RunSide {
public:
    // A literal begins with a quote and a test never does, so the text alone tells them
    // apart; the set keeps a run of many values linear.
    void add(DetailText text) {
        // The set copies the text before it is moved into the vector, so this order matters. The
        // vector keeps the order of first appearance, which makes the SQL follow the order of the
        // details.
        if (seen_.insert(text.text).second) texts_.push_back(std::move(text));
    }
    bool empty() const { return texts_.empty(); }

    // Plain values only: "(COL in ('a','b'))". Tests only: "(t1 or t2)". Both: the IN list
    // becomes one more alternative, "((COL in ('a')) or t1)", so that a range stays a range
    // test instead of standing in the list as its own truth value.
    std::string sql(std::string_view column) const {
        // These views point into texts_, and one may later point at in_list, so neither may change
        // before the join. With conditions present the result is always parenthesised, which lets
        // the caller put NOT in front of it.
        std::vector<std::string_view> plain;
        std::vector<std::string_view> tests;
        for (const auto& text : texts_) (text.plain ? plain : tests).push_back(text.text);
        std::string in_list;
        if (!plain.empty()) in_list = fmt::format("({} in ({}))", column, domain::join_all(plain, ","));
        if (tests.empty()) return in_list;
        if (!plain.empty()) tests.insert(tests.begin(), in_list);
        return fmt::format("({})", domain::join_all(tests, " or "));
    }

private:
    std::vector<DetailText> texts_;
    std::unordered_set<std::string> seen_;
};

// The condition one detail gives by its element's kind; none for an empty properties value.
Result<std::optional<DetailText>, FilterError> detail_text(const ElementDef& element, const std::string& column,
                                                            const FilterDetail& detail, db::LiteralEscapes escapes) {
    switch (element.kind) {
    case ElementKind::List:
    case ElementKind::Range:
        // The upper value alone decides between a range and a literal. Both bounds pass through
        // number_value, so "1990" and "1999" on YEAR give "(YEAR>=1990 and YEAR<=1999)", and an
        // empty lower value reads as 0.
        if (!detail.value_to.empty())
            return DetailText{fmt::format("({0}>={1} and {0}<={2})", column, number_value(detail.value_from),
                                          number_value(detail.value_to)),
                              false};
        return DetailText{db::quote_literal(detail.value_from, escapes), true};
    case ElementKind::YesNo:
        return DetailText{
            fmt::format("{}={}", column, domain::trim_white_space(detail.value_from) == "1" ? "true" : "false"), false};
    case ElementKind::Properties: {
        const auto ids = NUV_TRY(property_ids(detail.value_from));
        if (ids.empty()) return std::optional<DetailText>();
        std::vector<std::string> tests;
        // A row must carry all the listed properties: "3,7" on PROPS gives "(FIND_IN_SET(3,PROPS)
        // and FIND_IN_SET(7,PROPS))". Picks in the tree join theirs with "or" instead.
        for (std::int64_t id : ids) tests.push_back(fmt::format("FIND_IN_SET({},{})", id, column));
        return DetailText{fmt::format("({})", domain::join_all(tests, " and ")), false};
    }
    // A filter element names another filter and has no column to test, so it ends in the failure
    // below. filter_condition has to resolve such elements before details reach this point.
    case ElementKind::Filter: break;
    }
    return fail(FilterError("filtri e selezioni insieme"));
}

// The keys of one kind of pick, each once, in pick order.
std::vector<std::string_view> distinct_keys(std::span<const TreePick> picks, TreePickKind kind) {
    // The returned views refer to the picks' own keys, so the picks must outlive them. Keys are
    // compared as text: "5" and "05" stay two keys.
    std::vector<std::string_view> keys;
    std::unordered_set<std::string_view> seen;
    for (const auto& pick : picks)
        if (pick.kind == kind && seen.insert(pick.key).second) keys.push_back(pick.key);
    return keys;
}

bool has_kind(std::span<const TreePick> picks, TreePickKind kind) {
    return std::any_of(picks.begin(), picks.end(), [kind](const TreePick& pick) { return pick.kind == kind; });
}

// "(COL in (?,?) or IFNULL(COL,'')='')": the picked texts, bound, the empty key standing for
// the rows without one.
db::BoundSql text_picks(std::span<const std::string_view> keys, std::string_view column) {
    // Needs at least one key, since none would leave bare parentheses; callers check has_kind
    // first. The keys "Pop" and "" on GROUPNAME give "(GROUPNAME in (?) or
    // IFNULL(GROUPNAME,'')='')" with one bound value.
    db::BoundSql in_list;
    bool empty_key = false;
    for (std::string_view key : keys) {
        if (key.empty()) {
            empty_key = true;
            continue;
        }
        // The comma depends on the values gathered so far, so the placeholder has to be added
        // before its value. Each placeholder then has one value, in the same order.
        in_list.sql += in_list.values.empty() ? "?" : ",?";
        in_list.values.push_back(domain::Value::text(std::string(key)));
    }
    std::vector<db::BoundSql> tests;
    if (!in_list.values.empty()) tests.push_back({fmt::format("{} in ({})", column, in_list.sql), in_list.values});
    if (empty_key) tests.push_back({fmt::format("IFNULL({},'')=''", column), {}});
    db::BoundSql result{"(", {}};
    result += db::join(tests, " or ");
    result.sql += ")";
    return result;
}

// Ties a child table to its parent: link_column in the child holds the ID of the parent row.
struct ChildLink {
    std::string_view child;
    std::string_view link_column;
    std::string_view parent;
};

constexpr std::array kChildLinks = {
    ChildLink{"songs_artist", "IDSONG", "songs"},
    ChildLink{"rules_detail", "IDRULES", "rules"},
    ChildLink{"shows_segment", "ID_SHOWS", "shows"},
    ChildLink{"filters_detail", "IDFILTER", "filters"},
    ChildLink{"programs_segment", "ID_ELEMENT", "programs"},
    ChildLink{"shows_clock_element", "ID_CLOCK", "shows"},
    ChildLink{"compositions_detail", "IDCOMPOSITION", "compositions"},
    ChildLink{"shows_episodes_segment", "ID_ELEMENT", "shows_episodes"},
    ChildLink{"manual_playlist_detail", "ID_PARENT", "manual_playlist"},
    ChildLink{"shows_episodes_schedule_list", "ID_SHOWS", "shows"},
};

}  // namespace

bool is_filter_element(const FilterDetail& detail) { return domain::equals_ascii_ci(detail.element, "filter"); }

ConditionResult details_condition(std::span<const FilterDetail> details, db::LiteralEscapes escapes) {
    std::string output;
    const auto append = [&output](const std::string& part) {
        if (!output.empty()) output += " and ";
        output += part;
    };
    std::size_t begin = 0;
    // Only neighbours form a run. The same element coming back after a different one starts a
    // second run joined with "and", so reordering details can change which rows match.
    while (begin < details.size()) {
        // A run: the details that follow one another with the same element text, byte for byte.
        std::size_t end = begin + 1;
        while (end < details.size() && details[end].element == details[begin].element) ++end;
        const ElementDef* element = find_element(details[begin].element);
        if (!element) return fail(FilterError(fmt::format("campo {} sconosciuto", details[begin].element)));
        const std::string column = domain::ascii_upper(element->code);
        RunSide included;
        RunSide excluded;
        for (std::size_t i = begin; i < end; ++i) {
            // A properties detail without ids yields no text and adds nothing. A failing detail
            // ends the whole condition through NUV_TRY.
            auto text = NUV_TRY(detail_text(*element, column, details[i], escapes));
            if (text) (details[i].exclude ? excluded : included).add(std::move(*text));
        }
        // Included and excluded values become two tests that must both hold. With 'a' and 'b'
        // included and 'c' excluded on GENRE, the output is "(GENRE in ('a','b')) and (NOT (GENRE
        // in ('c')))".
        if (!included.empty()) append(included.sql(column));
        if (!excluded.empty()) append(fmt::format("(NOT {})", excluded.sql(column)));
        begin = end;
    }
    return output;
}

ConditionResult filter_condition(std::span<const FilterDetail> details, const LoadDetails& load_details,
                                 db::LiteralEscapes escapes) {
    // Without filter elements, which covers an empty list too, the details are ordinary conditions
    // and nothing is loaded.
    if (std::none_of(details.begin(), details.end(), is_filter_element)) return details_condition(details, escapes);
    std::vector<std::string> parts;
    for (const auto& detail : details) {
        const std::vector<FilterDetail> sub_details = load_details(number_value(detail.value_from));
        // Allowing just one level of nesting means no recursion, so filters that refer to each
        // other cannot loop.
        if (std::any_of(sub_details.begin(), sub_details.end(), is_filter_element))
            return fail(FilterError("un filtro di filtri non può contenere altri filtri di filtri"));
        const std::string condition = NUV_TRY(details_condition(sub_details, escapes));
        // An empty condition is skipped, as "()" would not be valid SQL. The joined result has no
        // outer parentheses, so a caller that combines it with "and" must add them.
        if (!condition.empty()) parts.push_back(fmt::format("({})", condition));
    }
    return domain::join_all(parts, " or ");
}

LoadDetails cached_details(const std::map<std::int64_t, std::vector<FilterDetail>>& loaded) {
    // The map is captured by reference and must outlive the returned function. An unknown id
    // yields an empty list, which filter_condition treats like a filter without conditions.
    return [&loaded](std::int64_t id) {
        const auto found = loaded.find(id);
        return found == loaded.end() ? std::vector<FilterDetail>() : found->second;
    };
}

BoundConditionResult picks_condition(std::span<const TreePick> picks, const ConditionOfFilter& condition_of_filter) {
    std::vector<db::BoundSql> parts;
    for (std::string_view key : distinct_keys(picks, TreePickKind::Filter)) {
        const auto id = strict_integer(key);
        if (!id) return fail(FilterError(fmt::format("filtro {} non valido", key)));
        const std::string condition = NUV_TRY(condition_of_filter(*id));
        // The parentheses are needed because the condition may itself hold "or" or "and" at its
        // top level.
        if (!condition.empty()) parts.push_back({fmt::format("({})", condition), {}});
    }
    if (has_kind(picks, TreePickKind::Group))
        parts.push_back(text_picks(distinct_keys(picks, TreePickKind::Group), "GROUPNAME"));
    if (has_kind(picks, TreePickKind::Category))
        parts.push_back(text_picks(distinct_keys(picks, TreePickKind::Category), "CATEGORY"));
    if (has_kind(picks, TreePickKind::Property)) {
        std::vector<std::string> tests;
        for (std::string_view key : distinct_keys(picks, TreePickKind::Property)) {
            const auto id = strict_integer(key);
            if (!id) return fail(FilterError(fmt::format("proprietà {} non valida", key)));
            // The id goes into the SQL directly, not as a parameter, so it is printed from the
            // parsed integer and never from the key's text.
            tests.push_back(fmt::format("FIND_IN_SET({},PROPS)", *id));
        }
        parts.push_back({fmt::format("({})", domain::join_all(tests, " or ")), {}});
    }
    db::BoundSql condition = db::join(parts, " or ");
    if (!has_kind(picks, TreePickKind::Hide)) return condition;
    std::vector<std::string> hidden;
    // Any key other than "1" asks for rows that are not hidden, and a null HIDE counts as 0.
    // Picking both states joins both tests with "or", which lets every row through.
    for (std::string_view key : distinct_keys(picks, TreePickKind::Hide))
        hidden.emplace_back(domain::trim_white_space(key) == "1" ? "IFNULL(HIDE,0)<>0" : "IFNULL(HIDE,0)=0");
    const std::string hide = fmt::format("({})", domain::join_all(hidden, " or "));
    if (condition.sql.empty()) return db::BoundSql{hide, {}};
    // "and" binds tighter than "or", so without the inner parentheses the hidden test would apply
    // to the last alternative alone. It adds no placeholders, so the bound values stay as they
    // are.
    condition.sql = fmt::format("({}) and {}", condition.sql, hide);
    return condition;
}

bool is_filter_list(TableRef table) {
    return table->has(TableTrait::Filter);
}

std::vector<TreePickKind> pick_kinds(TableRef table) {
    using K = TreePickKind;
    // The named tables are tested before the trait, so shows and programs get no property picks
    // whatever their traits say. A table that matches nothing gets an empty list.
    if (table == "shows" || table == "programs") return {K::Filter, K::Group, K::Category, K::Hide};
    if (table == "voiceover" || table == "announces") return {K::Group, K::Category, K::Hide};
    if (table == "automation" || table == "compositions") return {K::Group, K::Category};
    if (is_filter_list(table)) return {K::Filter, K::Group, K::Category, K::Property, K::Hide};
    return {};
}

std::optional<std::int64_t> tree_group_type(TableRef table) {
    if (table == "songs" || table == "programs") return 0;
    if (table == "dcp" || table == "clips" || table == "commercials") return 1;
    return std::nullopt;
}

std::string_view tree_kind_caption(TreePickKind kind) {
    switch (kind) {
    case TreePickKind::Filter: return "Filtri";
    case TreePickKind::Group: return "Gruppo";
    case TreePickKind::Category: return "Categoria";
    case TreePickKind::Property: return "Proprietà";
    case TreePickKind::Hide: return "Nascosto";
    }
    return {};
}

// The condition is pasted in as it stands and must not be empty, or the WHERE would have nothing
// after it. It is evaluated on the parent, so its columns must be the parent's.
std::string parent_subselect(std::string_view link_column, std::string_view parent, const TableNamer& namer,
                             std::string_view condition) {
    return fmt::format("({} IN (SELECT ID FROM {} WHERE {}))", link_column, db::quote_ident(namer(parent)), condition);
}

std::string child_table_condition(std::string_view table, const TableNamer& namer, std::string_view condition) {
    // Schedule elements belong to a list, and the list to a show: two steps up.
    if (table == "shows_episodes_schedule_element")
        return fmt::format("(ID_ELEMENT IN (SELECT ID FROM {} WHERE ID_SHOWS IN (SELECT ID FROM {} WHERE {})))",
                           db::quote_ident(namer("shows_episodes_schedule_list")), db::quote_ident(namer("shows")),
                           condition);
    // A condition on songs asked for songs_artist becomes an IDSONG test against the matching
    // songs. A table without a link gets the condition back unchanged. The condition appears once
    // in either case, so the number and order of its placeholders hold.
    for (const auto& link : kChildLinks)
        if (link.child == table) return parent_subselect(link.link_column, link.parent, namer, condition);
    return std::string(condition);
}

}  // namespace nuv::catalog::filters
