#include "schedule/genwindow/folder_lists.hpp"

namespace nuv::schedule {

std::vector<NamedLines> read_folder_lists(const std::filesystem::path&) { return {}; }

}  // namespace nuv::schedule
