#include "protocol/replies/command_outcome.hpp"

#include "catalog/catalog_error.hpp"
#include "protocol/replies/command_error.hpp"

#include <algorithm>

namespace nuv::protocol {

// Checked once, here, rather than in every file that includes the table.
#define NUV_OUTCOME(kind, type, payload) \
    static_assert(is_wire_name_of(#kind, type), "the type of " #kind " is its name in lower case with underscores");
#include "protocol/replies/outcomes.def"
static_assert(names_are_unique(kOutcomeTypes));

// Here rather than in a file of its own: this source already compiles the catalog's error.
CommandError::CommandError(const catalog::CatalogError& error) : form(Invalid{error.message()}) {}

CommandOutcome::CommandOutcome(CommandOutcome&&) noexcept = default;
CommandOutcome& CommandOutcome::operator=(CommandOutcome&&) noexcept = default;
CommandOutcome::~CommandOutcome() = default;

std::optional<OutcomeKind> outcome_kind(std::string_view type) {
    const auto found = std::find(kOutcomeTypes.begin(), kOutcomeTypes.end(), type);
    if (found == kOutcomeTypes.end()) return std::nullopt;
    return static_cast<OutcomeKind>(found - kOutcomeTypes.begin());
}

}  // namespace nuv::protocol
