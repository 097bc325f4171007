#pragma once
// The switch-format reader and the COMPLETE import that replaces whole clock hours.

namespace nuv::schedule::plimport {

}  // namespace nuv::schedule::plimport
