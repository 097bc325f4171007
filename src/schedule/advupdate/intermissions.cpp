#include "schedule/advupdate/intermissions.hpp"

namespace nuv::schedule::advupdate {

bool drop_duplicate_intermissions(std::vector<catalog::DailyRow>&) { return false; }

}  // namespace nuv::schedule::advupdate
