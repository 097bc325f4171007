#pragma once
// A sample of every outcome kind, built from the test data of a small radio station: what
// `nuv-proto sample-outcome` prints and what the tests of the reply writers check in both
// forms.

#include "protocol/replies/command_outcome.hpp"

namespace nuv::protocol::samples {

CommandOutcome sample_outcome(OutcomeKind kind);

}  // namespace nuv::protocol::samples
