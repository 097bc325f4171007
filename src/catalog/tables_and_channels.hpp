#pragma once
// The catalog's tables and channels: which tables exist and what they are called, their
// rows and detail rows, when they last changed, the channel list and how a channel argument
// resolves, and the small services around them (translation, the length format's zeros,
// media source folders, file users).
//
// Table arguments are catalog table names ("songs", "clock_list"), turned into SQL names by
// the backend. Channel arguments are channel codes: an acronym, "ALL" or "CMN".

#include "catalog/catalog_error.hpp"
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
    // The catalog tables present in the database.
    virtual std::vector<TableInfo> tables() const = 0;
    // ("ALL", "<Tutti>"), ("CMN", "<Comune>"), then every channel's (acronym, name).
    virtual std::vector<ChannelChoice> channel_choices() const = 0;
    // The code of the working channel, as given at start.
    virtual std::string current_channel() const = 0;
    // None for an acronym that no channel has.
    virtual std::optional<ResolvedChannel> resolve_channel(std::string_view channel) const = 0;
    // The table's rows of the channel with their grid schema (layout, computed and display
    // columns); UnknownTable for a name not in the table list.
    virtual CatalogResult<grid::GridData> read_table(std::string_view table, std::string_view channel) = 0;
    // The same rows, immutable, for grids to share. A catalog that holds its rows in memory
    // hands them out without copying; by default the rows are read and wrapped.
    virtual CatalogResult<std::shared_ptr<const grid::GridData>> read_shared_table(std::string_view table,
                                                                                   std::string_view channel);
    // The child rows of one parent record (table_group_columns); UnknownTable for a table
    // without children, or naming the child table when it is absent.
    virtual CatalogResult<grid::GridData> read_detail_table(std::string_view table, std::int64_t parent,
                                                            std::string_view channel) = 0;
    // When the table last changed for the channel (for "ALL" and "CMN": for any channel);
    // none when nothing says, also for an unknown channel. Never fails.
    virtual std::optional<domain::DateTime> last_update(std::string_view table, std::string_view channel) = 0;
    // The folder of a media source; none when there is none or it cannot be read.
    virtual std::optional<std::string> source_path(std::int64_t source_id) = 0;
    // The text in the user's language; the text itself without a translator.
    virtual std::string translate(std::string_view text) const = 0;
    // The table's SQL name, unquoted.
    virtual std::string table_name(std::string_view table) const = 0;
    // Whether a record of the table uses the file (by name, or by a path ending in
    // "\" and the name); false on any failure.
    virtual bool table_uses_file(std::string_view table, std::string_view file_name) = 0;
    // The schema name of the connection.
    virtual std::string database_name() const = 0;
    // Reads the channel list again; a failure keeps the previous one.
    virtual void reload_channels() = 0;
    // Whether durations are written with their leading zeros.
    virtual void set_length_zeroes(bool length_zeroes) = 0;
    // The channel whose rows of the table the channel uses (its RefChannel setting, or
    // its own acronym); none for "ALL", "CMN" and unknown channels.
    virtual std::optional<std::string> ref_channel(std::string_view channel, std::string_view table) const = 0;

    // Owned through the interface by the catalog that holds the area.
    virtual ~TablesAndChannels() = default;
};

// The area on a catalog with no database behind it: no tables (every read names the table
// unknown), no channels, no stamps, no source folders, texts as they are. The in-memory
// catalog derives its tables from it.
class ReadOnlyTables : public TablesAndChannels {
public:
    std::vector<TableInfo> tables() const override { return {}; }
    std::vector<ChannelChoice> channel_choices() const override { return {}; }
    std::string current_channel() const override { return {}; }
    std::optional<ResolvedChannel> resolve_channel(std::string_view) const override { return std::nullopt; }
    CatalogResult<grid::GridData> read_table(std::string_view table, std::string_view) override {
        return fail(CatalogError::unknown_table(std::string(table)));
    }
    CatalogResult<grid::GridData> read_detail_table(std::string_view table, std::int64_t, std::string_view) override {
        return fail(CatalogError::unknown_table(std::string(table)));
    }
    std::optional<domain::DateTime> last_update(std::string_view, std::string_view) override { return std::nullopt; }
    std::optional<std::string> source_path(std::int64_t) override { return std::nullopt; }
    std::string translate(std::string_view text) const override { return std::string(text); }
    std::string table_name(std::string_view table) const override { return std::string(table); }
    bool table_uses_file(std::string_view, std::string_view) override { return false; }
    std::string database_name() const override { return {}; }
    void reload_channels() override {}
    void set_length_zeroes(bool) override {}
    std::optional<std::string> ref_channel(std::string_view, std::string_view) const override { return std::nullopt; }
};

}  // namespace nuv::catalog
