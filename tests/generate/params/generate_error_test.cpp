// The error of a generation run and its texts.

#include "generate/params/generate_error.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace nuv::generate {
namespace {

using catalog::CatalogError;

// Each error's text is read through both the free function and the member, which must agree. The
// first three rows start from a CatalogError, which converts to a GenerateError and keeps its own
// text.
TEST(GenerateError, Texts) {
    struct Case {
        GenerateError error;
        std::string text;
    };
    const Case cases[] = {
        {CatalogError::unknown_table("zn_songs"), "tabella zn_songs sconosciuta"},
        {CatalogError::database("Lost connection"), "database: Lost connection"},
        {CatalogError::composed("canale occupato"), "canale occupato"},
        {GenerateError::channel_not_found("RDX"), "canale RDX non trovato"},
        {GenerateError::template_not_found(12), "template 12 non trovato"},
        {GenerateError::template_not_found(-5), "template -5 non trovato"},
        {GenerateError::template_not_found(std::numeric_limits<std::int64_t>::min()),
         "template -9223372036854775808 non trovato"},
        {GenerateError::filter_failure(7, "condizione vuota"), "filtro 7: condizione vuota"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(generate_error_text(c.error), c.text);
        EXPECT_EQ(c.error.message(), c.text);
    }
}

// A catalog failure passes through NUV_TRY into a generation step's result as it is.
GenerateResult<int> step(bool fails) {
    // Both arms name the result type because a bare failure and the number 4 share no type for the
    // conditional.
    catalog::CatalogResult<int> read =
        fails ? catalog::CatalogResult<int>(fail(CatalogError::database("gone"))) : catalog::CatalogResult<int>(4);
    // On failure NUV_TRY returns from step at once with the error converted to GenerateError; on
    // success it yields 4, so step returns 5.
    const int value = NUV_TRY(std::move(read));
    return value + 1;
}

TEST(GenerateError, CatalogFailuresPassThrough) {
    EXPECT_EQ(step(false).value(), 5);
    const auto failed = step(true);
    // Stops the test here if step succeeded, since the lines below read its error.
    ASSERT_FALSE(failed);
    ASSERT_TRUE(std::holds_alternative<GenerateError::Database>(failed.error().kind()));
    EXPECT_EQ(failed.error(), GenerateError(CatalogError::database("gone")));
    // Both errors read "database: gone", so equality must tell the kinds apart, not just the
    // texts.
    EXPECT_NE(failed.error(), GenerateError(CatalogError::composed("database: gone")));
}

}  // namespace
}  // namespace nuv::generate
