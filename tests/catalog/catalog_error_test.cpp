// The catalog's error and its three texts.

#include "catalog/catalog_error.hpp"

#include <gtest/gtest.h>

namespace {

using namespace nuv::catalog;

// Checks that an unknown table, a database failure and an already composed text each render in
// their own wording, and that a DbError turned into a CatalogError shows its message without the
// SQLSTATE or the number.
TEST(CatalogError, RendersItsThreeTexts) {
    EXPECT_EQ(CatalogError::unknown_table("Songs_X").message(), "tabella Songs_X sconosciuta");
    EXPECT_EQ(CatalogError::database("Lost connection").message(), "database: Lost connection");
    EXPECT_EQ(CatalogError::composed("Descrizione già inserita").message(), "Descrizione già inserita");
    EXPECT_EQ(CatalogError(nuv::db::DbError{"Table 'x' doesn't exist", "42S02", 1146}).message(),
              "database: Table 'x' doesn't exist");
    EXPECT_EQ(fmt::format("{}", CatalogError::unknown_table("A")), "tabella A sconosciuta");
}

}  // namespace
