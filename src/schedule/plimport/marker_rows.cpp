#include "schedule/plimport/marker_rows.hpp"

namespace nuv::schedule::plimport {

}  // namespace nuv::schedule::plimport
