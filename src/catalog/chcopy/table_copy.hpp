#pragma once
// The argument and the result of copying one table from another channel: the target
// channel's rows of the table (with their detail rows and their elements' events) replaced
// by copies of the source channel's rows, in one transaction.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog {

namespace chcopy {
class IdMap;
}  // namespace chcopy

struct TableCopyRequest {
    std::string table;  // without prefix, ASCII case folded
    // Only the rows of this GroupType are copied and deleted (properties, copied per group).
    std::optional<std::int64_t> group_type;
    std::string source_channel;
    std::string target_channel;
    std::string update_name;  // signs change stamps that do not exist yet
};

// An element whose Events file is to go: its events were deleted.
struct EventsFileRemoval {
    std::string table;  // SQL name
    std::string channel;
    std::int64_t element_id = 0;

    friend bool operator==(const EventsFileRemoval&, const EventsFileRemoval&) = default;
};

// The events of one copied element, in the order of the inserted rows: its Events file is
// written from them.
struct CopiedEvents {
    std::string table;  // SQL name
    std::int64_t element_id = 0;  // the copy's ID
    std::vector<ElementEvent> events;

    friend bool operator==(const CopiedEvents&, const CopiedEvents&) = default;
};

struct TableCopyOutcome {
    std::vector<EventsFileRemoval> events_to_remove;
    std::vector<CopiedEvents> events_to_save;
    // Set only when nothing was done because the table has no Channel column.
    std::optional<std::string> note;
    std::uint64_t removed = 0;  // rows of the table deleted in the target channel
    std::uint64_t copied = 0;   // rows of the table inserted
    std::uint64_t details = 0;  // detail rows inserted
    std::uint64_t events = 0;   // events rows inserted
};

// Told, as a copy goes on, of its steps done so far and of all its steps, counted in the
// table's rows: each of the target's rows once (deleted with its details and events), each
// of the source's rows once per pass (the rows, each detail table, the events).
using TableCopyProgress = std::function<void(std::uint64_t inserted, std::uint64_t total)>;

// A table copy that needs nothing of the catalog object once made: it holds copies of what it
// reads of it (connection settings, table prefix, tables present) and copies on a connection
// of its own, opened for each call. A job's worker thread calls it while the engine thread
// goes on using the catalog; `map` grows only when the copy succeeds.
using TableCopier =
    std::function<CatalogResult<TableCopyOutcome>(const TableCopyRequest&, chcopy::IdMap& map, const TableCopyProgress&)>;

}  // namespace nuv::catalog
