#include "schedule/genwindow/generation_window.hpp"

namespace nuv::schedule {

std::vector<domain::Date> days_between(const domain::Date&, const domain::Date&) { return {}; }

WindowFilters generation_window_filters(std::span<const domain::Date>, std::span<const catalog::TemplateRow>,
                                        std::int64_t, std::int64_t, std::span<const ClockElementRef>) {
    return {};
}

std::vector<std::int64_t> parse_id_list(std::string_view) { return {}; }

std::span<const std::string_view> forbidden_file_name_chars() { return {}; }

}  // namespace nuv::schedule
