#include "generate/create/show_rows.hpp"

#include "generate/create/fill_state.hpp"

namespace nuv::generate::create {

std::optional<std::vector<catalog::DailyRow>> program_rows(FillState&, const catalog::DailyRow&,
                                                           const catalog::RowMap&) {
    return std::nullopt;
}
std::string program_missing_text(const FillOptions&, const catalog::RowMap&) { return {}; }
std::vector<catalog::DailyRow> show_rows(FillState&, std::size_t, std::size_t, const catalog::DailyRow&,
                                         const catalog::RowMap&) {
    return {};
}

namespace show {

ShowExpansion expand_show_segments(const ShowData&, const catalog::RowMap&, std::int64_t, std::int64_t requested,
                                   const domain::Date&, const ProgramSegments&) {
    return {{}, requested};
}
catalog::DailyRow episode_segment_row(std::string_view, const catalog::RowMap&, const catalog::RowMap&) { return {}; }
std::vector<std::int64_t> scheduled_episode_numbers(std::span<const catalog::RowMap>, const domain::Date&) {
    return {};
}
std::vector<catalog::RowMap> matching_episodes(std::span<const catalog::RowMap>, std::int64_t,
                                               std::span<const std::string>) {
    return {};
}

}  // namespace show
}  // namespace nuv::generate::create
