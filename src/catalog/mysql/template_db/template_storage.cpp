#include "catalog/mysql/template_db/template_storage.hpp"

// Placeholder until the template storage lands: every operation refuses.
namespace nuv::catalog::mysql::template_db {

namespace {
CatalogError not_built() { return CatalogError::database("template: non ancora disponibile"); }
}  // namespace

CatalogResult<std::optional<TemplateRecord>> read_template(Backend&, std::int64_t) { return fail(not_built()); }
CatalogResult<std::vector<ClockSummary>> clock_summaries(Backend&, std::span<const std::int64_t>) {
    return fail(not_built());
}
CatalogResult<std::int64_t> save_template(Backend&, const TemplateRecord&, std::string_view, const domain::DateTime&) {
    return fail(not_built());
}
CatalogResult<std::vector<std::int64_t>> save_template_week(Backend&, std::string_view, std::span<const TemplateRow>,
                                                            std::span<const std::int64_t>, std::string_view,
                                                            std::int64_t, const domain::DateTime&) {
    return fail(not_built());
}

}  // namespace nuv::catalog::mysql::template_db
