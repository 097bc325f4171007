#include "schedule/dayexport/export_files.hpp"

namespace nuv::schedule {

std::vector<std::int64_t> song_ids_of_rows(std::span<const DailyRow>) { return {}; }

std::vector<std::int64_t> filter_ids_of_rows(std::span<const DailyRow>) { return {}; }

config::ConfigResult<void> write_crlf_lines(const std::filesystem::path&, std::span<const std::string>) { return {}; }

Result<void, std::string> remove_file_if_present(std::string_view) { return {}; }

std::vector<std::pair<std::string, std::string>> join_log_lines(std::span<const NamedLines>) { return {}; }

}  // namespace nuv::schedule
