#include "schedule/plimport/typed_lines.hpp"

namespace nuv::schedule::plimport {

}  // namespace nuv::schedule::plimport
