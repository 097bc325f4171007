#include "schedule/plimport/switch_format.hpp"

namespace nuv::schedule::plimport {

}  // namespace nuv::schedule::plimport
