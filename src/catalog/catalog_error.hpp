#pragma once
// The error of every fallible catalog operation, with the exact texts the engine shows:
// "tabella {} sconosciuta", "database: {}", or a message of the operation's own.

#include "db/db_error.hpp"
#include "domain/result.hpp"

#include <fmt/format.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

namespace nuv::catalog {

class CatalogError {
public:
    // A table that is not in the catalog's table list, named as the caller wrote it.
    struct UnknownTable {
        std::string name;
    };
    // A failed statement, connection or pool acquisition (the client's text), or a channel
    // that the channel list does not hold.
    struct Database {
        std::string text;
    };
    // A text the operation composes itself, shown unchanged.
    struct Composed {
        std::string text;
    };
    using Kind = std::variant<UnknownTable, Database, Composed>;

    static CatalogError unknown_table(std::string_view name) {
        return CatalogError(UnknownTable{std::string(name)});
    }
    static CatalogError database(std::string text) { return CatalogError(Database{std::move(text)}); }
    static CatalogError composed(std::string text) { return CatalogError(Composed{std::move(text)}); }
    // The client's error of a statement: Database with its text; but a text value that the
    // column refused is the user's input, and says so in words (db::refused_text).
    explicit CatalogError(const db::DbError& error);

    const Kind& kind() const { return kind_; }
    // The one rendering of the error, for replies and logs.
    std::string message() const;

    friend bool operator==(const CatalogError& a, const CatalogError& b) {
        return a.kind_.index() == b.kind_.index() && a.message() == b.message();
    }
    friend std::ostream& operator<<(std::ostream& out, const CatalogError& error) { return out << error.message(); }

private:
    explicit CatalogError(Kind kind) : kind_(std::move(kind)) {}
    Kind kind_;
};

template <class T>
using CatalogResult = Result<T, CatalogError>;

// What a user is told of a text value the database refused (db::refused_text): the column
// and the character, in words; none for any other error.
std::optional<std::string> refused_value_text(const db::DbError& error);

// The error of every operation that would change data (or needs the database) on a catalog
// that has none behind it: an area answers with it where its table says so.
inline constexpr std::string_view kReadOnly = "questo catalogo non modifica (solo il database)";
inline CatalogError read_only_error() { return CatalogError::database(std::string(kReadOnly)); }

}  // namespace nuv::catalog

template <>
struct fmt::formatter<nuv::catalog::CatalogError> : fmt::formatter<std::string> {
    auto format(const nuv::catalog::CatalogError& error, fmt::format_context& context) const {
        return fmt::formatter<std::string>::format(error.message(), context);
    }
};
