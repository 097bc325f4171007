#include "schedule/dayexport/text_exports.hpp"

namespace nuv::schedule::dayexport {

TextListing text_listing(std::span<const DailyRow>, const domain::Date&, const SongReader&, const FilterNameReader&) {
    return {};
}

std::vector<std::string> missing_files_report(std::span<const DailyRow>, const domain::Date&, bool,
                                              const PathResolver&, const FileTest&) {
    return {};
}

std::vector<std::string> aux_export(std::span<const DailyRow>) { return {}; }

}  // namespace nuv::schedule::dayexport
