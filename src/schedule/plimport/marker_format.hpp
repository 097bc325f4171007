#pragma once
// The marker-format reader of the four fixed-column kinds.

namespace nuv::schedule::plimport {

}  // namespace nuv::schedule::plimport
