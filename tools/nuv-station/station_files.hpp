#pragma once
// The files of the station's installation that the server reads at its start: the root's
// Common_Configuration.xml naming the shared folder, the shared folder's configuration with
// the database settings, this computer's own configuration (its language and broadcast
// address) and the Italian language file. Written on every start, because the database's
// port changes; the settings that the server's general-settings form or the desktop program
// stored in the same files are kept. The station keeps the generation's creation logs (a
// setting written once, which the form may change), and the configuration that holds the
// database's password is readable by its owner only.

#include "station_options.hpp"

#include <string_view>

namespace nuv::tools::station {

// The language the station's computer is set to: its file is the root's
// Language/Velmo Zentaro/Italiano.xml.
inline constexpr std::string_view kLanguage = "Italiano";

StationResult<void> write_station_files(const StationOptions& options);

}  // namespace nuv::tools::station
