#include "schedule/plimport/import_entries.hpp"

namespace nuv::schedule::plimport {

}  // namespace nuv::schedule::plimport
