/*
 * Builds a table's text file and its Schema.ini section from one column list, working in UTF-8 and
 * encoding to Windows-1252 as the last step. table_text_files drives the rest: column_kind turns
 * each SQL type into a kind, which names the column's type in the schema and picks the form of its
 * cells in the table. Both files must go through that one mapping, or the schema would describe
 * cells that are written differently. Nothing is kept between calls.
 */
#include "catalog/table_text/table_text.hpp"

#include "config/ini_doc.hpp"
#include "db/schema.hpp"
#include "domain/text.hpp"
#include "domain/windows1252.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace nuv::catalog::table_text {

namespace {

struct BaseKind {
    std::string_view base;
    ColumnKind kind;
};

// Whole base names are compared, so the order of the entries does not matter. The type tinyint is
// absent because column_kind decides it by its display width.
constexpr std::array<BaseKind, 24> kBaseKinds = {{
    {"bit", ColumnKind::Bit},         {"bool", ColumnKind::Bit},          {"boolean", ColumnKind::Bit},
    {"smallint", ColumnKind::Short},  {"int", ColumnKind::Long},          {"integer", ColumnKind::Long},
    {"mediumint", ColumnKind::Long},  {"bigint", ColumnKind::Long},       {"year", ColumnKind::Long},
    {"float", ColumnKind::Single},    {"double", ColumnKind::Double},     {"real", ColumnKind::Double},
    {"decimal", ColumnKind::Double},  {"numeric", ColumnKind::Double},    {"date", ColumnKind::DateTime},
    {"datetime", ColumnKind::DateTime}, {"timestamp", ColumnKind::DateTime}, {"text", ColumnKind::Memo},
    {"blob", ColumnKind::Memo},       {"tinytext", ColumnKind::Memo},     {"mediumtext", ColumnKind::Memo},
    {"longtext", ColumnKind::Memo},   {"mediumblob", ColumnKind::Memo},   {"longblob", ColumnKind::Memo},
}};

// The widest text column the text driver reads as text; wider ones are memos.
constexpr std::uint32_t kWidestText = 4000;

// Relies on the order of the enumerators, where Bit to Double stand before Text; a new kind has to
// go on the correct side of Double.
bool is_number_kind(ColumnKind kind) { return kind <= ColumnKind::Double; }

// The text up to its first CR or LF, TABs as blanks: one field of one line.
std::string single_line(std::string_view text) {
    // A line break or TAB left in a cell would split the row or shift its columns. Without a line
    // break the search gives npos and the whole text is kept; a text that starts with one becomes
    // empty.
    std::string line(text.substr(0, text.find_first_of("\r\n")));
    std::replace(line.begin(), line.end(), '\t', ' ');
    return line;
}

}  // namespace

ColumnType column_kind(std::string_view sql_type) {
    const std::string type = domain::ascii_lower(sql_type);
    // Cutting at the first blank or parenthesis gives "int" for both "int(11)" and "int unsigned".
    const std::string_view base = std::string_view(type).substr(0, type.find_first_of(" ("));
    // The closing parenthesis in the prefix matters: "tinyint(1)" is a flag, while "tinyint(10)"
    // and a plain "tinyint" are bytes.
    if (base == "tinyint")
        return {type.starts_with("tinyint(1)") ? ColumnKind::Bit : ColumnKind::Byte, 0};
    for (const BaseKind& entry : kBaseKinds)
        if (entry.base == base) return {entry.kind, 0};
    // Types such as varchar(50) get here, as their base name is not in the list. A width of 4000
    // still gives Text, while 4001 or no width at all gives a memo.
    const auto width = db::schema::parse_column_type(type);
    if (width && *width <= kWidestText) return {ColumnKind::Text, static_cast<std::int64_t>(*width)};
    return {ColumnKind::Memo, 0};
}

std::string schema_type(ColumnType type) {
    // There is no default case, so a compiler can warn when a new kind lacks its name here.
    switch (type.kind) {
    case ColumnKind::Bit: return "Bit";
    case ColumnKind::Byte: return "Byte";
    case ColumnKind::Short: return "Short";
    case ColumnKind::Long: return "Long";
    case ColumnKind::Single: return "Single";
    case ColumnKind::Double: return "Double";
    case ColumnKind::Text: return fmt::format("Text Width {}", type.width);
    case ColumnKind::Memo: return "Memo";
    case ColumnKind::DateTime: return "DateTime";
    }
    return "Memo";
}

IniEntries write_schema_ini(std::span<const std::pair<std::string, std::string>> columns) {
    IniEntries entries = {{"Format", "TabDelimited"}, {"ColNameHeader", "False"}, {"MaxScanRows", "0"}};
    // The table file has no header line, so the number alone ties a cell to its column;
    // format_table writes the cells in this same order.
    for (std::size_t n = 0; n < columns.size(); ++n)
        entries.emplace_back(fmt::format("Col{}", n + 1),
                             fmt::format("{} {}", columns[n].first, schema_type(column_kind(columns[n].second))));
    return entries;
}

