/*
 * Answers a grid's queries with positions and leaves the rows where they are. apply_query has
 * build_condition merge the fixed, extra, filter and search parts into one condition, compiles
 * that against the grid's columns, tests the rows in grid order and then sorts the positions that
 * remain. seek_row and rows_by_ids take such an order and answer with indexes into it, not with
 * grid rows. The first sort key has a second role: filter, search and seek all act on its column.
 */
#include "grid/grid_query.hpp"

#include "domain/text.hpp"
#include "grid/cell_access.hpp"
#include "grid/row_sort.hpp"
#include "grid/value_set.hpp"
#include "grid/wildcard.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>

namespace nuv::grid {

using domain::Value;

namespace {

// A condition with its columns looked up, its values indexed and its patterns lower-cased,
// once per query instead of once per row.
struct CompiledCondition {
    enum class Op : std::uint8_t { Never, Values, Like, And, Or, Not };
    // Stays Never unless compile finds the column, so a Values node always has its set and a Like
    // node its pattern; RowTester dereferences both unchecked.
    Op op = Op::Never;
    std::size_t column = 0;
    std::unique_ptr<ValueSet> values;  // Equals (one value) and In
    std::unique_ptr<WildcardPattern> pattern;
    std::vector<CompiledCondition> children;
};

// Works from the outer condition inwards, one node per form. A leaf whose column is missing stays
// Never, so a Not around it holds for every row.
CompiledCondition compile(const Condition& condition, const GridData& grid) {
    CompiledCondition compiled;
    const auto leaf = [&](std::string_view column, CompiledCondition::Op op) {
        // A test of a column the grid does not have holds for no row.
        if (const auto index = grid.column_index(column)) {
            compiled.op = op;
            compiled.column = *index;
            return true;
        }
        return false;
    };
    if (const auto* equals = std::get_if<Condition::Equals>(&condition.form)) {
        if (leaf(equals->column, CompiledCondition::Op::Values))
            compiled.values = std::make_unique<ValueSet>(std::span<const Value>(&equals->value, 1));
    } else if (const auto* in = std::get_if<Condition::In>(&condition.form)) {
        if (leaf(in->column, CompiledCondition::Op::Values)) compiled.values = std::make_unique<ValueSet>(in->values);
    } else if (const auto* like = std::get_if<Condition::Like>(&condition.form)) {
        if (leaf(like->column, CompiledCondition::Op::Like))
            compiled.pattern = std::make_unique<WildcardPattern>(like->pattern);
    } else if (const auto* all = std::get_if<Condition::And>(&condition.form)) {
        compiled.op = CompiledCondition::Op::And;
        for (const Condition& member : all->all) compiled.children.push_back(compile(member, grid));
    } else if (const auto* any = std::get_if<Condition::Or>(&condition.form)) {
        compiled.op = CompiledCondition::Op::Or;
        for (const Condition& member : any->any) compiled.children.push_back(compile(member, grid));
    } else if (const auto* negated = std::get_if<Condition::Not>(&condition.form)) {
        // A Not left without a condition (moved from) negates the empty And, as a default
        // Not does: it holds for no row.
        compiled.op = CompiledCondition::Op::Not;
        compiled.children.push_back(negated->condition ? compile(*negated->condition, grid)
                                                       : CompiledCondition{CompiledCondition::Op::And, 0, {}, {}, {}});
    }
    return compiled;
}

// Tests rows against a compiled condition, keeping its text buffers from row to row.
class RowTester {
public:
    // Keeps a reference, so the grid must outlive the tester. The buffers below are overwritten
    // from row to row, so one tester must not serve two threads at once.
    explicit RowTester(const GridData& grid) : grid_(grid) {}

