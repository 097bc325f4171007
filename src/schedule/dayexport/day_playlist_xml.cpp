#include "schedule/dayexport/day_playlist_xml.hpp"

namespace nuv::schedule::dayexport {

DayExportXml playlist_xml(std::string_view, std::span<const DailyRow>, const DayExportContext&, std::int64_t,
                          const domain::Date&) {
    DayExportXml result;
    result.document.root = "Settings";
    return result;
}

void write_row_xml(config::SettingsSection&, std::string_view, std::int64_t, std::int64_t, const DailyRow&,
                   const domain::Date&, std::int64_t, std::span<const AlternativeRule>, std::string_view,
                   const catalog::RowMap*) {}

std::optional<ElementKey> element_key(const DailyRow&, std::string_view) { return std::nullopt; }

}  // namespace nuv::schedule::dayexport
