#pragma once
// Fills an empty station schema (the tables of tests/db/schema.sql) with the demonstration
// station of plan_station, and makes its media files and the samples to import. The rows of
// the catalog's tables go in with plain statements in one transaction; rules, filters,
// clocks, templates, a composition, a manual playlist and packets through the MySQL
// catalog's own save operations, with the note texts and running times of the schedule
// model, as their editors store them. The week is not generated here: the server's
// generation makes it afterwards.

#include "station_content.hpp"

#include <functional>
#include <string_view>

namespace nuv::tools::station {

// Told of each step as it starts.
using Progress = std::function<void(std::string_view)>;

// Refuses a schema that holds a channel already ("la stazione ha già dei canali ..."): a
// station is filled once.
StationResult<StationContent> fill_station(const StationOptions& options, const Progress& progress = {});

}  // namespace nuv::tools::station