    bool test(const CompiledCondition& node, std::size_t row) {
        using Op = CompiledCondition::Op;
        switch (node.op) {
        case Op::Never: return false;
        // The row check comes first because cell_at reads Null past the last row, and a condition
        // on Null could then match a row that is not there.
        case Op::Values: return row < grid_.rows.size() && node.values->contains(cell_at(grid_, row, node.column), text_);
        case Op::Like: return row < grid_.rows.size() && like(node, row);
        case Op::And:
            // An empty And holds and an empty Or does not, by the rules of all_of and any_of. Both
            // stop at the first child that decides.
            return std::all_of(node.children.begin(), node.children.end(),
                               [&](const CompiledCondition& child) { return test(child, row); });
        case Op::Or:
            return std::any_of(node.children.begin(), node.children.end(),
                               [&](const CompiledCondition& child) { return test(child, row); });
        case Op::Not: return !test(node.children.front(), row);
        }
        return false;
    }

private:
    bool like(const CompiledCondition& node, std::size_t row) {
        const Column& column = grid_.schema.columns[node.column];
        const Value& cell = cell_at(grid_, row, node.column);
        // The raw text goes first: on a time column it is the number of milliseconds, which is
        // what length_pattern writes. The display text is tried after it, so a pattern typed as
        // the cell is shown can match too.
        if (node.pattern->matches(text_(cell), scratch_)) return true;
        // A normal column shows the cell's text, already tried.
        if (column.kind == ColumnKind::Normal) return false;
        return node.pattern->matches(cell_display_text(column, cell), scratch_);
    }

    const GridData& grid_;
    CellText text_;
    std::string scratch_;
};

// The pattern of a search on a time column: each piece between stars as the milliseconds
// of the length it reads as, or empty.
std::string length_pattern(std::string_view search, domain::LengthFormat format) {
    std::string pattern;
    bool first = true;
    // The stars keep their places while the pieces are translated: a piece that reads as 5000 ms,
    // followed by a star, gives "5000*". A piece that is no length leaves nothing between its
    // stars.
    for (const std::string_view piece : domain::split_all(search, '*')) {
        if (!first) pattern += '*';
        first = false;
        if (const auto length = domain::parse_length(piece, format)) pattern += std::to_string(*length);
    }
    return pattern;
}

// A seek on a number column: optional sign, digits, fraction, exponent, ',' as the point
// (parse_f64_lenient reads that, and also the words of infinity and not-a-number, which
// are no number a user seeks).
std::optional<double> seek_number(std::string_view seek) {
    const std::string_view text = domain::trim_white_space(seek);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Only the first character after the sign is checked, which is enough to turn away "inf",
    // "-nan" and a lone "+". The rest is left to the parser, so "1e3" gets through.
    if (i == text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == ',')) return std::nullopt;
    return domain::parse_f64_lenient(text);
}

// Whether the lower-case form of the text starts with `lowered` (already lower-cased).
bool starts_with_lowered(std::string_view text, std::string_view lowered) {
    // ASCII text is compared in place without allocating; other text needs the full Unicode
    // lower-casing, since a letter may change its length in bytes.
    if (domain::is_ascii(text)) {
        // Keeps the loop below from reading past the end of the text.
        if (text.size() < lowered.size()) return false;
        for (std::size_t i = 0; i < lowered.size(); ++i)
            if (domain::ascii_lower(text[i]) != lowered[i]) return false;
        return true;
    }
    return std::string_view(domain::to_lower_unicode(text)).starts_with(lowered);
}

}  // namespace

