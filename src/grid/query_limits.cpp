/*
 * Refuses a request whose sort keys, texts, conditions or ids go beyond what the grid's size and
 * the fixed limits allow. Cheap counts come before the loops they bound, and the first refusal
 * ends the check with its message. One tally walks all the condition trees of a query, so their
 * limits apply to the sum and not to each tree. An accepted id list comes back without repeats, so
 * callers must go on with the changed list.
 */
#include "grid/query_limits.hpp"

#include "domain/text.hpp"
#include "grid/id_set.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

namespace nuv::grid {

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "è", stored as C3 A8, is
// one character.
std::size_t code_points(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

LimitResult check_text(std::string_view text, std::string_view what) {
    const std::size_t length = code_points(text);
    if (length <= kMaxQueryTextChars) return {};
    return fail(fmt::format("{}: {} caratteri, al massimo {}", what, length, kMaxQueryTextChars));
}

// Counts the tests and the In values of a condition tree, and checks its texts; stops at
// the first bound passed, so that a huge tree costs no more than the bound to refuse.
struct ConditionTally {
    std::size_t terms = 0;
    std::size_t values = 0;
    // Must be set before anything is added: at 0, the first non-empty In is refused.
    std::size_t max_values = 0;
    std::size_t characters = 0;

    LimitResult add_text(std::string_view text, std::string_view what) {
        NUV_TRY(check_text(text, what));
        characters += code_points(text);
        // Ten texts of 1000 characters reach the limit and pass; one more character is refused.
        if (characters > kMaxConditionTextChars)
            return fail(fmt::format("condizioni troppo lunghe: più di {} caratteri", kMaxConditionTextChars));
        return {};
    }
    LimitResult add_value(const domain::Value& value) {
        if (const std::string* text = value.if_text()) return add_text(*text, "valore di una condizione troppo lungo");
        return {};
    }

    LimitResult add(const Condition& condition) {
        // Counted before the visit, so the 101st term is refused without looking inside it. This
        // also keeps the recursion at most 100 conditions deep.
        if (++terms > kMaxConditionTerms)
            return fail(fmt::format("condizioni troppo complesse: più di {} termini", kMaxConditionTerms));
        return std::visit([this](const auto& form) { return add_form(form); }, condition.form);
    }

    LimitResult add_form(const Condition::Equals& equals) { return add_value(equals.value); }
    LimitResult add_form(const Condition::Like& like) {
        return add_text(like.pattern, "modello di una condizione troppo lungo");
    }
    LimitResult add_form(const Condition::In& in) {
        // The whole list is counted before its values are read, so an oversized one is refused
        // without scanning its texts.
        values += in.values.size();
        if (values > max_values)
            return fail(fmt::format("troppi valori nelle condizioni: più di {}", max_values));
        for (const domain::Value& value : in.values) NUV_TRY(add_value(value));
        return {};
    }
    LimitResult add_form(const Condition::And& all) { return add_all(all.all); }
    LimitResult add_form(const Condition::Or& any) { return add_all(any.any); }
    LimitResult add_form(const Condition::Not& negated) {
        // A moved-from Not holds no condition and counts only as its own term.
        if (negated.condition) return add(*negated.condition);
        return {};
    }
    LimitResult add_all(const std::vector<Condition>& conditions) {
        for (const Condition& condition : conditions) NUV_TRY(add(condition));
        return {};
    }
};

}  // namespace

LimitResult check_sort_keys(const GridData& grid, std::span<const SortKey> sort) {
    const std::size_t columns = grid.schema.columns.size();
    // Comes first because it bounds the quadratic loop below by the number of columns.
    if (sort.size() > columns)
        return fail(fmt::format("ordinamento non valido: {} chiavi per {} colonne", sort.size(), columns));
    // At most one key per column: a plain quadratic check over so few is cheaper than a set.
    for (std::size_t i = 1; i < sort.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (domain::equals_ascii_ci(sort[i].column, sort[j].column))
                return fail(fmt::format("ordinamento non valido: colonna {} ripetuta", sort[i].column));
    return {};
}

LimitResult limit_query(const GridData& grid, GridQuery& query) {
    NUV_TRY(check_sort_keys(grid, query.sort));
    if (query.filter) NUV_TRY(check_text(*query.filter, "filtro troppo lungo"));
    if (query.search) NUV_TRY(check_text(*query.search, "ricerca troppo lunga"));
    ConditionTally tally;
    // A grid of 200 rows allows 1000 values, one of 5000 rows allows 5000.
    tally.max_values = std::max(grid.rows.size(), kMinConditionValues);
    NUV_TRY(tally.add_all(query.fixed));
    if (query.extra) NUV_TRY(tally.add(*query.extra));
    return limit_ids(grid, query.keep_ids);
}

LimitResult check_seek_text(std::string_view seek) { return check_text(seek, "testo da cercare troppo lungo"); }

LimitResult check_view(const GridData& grid, const View& view) {
    NUV_TRY(check_sort_keys(grid, view.sort));
    const std::size_t columns = grid.schema.columns.size();
    if (view.columns.size() > columns)
        return fail(fmt::format("vista non valida: {} colonne per {} colonne della griglia", view.columns.size(), columns));
    for (std::size_t i = 1; i < view.columns.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (domain::equals_ascii_ci(view.columns[i].name, view.columns[j].name))
                return fail(fmt::format("vista non valida: colonna {} ripetuta", view.columns[i].name));
    return {};
}

// Compacts the list in place: with two rows, 7, 7, 9 keeps 7, skips its repeat, moves 9 to index 1
// and shrinks to two entries. A refusal returns before the resize, leaving the list partly
// compacted.
LimitResult limit_ids(const GridData& grid, std::vector<domain::Value>& ids) {
    const std::size_t rows = grid.rows.size();
    IdSet seen;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!seen.insert(ids[i])) continue;
        // Tested only for a new id, so repeats never cause a refusal, however many there are. On a
        // grid without rows the first id is refused.
        if (kept == rows) return fail(fmt::format("troppi id: più delle {} righe della griglia", rows));
        // The set holds its own copy of the id, so moving this one away does not disturb later
        // lookups; the test avoids moving an entry onto itself.
        if (kept != i) ids[kept] = std::move(ids[i]);
        ++kept;
    }
    ids.resize(kept);
    return {};
}

}  // namespace nuv::grid
