#pragma once
// The error of a generation run. A run that cannot go on ends with one of these; the engine
// answers the command with its text (as the invalid reason) and the creation run writes the
// same text into its log, so each variant carries exactly what its Italian text needs.

#include "catalog/catalog_error.hpp"
#include "domain/result.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace nuv::generate {

class GenerateError {
public:
    // A catalog operation failed: shown in the catalog error's own words.
    struct Database {
        catalog::CatalogError error;
        friend bool operator==(const Database&, const Database&) = default;
    };
    // The catalog does not know the channel of the run.
    struct ChannelNotFound {
        std::string channel;
        friend bool operator==(const ChannelNotFound&, const ChannelNotFound&) = default;
    };
    // The catalog has no template with that id.
    struct TemplateNotFound {
        std::int64_t template_id = 0;
        friend bool operator==(const TemplateNotFound&, const TemplateNotFound&) = default;
    };
    // One filter of the plan cannot serve the run.
    struct FilterFailure {
        std::int64_t filter_id = 0;
        std::string message;
        friend bool operator==(const FilterFailure&, const FilterFailure&) = default;
    };
    // The day would pass the bound of a row document's rows: its clocks, the programmes,
    // shows and blocks they hold, and the rows it keeps make more rows than a day holds.
    struct TooManyRows {
        std::size_t bound = 0;
        friend bool operator==(const TooManyRows&, const TooManyRows&) = default;
    };
    // In this order: the variants are numbered 0 to 4.
    using Kind = std::variant<Database, ChannelNotFound, TemplateNotFound, FilterFailure, TooManyRows>;

    // Implicit, so that NUV_TRY passes a catalog call's failure on from a generation step as
    // it is.
    GenerateError(catalog::CatalogError error);  // NOLINT(google-explicit-constructor)
    static GenerateError channel_not_found(std::string channel);
    static GenerateError template_not_found(std::int64_t template_id);
    static GenerateError filter_failure(std::int64_t filter_id, std::string message);
    static GenerateError too_many_rows();

    const Kind& kind() const { return kind_; }
    // The error's text: generate_error_text.
    std::string message() const;

    friend bool operator==(const GenerateError&, const GenerateError&) = default;

private:
    explicit GenerateError(Kind kind) : kind_(std::move(kind)) {}
    Kind kind_;
};

// "tabella {} sconosciuta", "database: {}" or the catalog's own message for Database;
// "canale {} non trovato"; "template {} non trovato" with the id in decimal (a minus sign for
// negatives); "filtro {}: {}" with the filter id and the message; for TooManyRows the refusal
// of every edit that would take a day past the bound (editing::too_many_rows).
std::string generate_error_text(const GenerateError& error);

template <class T>
using GenerateResult = Result<T, GenerateError>;

}  // namespace nuv::generate
