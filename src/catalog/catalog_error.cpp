#include "catalog/catalog_error.hpp"

namespace nuv::catalog {

CatalogError::CatalogError(const db::DbError& error) : kind_(Database{error.message()}) {
    const auto refused = db::refused_text(error);
    if (!refused) return;
    if (refused->reason == db::RefusedText::Reason::TooLong)
        kind_ = Composed{fmt::format("{}: testo troppo lungo", refused->column)};
    else if (refused->reason == db::RefusedText::Reason::Uncomparable)
        kind_ = Composed{"Il testo contiene caratteri che il database non può confrontare né salvare"};
    else if (refused->character.empty())
        kind_ = Composed{fmt::format("Il campo {} contiene caratteri che il database non può salvare", refused->column)};
    else
        kind_ = Composed{fmt::format("Il campo {} contiene un carattere che il database non può salvare: {}",
                                    refused->column, refused->character)};
}

std::string CatalogError::message() const {
    return std::visit(
        [](const auto& error) -> std::string {
            using T = std::decay_t<decltype(error)>;
            if constexpr (std::is_same_v<T, UnknownTable>) return fmt::format("tabella {} sconosciuta", error.name);
            else if constexpr (std::is_same_v<T, Database>) return fmt::format("database: {}", error.text);
            else return error.text;
        },
        kind_);
}

}  // namespace nuv::catalog