void write_ini_section(std::string& text, std::string_view section, const IniEntries& entries) {
    text += fmt::format("[{}]\r\n", section);
    for (const auto& [key, value] : entries) text += fmt::format("{}={}\r\n", key, value);
}

std::optional<std::string> merge_schema_ini(std::string_view old_text, std::string_view section,
                                            const IniEntries& entries) {
    const config::IniDoc old = config::IniDoc::parse(old_text);
    const auto named = [section](const config::SettingsSection& old_section) {
        return domain::equals_ascii_ci(old_section.name(), section);
    };
    // Only the first section of that name is compared; when it matches, the old text stands,
    // whatever sections follow.
    const auto first = std::find_if(old.sections.begin(), old.sections.end(), named);
    if (first != old.sections.end()) {
        const auto& pairs = first->pairs();
        // Comparing with both end iterators makes a different number of entries count as a change,
        // and pairs are matched by position, so reordered columns do too.
        const bool same = std::equal(pairs.begin(), pairs.end(), entries.begin(), entries.end(),
                                     [](const auto& old_pair, const auto& new_pair) {
                                         return domain::equals_ascii_ci(old_pair.first, new_pair.first) &&
                                                domain::equals_ascii_ci(domain::trim_white_space(old_pair.second),
                                                                        new_pair.second);
                                     });
        if (same) return std::nullopt;
    }
    std::string text;
    bool written = false;
    // The text is rebuilt from the parsed sections, each other one keeping its place and entries.
    // The first match takes the new entries, and the flag makes later matches drop out.
    for (const config::SettingsSection& old_section : old.sections) {
        if (!named(old_section)) {
            write_ini_section(text, old_section.name(), old_section.pairs());
        } else if (!written) {
            write_ini_section(text, section, entries);
            written = true;
        }
    }
    // Covers an old text without this section, including one with no sections at all, where the
    // result is this section alone.
    if (!written) write_ini_section(text, section, entries);
    return text;
}

std::string format_cell(ColumnType type, const TableCell& cell) {
    switch (type.kind) {
    case ColumnKind::Bit: {
        const std::string_view text = domain::trim_white_space(cell.text);
        // Anything else counts as set, so "2" and even "00" give "1".
        return text.empty() || text == "0" || domain::equals_ascii_ci(text, "false") ? "0" : "1";
    }
    case ColumnKind::Byte:
    case ColumnKind::Short:
    case ColumnKind::Long: return std::string(domain::trim_white_space(cell.text));
    case ColumnKind::Single:
    case ColumnKind::Double: {
        std::string text(domain::trim_white_space(cell.text));
        // The number stays text throughout, so no digit is rounded: "12.50" becomes "12,50".
        std::replace(text.begin(), text.end(), '.', ',');
        return text;
    }
    case ColumnKind::Text:
    case ColumnKind::Memo: return single_line(cell.text);
    case ColumnKind::DateTime:
        // The cell's text is not consulted for this kind; without a parsed date-time the cell is
        // empty.
        return cell.date_time ? domain::format_date_time_pattern(*cell.date_time, "%d/%m/%Y %H:%M:%S") : std::string();
    }
    return {};
}

std::string format_table(const TableRows& table) {
    std::vector<ColumnType> types;
    types.reserve(table.columns.size());
    for (const auto& column : table.columns) types.push_back(column_kind(column.second));
    std::string body;
    std::string line;
    for (const std::vector<TableCell>& row : table.rows) {
        // Cells beyond the columns have no type and are dropped; a shorter row gives a shorter
        // line, without padding.
        const std::size_t cells = std::min(row.size(), types.size());
        line.clear();
        bool worth_a_line = false;
        for (std::size_t i = 0; i < cells; ++i) {
            const ColumnKind kind = types[i].kind;
            // A number or flag column keeps the row by its kind alone, even when the cell is
            // blank, whereas a date-time does not count: a row with an empty text and a set date
            // is left out. Texts are tested before single_line cuts them, so one holding just a
            // line break still keeps its row.
            worth_a_line = worth_a_line || is_number_kind(kind) ||
                           ((kind == ColumnKind::Text || kind == ColumnKind::Memo) && !row[i].text.empty());
            if (i > 0) line += '\t';
            line += format_cell(types[i], row[i]);
        }
        if (!worth_a_line) continue;
        body += line;
        body += "\r\n";
    }
    return body;
}

TableTextFiles table_text_files(std::string_view old_schema_ini, const TableRows& table) {
    TableTextFiles files;
    files.table_file_name = table.table + ".txt";
    // The section is named by the file name with its extension, so the lookup of the old section
    // uses "{table}.txt" too. When the merge finds nothing to change, schema_ini stays unset, but
    // the table file is built regardless.
    if (auto schema = merge_schema_ini(old_schema_ini, files.table_file_name, write_schema_ini(table.columns)))
        files.schema_ini = domain::encode_windows_1252(*schema);
    files.table_file = domain::encode_windows_1252(format_table(table));
    return files;
}

}  // namespace nuv::catalog::table_text
