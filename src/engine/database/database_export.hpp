#pragma once
// "export_database": the channel's copy of the catalog for a playout without database, every
// table of a fixed list written as a text file with its Schema.ini section (the common setup
// tables in Data/Database, the rest in Data/Database/{acronym}), then the media sources'
// Source_Configuration.xml. The tables are read and written on a worker, on a connection of
// its own (`catalog::TableRowsReader`); the engine thread only writes the last file and the
// log and answers. A table that cannot be read or written is a note and a failure line in the
// engine log; the export goes on with the next one.

#include "catalog/tables/table_ref.hpp"

#include <array>
#include <string_view>

namespace nuv::engine {

// The tables the export writes, in the order it writes them.
struct DatabaseExportTable {
    catalog::TableRef name;
    bool per_channel = false;  // read for the session's channel; else read whole
};

inline constexpr std::array<DatabaseExportTable, 44> kDatabaseExportTables{{
    {"channel", false}, {"mediaconversion", false}, {"nationality", false}, {"origin", false},
    {"source", false}, {"programdetails", false}, {"content_type", false}, {"properties", false},
    {"artist_packet", false}, {"song_packet", false},
    {"colors", true}, {"settings", true}, {"automation", true}, {"clips", true}, {"dcp", true},
    {"dcp_protagonist", true}, {"dcp_media", true}, {"voiceover", true}, {"announces", true},
    {"clock_element", true}, {"clock_list", true}, {"commercials", true}, {"programs", true},
    {"programs_segment", true}, {"shows", true}, {"shows_episodes", true}, {"shows_episodes_segment", true},
    {"shows_episodes_schedule_list", true}, {"shows_episodes_schedule_element", true}, {"shows_segment", true},
    {"shows_clock_element", true}, {"songs", true}, {"songs_artist", true}, {"template_element", true},
    {"template_list", true}, {"manual_playlist", true}, {"manual_playlist_detail", true}, {"filters", true},
    {"filters_detail", true}, {"rules", true}, {"rules_detail", true}, {"compositions", true},
    {"compositions_detail", true}, {"calendar_events", true},
}};

}  // namespace nuv::engine
