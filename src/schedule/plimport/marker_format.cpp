#include "schedule/plimport/marker_format.hpp"

namespace nuv::schedule::plimport {

}  // namespace nuv::schedule::plimport
