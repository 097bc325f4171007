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

// The place of the row of that name in the table; the table's size for none. (An index, not a
// pointer: GCC 12 cannot compare a pointer into the rows with null when compiling.)
constexpr std::size_t row_at(std::string_view name) {
    for (std::size_t at = 0; at < table_rows.size(); ++at)
        if (table_rows[at].name == name) return at;
    return table_rows.size();
}

// A parent names a table of the table, and every segment table has one.
constexpr bool parents_known() {
    for (const TableTraits& row : table_rows) {
        if (row.media == MediaFile::SegmentFile && row.parent.empty()) return false;
        if (!row.parent.empty() && row_at(row.parent) == table_rows.size()) return false;
    }
    return true;
}
static_assert(parents_known(), "a segment table without a parent, or an unknown parent, in table_traits.def");

// The key guarding a row: its own, else its parent's, followed up at most as many rows as the
// table has (a longer way is a loop); empty when the way ends without a key.
constexpr std::string_view guarding_key_of(std::size_t at) {
    for (std::size_t step = 0; at < table_rows.size() && step < table_rows.size(); ++step) {
        if (!table_rows[at].rights_key.empty()) return table_rows[at].rights_key;
        at = table_rows[at].parent.empty() ? table_rows.size() : row_at(table_rows[at].parent);
    }
    return {};
}

// Every table is guarded by a key, and a detail table that names a key of its own (as the
// rights' guard map does for a few) names its parent's.
constexpr bool every_table_guarded() {
    for (std::size_t at = 0; at < table_rows.size(); ++at) {
        const TableTraits& row = table_rows[at];
        if (guarding_key_of(at).empty()) return false;
        if (!row.rights_key.empty() && !row.parent.empty() && row.rights_key != guarding_key_of(row_at(row.parent)))
            return false;
    }
    return true;
}
static_assert(every_table_guarded(), "a table guarded by no key, or by another key than its parent's, in table_traits.def");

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

std::optional<std::string_view> non_empty(std::string_view setting) {
    if (setting.empty()) return std::nullopt;
    return setting;
}

}  // namespace

std::span<const TableTraits> all_table_traits() { return table_rows; }

std::optional<TableRef> TableRef::named(std::string_view name) {
    for (const auto& row : table_rows)
        if (domain::equals_ascii_ci(row.name, name)) return TableRef(&row);
    return std::nullopt;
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

std::optional<std::string_view> ref_channel_setting(TableRef table) { return non_empty(table->ref_channel); }

std::optional<std::string_view> filter_ref_channel_setting(TableRef table) {
    return non_empty(table->filter_ref_channel);
}

bool stamps_writer(TableRef table) { return table->has(StampsWriter); }

bool stamps_channel(TableRef table) { return table->has(ChannelStamp); }

std::optional<std::string_view> rights_key(TableRef table) { return non_empty(table->rights_key); }

bool has_own_file(TableRef table) { return table->media == OwnFile; }

bool has_media_file(TableRef table) { return table->media == OwnFile || table->media == SegmentFile; }

bool names_own_files(TableRef table) { return table->media == OwnFile || table->media == PackageFiles; }

std::vector<TableRef> send_targets(TableRef table) {
    std::vector<TableRef> targets;
    for (const std::string_view target : table->send.targets)
        for (const auto& row : table_rows)
            if (row.name == target) targets.push_back(TableRef::of(row));
    return targets;
}

TableRef detail_table(const SendDetail& detail) {
    for (const auto& row : table_rows)
        if (row.name == detail.table) return TableRef::of(row);
    // Not reached: sends_known() refuses a detail without its row when compiled.
    return TableRef::of(table_rows.front());
}

std::optional<TableRef> segments_table(TableRef table) {
    for (const auto& row : table_rows)
        if (row.media == SegmentFile && row.parent == table.name()) return TableRef::of(row);
    return std::nullopt;
}

std::optional<TableRef> segment_parent(TableRef table) {
    if (table->media != SegmentFile) return std::nullopt;
    for (const auto& row : table_rows)
        if (row.name == table->parent) return TableRef::of(row);
    return std::nullopt;
}

std::vector<TableRef> segment_sources(TableRef table) {
    std::vector<TableRef> sources;
    if (!segments_table(table)) return sources;
    for (const auto& row : table_rows)
        if (row.has(SegmentSource) && row.name != table.name()) sources.push_back(TableRef::of(row));
    return sources;
}

std::string_view guarding_key(TableRef table) {
    // From the table's own row: a catalog's own table (TableRef::of) is no row of the table.
    if (!table->rights_key.empty()) return table->rights_key;
    return table->parent.empty() ? std::string_view() : guarding_key_of(row_at(table->parent));
}

std::ostream& operator<<(std::ostream& out, TableRef table) { return out << table.name(); }

}  // namespace nuv::catalog
