/*
 * Builds generation errors through named factories, or by conversion from a catalog failure, and
 * turns them into Italian text picked by the stored alternative alone.
 */
#include "generate/params/generate_error.hpp"

#include "schedule/editing/row_bound.hpp"

#include <fmt/format.h>

namespace nuv::generate {

GenerateError::GenerateError(catalog::CatalogError error) : kind_(Database{std::move(error)}) {}

// Wrapping the payload in Kind selects the private constructor; the public one takes only a
// catalog error.
GenerateError GenerateError::channel_not_found(std::string channel) {
    return GenerateError(Kind(ChannelNotFound{std::move(channel)}));
}

GenerateError GenerateError::template_not_found(std::int64_t template_id) {
    return GenerateError(Kind(TemplateNotFound{template_id}));
}

GenerateError GenerateError::filter_failure(std::int64_t filter_id, std::string message) {
    return GenerateError(Kind(FilterFailure{filter_id, std::move(message)}));
}

// The bound is stored in the error, so the text reports this value and equality compares it.
GenerateError GenerateError::too_many_rows() {
    return GenerateError(Kind(TooManyRows{schedule::editing::kMaxRows}));
}

std::string GenerateError::message() const { return generate_error_text(*this); }

std::string generate_error_text(const GenerateError& error) {
    // One overload per alternative and no generic fallback: a new variant in Kind without a
    // matching overload stops std::visit from compiling.
    struct Text {
        std::string operator()(const GenerateError::Database& e) const { return e.error.message(); }
        std::string operator()(const GenerateError::ChannelNotFound& e) const {
            return fmt::format("canale {} non trovato", e.channel);
        }
        std::string operator()(const GenerateError::TemplateNotFound& e) const {
            return fmt::format("template {} non trovato", e.template_id);
        }
        // Filter 7 with the message "vuoto" reads "filtro 7: vuoto".
        std::string operator()(const GenerateError::FilterFailure& e) const {
            return fmt::format("filtro {}: {}", e.filter_id, e.message);
        }
        std::string operator()(const GenerateError::TooManyRows& e) const {
            return schedule::editing::too_many_rows(schedule::editing::RowDocument::Day, e.bound);
        }
    };
    return std::visit(Text{}, error.kind());
}

}  // namespace nuv::generate
