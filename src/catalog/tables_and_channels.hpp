#pragma once
// The catalog's tables and channels: which tables exist and what they are called, their
// rows and detail rows, when they last changed, the channel list and how a channel argument
// resolves, and the small services around them (translation, the length format's zeros,
// media source folders, file users).
//
// A table the catalog reads is its TableRef; a table named by its SQL name (table_name) is the
// catalog table name ("songs", "clock_list") the backend prefixes. Channel arguments are channel codes: an acronym, "ALL" or "CMN".

#include "catalog/area_operations.hpp"
#include "catalog/catalog_error.hpp"
#include "catalog/tables/table_ref.hpp"
#include "config/channel_kind.hpp"
#include "domain/date_time.hpp"
#include "domain/length.hpp"
#include "grid/grid_model.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// One table of the catalog's table list.
struct TableInfo {
    std::string name;     // the catalog table name, lower case
    std::string caption;  // Italian display name
    std::string group;    // the group caption: "Libreria", "Palinsesto", "Strumenti", "Impostazioni"

    friend bool operator==(const TableInfo&, const TableInfo&) = default;
};

using config::ChannelKind;

// A channel argument resolved: the channel's acronym as stored, "ALL" or "CMN", with the
// length format and kind of its channel (of the first channel for "ALL" and "CMN").
struct ResolvedChannel {
    std::string code;
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;
    ChannelKind kind = ChannelKind::Radio;

    friend bool operator==(const ResolvedChannel&, const ResolvedChannel&) = default;
};

// One entry of the channel selector: ("ALL", "<Tutti>"), ("CMN", "<Comune>") or a channel's
// (acronym, name).
struct ChannelChoice {
    std::string code;
    std::string label;

    friend bool operator==(const ChannelChoice&, const ChannelChoice&) = default;
};

class TablesAndChannels {
public:
    // Owned through the interface by the catalog that holds the area.
    virtual ~TablesAndChannels() = default;

    // The rows read_table gives, immutable, for grids to share. A catalog that holds its rows in memory
    // hands them out without copying; by default the rows are read and wrapped.
    virtual CatalogResult<std::shared_ptr<const grid::GridData>> read_shared_table(TableRef table,
                                                                                   std::string_view channel);

    // The operations are the rows of tables_and_channels.def. On a catalog with no database behind it:
    // no tables (every read names the table unknown), no channels, no stamps, no source folders, texts
    // as they are. The in-memory catalog derives its tables from it.
#define NUV_AREA_OPERATIONS "catalog/tables_and_channels.def"
#include "catalog/read_only_operations.inc"
};

}  // namespace nuv::catalog