// Collects the parts that must all hold. Without a sort key there is no column to apply filter and
// search to, so both are ignored. A sort column the grid lacks still gets its condition, which
// compile turns into Never, so no row passes it.
std::optional<Condition> build_condition(const GridQuery& query, const std::vector<Column>& columns,
                                         domain::LengthFormat format) {
    std::vector<Condition> list = query.fixed;
    if (query.extra) list.push_back(*query.extra);
    if (!query.sort.empty()) {
        const std::string& column_name = query.sort.front().column;
        const std::optional<std::size_t> column = find_column(columns, column_name);
        if (query.filter) {
            const std::string_view text = domain::trim_white_space(*query.filter);
            const bool starred = text.find('*') != std::string_view::npos;
            if (text.empty()) {
                // an empty filter box filters nothing
            } else if (column && !starred &&
                       (columns[*column].data_type == DataType::Integer || columns[*column].data_type == DataType::Bool)) {
                // Whole numbers are matched exactly: "12" finds 12 but not 112. Text that is no
                // number is compared as text, so the filter still applies instead of being
                // dropped.
                const auto number = domain::parse_i64_exact(text);
                list.push_back(
                    Condition{Condition::Equals{column_name, number ? Value::integer(*number) : Value::text(std::string(text))}});
            } else {
                // A filter without stars means "contains", so "news" becomes "*news*". Once the
                // user types a star the pattern is taken as written, and "news*" is no longer open
                // at the front.
                std::string pattern = starred ? std::string(text) : "*" + std::string(text) + "*";
                list.push_back(Condition{Condition::Like{column_name, std::move(pattern)}});
            }
        }
        // Only a starred search narrows the rows; one without a star adds no condition here.
        if (query.search && query.search->find('*') != std::string::npos) {
            const std::string_view text = domain::trim_white_space(*query.search);
            std::string pattern = column && columns[*column].kind == ColumnKind::Time ? length_pattern(text, format)
                                                                                       : std::string(text);
            list.push_back(Condition{Condition::Like{column_name, std::move(pattern)}});
        }
    }
    // None means that nothing restricts the rows, and a single part is returned without an And
    // around it.
    if (list.empty()) return std::nullopt;
    if (list.size() == 1) return std::move(list.front());
    return Condition{Condition::And{std::move(list)}};
}

// Compiles the condition on each call, which suits a single row; apply_query compiles once for a
// whole grid.
bool matches(const GridData& grid, std::size_t row, const Condition& condition) {
    RowTester tester(grid);
    return tester.test(compile(condition, grid), row);
}

QueryOrder apply_query(const GridData& grid, const GridQuery& query, const TreeIds& tree_ids,
                       domain::LengthFormat format) {
    const std::optional<Condition> condition = build_condition(query, grid.schema.columns, format);
    std::optional<CompiledCondition> compiled;
    if (condition) compiled = compile(*condition, grid);
    const std::optional<std::size_t> id_column = grid.column_index(grid.schema.id);
    std::optional<ValueSet> kept;
    // Filled only when there is an id column, which is what makes the dereference of id_column in
    // the row loop valid.
    if (id_column && !query.keep_ids.empty()) kept.emplace(query.keep_ids);

    RowTester tester(grid);
    CellText text;
    // rows and flags run in parallel: flags[i] tells whether rows[i] failed the query and is there
    // only because its id is kept. Whatever reorders one must reorder the other.
    std::vector<std::uint32_t> rows;
    std::vector<bool> flags;
    // Row positions travel as 32-bit numbers; no grid held in memory comes near that bound.
    const std::size_t count = std::min<std::size_t>(grid.rows.size(), std::numeric_limits<std::uint32_t>::max());
    for (std::size_t row = 0; row < count; ++row) {
        bool in_tree = true;
        if (tree_ids) {
            // A tree filter admits integer ids only. A row with another kind of id, or a grid
            // without an id column, is outside the tree.
            const std::int64_t* id = id_column ? cell_at(grid, row, *id_column).if_int() : nullptr;
            in_tree = id != nullptr && tree_ids->contains(*id);
        }
        if (in_tree && (!compiled || tester.test(*compiled, row))) {
            rows.push_back(static_cast<std::uint32_t>(row));
            flags.push_back(false);
        } else if (kept && kept->contains(cell_at(grid, row, *id_column), text)) {
            rows.push_back(static_cast<std::uint32_t>(row));
            flags.push_back(true);
        }
    }

    std::vector<ResolvedKey> keys;
    // Keys on unknown columns are dropped and the others keep their rank. If none is left, the
    // rows stay in grid order.
    for (const SortKey& key : query.sort)
        if (const auto column = grid.column_index(key.column)) keys.push_back({*column, key.descending});

    QueryOrder result;
    if (keys.empty() || rows.size() < 2) {
        result.order = std::move(rows);
        result.outside = std::move(flags);
    } else {
        // The entries index rows, not the grid: rows {2, 5, 7} with permutation {1, 0, 2} give the
        // order 5, 2, 7, and the flags move the same way.
        const std::vector<std::uint32_t> permutation = sorted_permutation(grid, rows, keys);
        result.order.reserve(rows.size());
        result.outside.reserve(rows.size());
        for (const std::uint32_t entry : permutation) {
            result.order.push_back(rows[entry]);
            result.outside.push_back(flags[entry]);
        }
    }
    result.outside_count = static_cast<std::size_t>(std::count(result.outside.begin(), result.outside.end(), true));
    return result;
}

