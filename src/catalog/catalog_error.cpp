/*
 * Turns the database client's error into the error an operation returns, and renders it for users
 * and logs. The constructor starts from the client's own message as a Database error and replaces
 * it with a Composed one when refused_value_text can name a refused text value. Because message()
 * adds its prefix by the kind held, the wording of a refused value is shown without "database: ".
 */
#include "catalog/catalog_error.hpp"

namespace nuv::catalog {

std::optional<std::string> refused_value_text(const db::DbError& error) {
    const auto refused = db::refused_text(error);
    if (!refused) return std::nullopt;
    switch (refused->reason) {
    case db::RefusedText::Reason::TooLong: return fmt::format("{}: testo troppo lungo", refused->column);
    case db::RefusedText::Reason::Uncomparable:
        return "Il testo contiene caratteri che il database non può confrontare né salvare";
    // Leaves the switch for the two wordings below, which depend on whether the refused character
    // is known.
    case db::RefusedText::Reason::Unstorable: break;
    }
    if (refused->character.empty())
        return fmt::format("Il campo {} contiene caratteri che il database non può salvare", refused->column);
    return fmt::format("Il campo {} contiene un carattere che il database non può salvare: {}", refused->column,
                       refused->character);
}

CatalogError::CatalogError(const db::DbError& error) : kind_(Database{error.message()}) {
    if (auto refused = refused_value_text(error)) kind_ = Composed{std::move(*refused)};
}

std::string CatalogError::message() const {
    return std::visit(
        [](const auto& error) -> std::string {
            using T = std::decay_t<decltype(error)>;
            // A kind without a branch here falls to the last else, which needs a `text` member to
            // compile.
            if constexpr (std::is_same_v<T, UnknownTable>) return fmt::format("tabella {} sconosciuta", error.name);
            else if constexpr (std::is_same_v<T, Database>) return fmt::format("database: {}", error.text);
            else return error.text;
        },
        kind_);
}

}  // namespace nuv::catalog
