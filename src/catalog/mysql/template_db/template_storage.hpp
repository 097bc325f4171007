#pragma once
// Weekly templates as their tables store them: the head in template, the week in
// template_week (each row naming a clock_list row). Reads run outside any transaction; each
// save is one transaction that stamps table_last_update and rolls back whole on any failure.

#include "catalog/catalog_error.hpp"
#include "catalog/clocks/template_records.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::template_db {

CatalogResult<std::optional<TemplateRecord>> read_template(Backend& backend, std::int64_t id);
CatalogResult<std::vector<ClockSummary>> clock_summaries(Backend& backend, std::span<const std::int64_t> ids);
CatalogResult<std::int64_t> save_template(Backend& backend, const TemplateRecord& head, std::string_view update_name,
                                          const domain::DateTime& now);
CatalogResult<std::vector<std::int64_t>> save_template_week(Backend& backend, std::string_view channel,
                                                            std::span<const TemplateRow> rows,
                                                            std::span<const std::int64_t> stored_ids,
                                                            std::string_view update_name, std::int64_t template_id,
                                                            const domain::DateTime& now);

}  // namespace nuv::catalog::mysql::template_db
