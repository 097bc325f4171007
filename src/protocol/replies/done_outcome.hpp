#pragma once
// The outcome that is its tag alone, in a header of its own: the handlers that answer
// nothing else include it without the records of shared_outputs.hpp.

namespace nuv::protocol::outcome {

// The command did what it was asked.
struct Done {};

}  // namespace nuv::protocol::outcome
