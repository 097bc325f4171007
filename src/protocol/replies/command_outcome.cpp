#include "protocol/replies/command_outcome.hpp"

#include <algorithm>

namespace nuv::protocol {

CommandOutcome::CommandOutcome(const CommandOutcome&) = default;
CommandOutcome::CommandOutcome(CommandOutcome&&) noexcept = default;
CommandOutcome& CommandOutcome::operator=(const CommandOutcome&) = default;
CommandOutcome& CommandOutcome::operator=(CommandOutcome&&) noexcept = default;
CommandOutcome::~CommandOutcome() = default;

std::optional<OutcomeKind> outcome_kind(std::string_view type) {
    const auto found = std::find(kOutcomeTypes.begin(), kOutcomeTypes.end(), type);
    if (found == kOutcomeTypes.end()) return std::nullopt;
    return static_cast<OutcomeKind>(found - kOutcomeTypes.begin());
}

}  // namespace nuv::protocol
