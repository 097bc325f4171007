#include "schedule/plimport/import_text.hpp"

namespace nuv::schedule::plimport {

}  // namespace nuv::schedule::plimport
