#pragma once
// Small reference tables that the daily schedule and the commercial schedules consult, on
// the MySQL backend: the colour rules of rows, the media sources with their folders, and the
// clock elements that a template plans at an hour. A table the database does not have gives the empty list
// without a query.

#include "catalog/catalog_error.hpp"
#include "catalog/playlists_and_generation.hpp"
#include "db/result_rows.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::reference_tables {

// A row of the source table; text columns missing or NULL read as the empty text.
SourceRecord source_record(const db::Row& row);

// Every row of colors, by ID, of every channel; numbers of the colours read as the desktop
// program reads numbers.
CatalogResult<std::vector<ColorRecord>> colors(Backend& backend);

CatalogResult<std::vector<SourceRecord>> sources(Backend& backend);

CatalogResult<std::vector<TemplateHourElement>> template_hour_elements(Backend& backend,
                                                                       std::string_view template_name,
                                                                       std::string_view channel,
                                                                       const domain::Date& date,
                                                                       std::int64_t time_of_day_ms);

}  // namespace nuv::catalog::mysql::reference_tables
