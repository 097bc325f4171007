#include "generate/create/element_rows.hpp"

#include "generate/plan/plan_records.hpp"

namespace nuv::generate::create {

std::optional<domain::Date> row_date(const catalog::RowMap&, std::string_view) { return std::nullopt; }
std::optional<std::int64_t> row_opt_int(const catalog::RowMap&, std::string_view) { return std::nullopt; }
bool hour_enabled(const catalog::RowMap&, const domain::Date&, std::int64_t) { return true; }
std::optional<ValidityFailure> validity_failure(const catalog::RowMap&, const domain::Date&, std::int64_t) {
    return std::nullopt;
}
std::string random_key(RandomState&) { return {}; }
catalog::DailyRow slot_row(RandomState&, const PlanClock&, const catalog::ClockElementRecord&) { return {}; }
catalog::DailyRow element_row(const GenerationPlan&, const catalog::DailyRow& slot, std::string_view, catalog::RowMap) {
    return slot;
}
catalog::DailyRow message_note_row(catalog::DailyRow slot, std::string_view) { return slot; }

}  // namespace nuv::generate::create
