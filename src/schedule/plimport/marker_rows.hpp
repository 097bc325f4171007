#pragma once
// The second pass of the marker-format reader: rows from parsed lines, with the TEMP tidying.

namespace nuv::schedule::plimport {

}  // namespace nuv::schedule::plimport
