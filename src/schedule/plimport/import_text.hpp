#pragma once
// The records the automation playlist readers share and the text operations they all use.

namespace nuv::schedule::plimport {

}  // namespace nuv::schedule::plimport
