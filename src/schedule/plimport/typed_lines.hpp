#pragma once
// The typed-lines reader that fills the day's external placeholders.

namespace nuv::schedule::plimport {

}  // namespace nuv::schedule::plimport