// Turns what the user typed into a value of the column's own sort, so that seek_row can compare it
// with the cells: a length as milliseconds, a number as a real. Input that does not parse, and
// input for other columns, stays text.
Value seek_value(const std::vector<Column>& columns, std::string_view column, std::string_view seek,
                 domain::LengthFormat format) {
    const std::optional<std::size_t> index = find_column(columns, column);
    if (!index) return Value::text(std::string(seek));
    const Column& found = columns[*index];
    if (found.kind == ColumnKind::Time) {
        if (const auto length = domain::parse_length(seek, format)) return Value::integer(*length);
    } else if (found.data_type == DataType::Integer || found.data_type == DataType::Decimal) {
        if (const auto number = seek_number(seek)) return Value::real(*number);
    }
    return Value::text(std::string(seek));
}

// Walks the order from the top, so it relies on the order being sorted by the query's first key;
// in any other order the row found need not be the nearest.
std::optional<std::size_t> seek_row(const GridData& grid, const GridQuery& query, std::span<const std::uint32_t> order,
                                    std::string_view seek, domain::LengthFormat format) {
    if (query.sort.empty() || grid.schema.columns.empty() || order.empty()) return std::nullopt;
    const SortKey& key = query.sort.front();
    const std::optional<std::size_t> column = grid.column_index(key.column);
    if (!column) return std::nullopt;
    const Value sought = seek_value(grid.schema.columns, key.column, seek, format);
    const std::string lowered = sought.if_text() ? domain::to_lower_unicode(seek) : std::string();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Value& cell = cell_at(grid, order[i], *column);
        // Checked before the comparison so that a typed beginning finds its row whatever the case:
        // "ne" stops at "News".
        if (sought.if_text() && cell.if_text() && starts_with_lowered(*cell.if_text(), lowered)) return i;
        const std::weak_ordering c = Value::compare(cell, sought);
        // Skips the rows that sort before the sought value. With 10, 20, 30 and 25 sought, index 2
        // is returned; descending, 30, 20, 10 gives index 1.
        if (key.descending ? c > 0 : c < 0) continue;
        return i;
    }
    // Every row sorts before the sought value, so the last one is the closest.
    return order.size() - 1;
}

// Ids are compared by their text, so the integer 5 and the text "5" name the same row. Positions
// come out ascending, whatever the order of the ids, and each row carrying a wanted id is
// included.
std::vector<std::size_t> rows_by_ids(const GridData& grid, std::span<const std::uint32_t> order,
                                     std::span<const Value> ids) {
    std::vector<std::size_t> positions;
    const std::optional<std::size_t> id_column = grid.column_index(grid.schema.id);
    if (!id_column || ids.empty()) return positions;
    std::vector<std::string> texts;
    texts.reserve(ids.size());
    for (const Value& id : ids) texts.push_back(id.to_text());
    // The set holds views into texts, so it is built only after the last push_back, and texts must
    // stay unchanged while the set is in use.
    const std::unordered_set<std::string_view> wanted(texts.begin(), texts.end());
    CellText text;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] < grid.rows.size() && wanted.contains(text(cell_at(grid, order[i], *id_column))))
            positions.push_back(i);
    return positions;
}

}  // namespace nuv::grid
