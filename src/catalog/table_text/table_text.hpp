#pragma once
// The tables the desktop program reads as text: one tab-separated file per table,
// "{table}.txt", described by its section of the folder's "Schema.ini" (the text driver's
// form). Pure text building: the caller reads the old Schema.ini and writes what comes back
// (through the atomic write, so that a failure leaves both old files whole). The bytes are
// Windows-1252, "?" for characters it lacks, as the desktop program reads them.

#include "catalog/filters/filter_queries.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog::table_text {

enum class ColumnKind : std::uint8_t { Bit, Byte, Short, Long, Single, Double, Text, Memo, DateTime };

struct ColumnType {
    ColumnKind kind = ColumnKind::Memo;
    std::int64_t width = 0;  // Text only

    friend bool operator==(const ColumnType&, const ColumnType&) = default;
};

// The kind of a column from its SQL type as the database reports it (int(11), varchar(50),
// tinyint(1)...), its base name compared in lower case; a type that matches nothing is a memo.
ColumnType column_kind(std::string_view sql_type);

// The Schema.ini type of a column: "Bit", "Long", "Text Width 50", "Memo", "DateTime"...
std::string schema_type(ColumnType type);

using IniEntries = std::vector<std::pair<std::string, std::string>>;

// The entries of a table's section: Format, ColNameHeader, MaxScanRows, then "Col{n}" =
// "{name} {type}" per column from 1.
IniEntries write_schema_ini(std::span<const std::pair<std::string, std::string>> columns);

// Appends "[{section}]" and "{key}={value}" lines, each ended by CR LF.
void write_ini_section(std::string& text, std::string_view section, const IniEntries& entries);

// The folder's Schema.ini text with the section replaced in place (further sections of that
// name dropped) or appended; none when the old text already holds the section with the same
// keys and values (ASCII case and the blanks around old values ignored), so that the file is
// left as it is. Text in and out is UTF-8.
std::optional<std::string> merge_schema_ini(std::string_view old_text, std::string_view section,
                                            const IniEntries& entries);

// A cell as its column's kind writes it: flags as 0 or 1, decimal points as commas, texts up
// to their first line break with TABs as blanks, date-times as "%d/%m/%Y %H:%M:%S".
std::string format_cell(ColumnType type, const TableCell& cell);

// The text of the table file (UTF-8): no header; each row's cells (no more than the columns)
// joined by TAB and ended by CR LF; a row without any number or flag column and whose texts
// are all empty is left out.
std::string format_table(const TableRows& table);

// The two files of a table for a folder whose Schema.ini held `old_schema_ini` (decoded
// text; empty when missing), as the bytes to write.
struct TableTextFiles {
    std::string table_file_name;            // "{table}.txt"
    std::optional<std::string> schema_ini;  // none: leave the folder's Schema.ini as it is
    std::string table_file;
};
TableTextFiles table_text_files(std::string_view old_schema_ini, const TableRows& table);

}  // namespace nuv::catalog::table_text
