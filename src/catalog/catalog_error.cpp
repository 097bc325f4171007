#include "catalog/catalog_error.hpp"

namespace nuv::catalog {

CatalogError::CatalogError(const db::DbError& error) : kind_(Database{error.message()}) {
    if (const auto unstorable = db::unstorable_text(error)) {
        kind_ = Composed{unstorable->character.empty()
                             ? fmt::format("Il campo {} contiene caratteri che il database non può salvare",
                                           unstorable->column)
                             : fmt::format("Il campo {} contiene un carattere che il database non può salvare: {}",
                                           unstorable->column, unstorable->character)};
    }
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
