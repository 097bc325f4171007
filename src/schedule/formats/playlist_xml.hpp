#pragma once
// The manual playlist file that the playout system reads ({shared}/Data[/{channel}]/Playlist/
// {description}.xml, or FillList.xml for the channel's Filler): a "General" section with the
// playlist's duration and one "row{n}" section per row written, numbered without gaps. A
// program is written as one section per segment. Rows whose element is gone from the catalog
// are left out and listed, so that the engine can say so. Nothing here fails.

#include "catalog/tables/row_map.hpp"
#include "config/settings_doc.hpp"
#include "schedule/formats/clock_xml.hpp"
#include "schedule/playlist/playlist_model.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::schedule::exports {

// A playlist row with the segment rows of its element (programs only; empty otherwise) and the
// SQL name of the segment table, which the segment sections carry as their table.
struct PlaylistXmlRow {
    const PlaylistRow* row = nullptr;
    std::span<const catalog::RowMap> segments;
    std::string_view segment_table;
};

struct PlaylistXml {
    config::SettingsDoc document;
    std::vector<MissingExportRow> missing;  // (table, element id, name) of each row left out
    std::size_t rows_written = 0;          // the "row{n}" sections written
};

// The document of the rows, in playlist order, with `total` as its duration.
PlaylistXml playlist_xml(std::span<const PlaylistXmlRow> rows, std::int64_t total);

// The keys every row section of the playlist document starts with: the table, the element
// and episode ids (empty when 0 or less), the flags and, for an intermission, its type and start.
void write_row_keys(config::SettingsSection& section, std::string_view table, std::int64_t episode,
                    std::int64_t element, const PlaylistRow& row);

}  // namespace nuv::schedule::exports
