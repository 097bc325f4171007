#pragma once
// One entry per import kind, as the schedule tab's import calls the readers.

namespace nuv::schedule::plimport {

}  // namespace nuv::schedule::plimport
