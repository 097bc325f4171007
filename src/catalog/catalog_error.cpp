#include "catalog/catalog_error.hpp"

namespace nuv::catalog {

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
