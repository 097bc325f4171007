#pragma once
// Small reference tables that the daily schedule and the commercial schedules consult, on
// the MySQL backend: the colour rules of rows, the media sources with their folders, the
// clock elements that a template plans at an hour, the alternatives of elements and the
// template the calendar plans for a day. A table the database does not have gives the empty
// answer without a query; channels and names are bound, never spliced.

#include "catalog/catalog_error.hpp"
#include "catalog/daily_playlists.hpp"
#include "db/result_rows.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// The rows of alternative of the common channel and of the channels, in the database's order.
CatalogResult<std::vector<AlternativeRecord>> alternatives(Backend& backend, std::span<const std::string> channels);

// The template name of the channel's first type-0 calendar event (by ID) that has begun by
// the date's midnight and not ended before it; none when no event does or the read fails.
std::optional<std::string> calendar_events(Backend& backend, std::string_view channel, const domain::Date& date);

}  // namespace nuv::catalog::mysql::reference_tables
