#include "catalog/tables/table_traits.hpp"

#include "catalog/tables/table_ref.hpp"
#include "catalog/tables/table_traits_rows.hpp"

#include "domain/text.hpp"

#include <array>
#include <ostream>

namespace nuv::catalog {

namespace {

// The rows, and the enumerators they are written with.
using namespace rows;

// A name written twice would make the second row dead: refuse it when compiled.
constexpr bool names_unique() {
    for (std::size_t i = 0; i < table_rows.size(); ++i)
        for (std::size_t j = i + 1; j < table_rows.size(); ++j)
            if (table_rows[i].name == table_rows[j].name) return false;
    return true;
}
static_assert(names_unique(), "a table is named twice in table_traits.def");

// The menu lists its tables in the order of the table: none of them may come after a table
// the menu does not list.
constexpr bool menu_rows_first() {
    bool unlisted_seen = false;
    for (const TableTraits& row : table_rows) {
        if (row.group.empty()) unlisted_seen = true;
        else if (unlisted_seen) return false;
    }
    return true;
}
static_assert(menu_rows_first(), "a table of the menu comes after one the menu does not list in table_traits.def");

// A parent names a table of the table, and only a segment table has one.
constexpr bool parents_known() {
    for (const TableTraits& row : table_rows) {
        if (row.parent.empty() != (row.media != MediaFile::SegmentFile)) return false;
        if (row.parent.empty()) continue;
        bool found = false;
        for (const TableTraits& other : table_rows) found = found || other.name == row.parent;
        if (!found) return false;
    }
    return true;
}
static_assert(parents_known(), "a segment table without a known parent in table_traits.def");

// A table the send knows may be sent from the grid, and its targets are tables the send
// knows, itself first.
constexpr bool sends_known() {
    for (const TableTraits& row : table_rows) {
        if (!row.send.sent()) {
            if (!row.send.targets.empty()) return false;
            continue;
        }
        if (!row.has(Send) || row.send.targets.empty() || row.send.targets[0] != row.name) return false;
        for (std::string_view target : row.send.targets) {
            bool found = false;
            for (const TableTraits& other : table_rows) found = found || (other.name == target && other.send.sent());
            if (!found) return false;
        }
        // The detail tables are announced once written: each has its row.
        for (const SendDetail& detail : row.send.details) {
            bool found = false;
            for (const TableTraits& other : table_rows) found = found || other.name == detail.table;
            if (!found) return false;
        }
    }
    return true;
}
static_assert(sends_known(), "a send's facts name a table the send does not know in table_traits.def");

constexpr SendFacts kNeverSent{};

std::optional<std::string_view> non_empty(std::string_view setting) {
    if (setting.empty()) return std::nullopt;
    return setting;
}

}  // namespace

std::span<const TableTraits> all_table_traits() { return table_rows; }

const TableTraits* find_table_traits(std::string_view table) {
    for (const auto& row : table_rows)
        if (domain::equals_ascii_ci(row.name, table)) return &row;
    return nullptr;
}

const SendFacts& send_facts(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row ? row->send : kNeverSent;
}

std::int64_t SendFacts::copy_execution_mode(std::int64_t source_mode) const {
    const bool over = source_mode == 5 || source_mode == 6;
    switch (copy_mode) {
    case PlainMode: return 0;
    case OverMode: return over ? source_mode : 5;
    case NeverOver: return over ? 1 : source_mode;
    case KeptMode: break;
    }
    return source_mode;
}

bool has_table_trait(std::string_view table, TableTrait trait) {
    const TableTraits* row = find_table_traits(table);
    return row && row->has(trait);
}

std::optional<std::string_view> ref_channel_setting(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row ? non_empty(row->ref_channel) : std::nullopt;
}

std::optional<std::string_view> filter_ref_channel_setting(std::string_view table) {
    for (const auto& row : table_rows)
        if (row.name == table) return non_empty(row.filter_ref_channel);
    return std::nullopt;
}

bool stamps_writer(std::string_view table) { return has_table_trait(table, StampsWriter); }

bool stamps_channel(std::string_view table) { return has_table_trait(table, ChannelStamp); }

WriteStep after_write_steps(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row ? row->after_write : NoSteps;
}

std::optional<std::string_view> rights_key(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row ? non_empty(row->rights_key) : std::nullopt;
}

bool has_own_file(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row && row->media == OwnFile;
}

bool has_media_file(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row && (row->media == OwnFile || row->media == SegmentFile);
}

bool names_own_files(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row && (row->media == OwnFile || row->media == PackageFiles);
}

std::optional<TableRef> segments_table(TableRef table) {
    for (const auto& row : table_rows)
        if (row.media == SegmentFile && row.parent == table.name()) return TableRef::of(row);
    return std::nullopt;
}

std::optional<std::string_view> segment_parent(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row ? non_empty(row->parent) : std::nullopt;
}

std::ostream& operator<<(std::ostream& out, TableRef table) { return out << table.name(); }

}  // namespace nuv::catalog
