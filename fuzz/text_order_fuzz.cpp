// Arbitrary texts (the input split at each newline) through the lower-casing and the sort of
// a grid's text column. Besides the sanitizers, it checks that each text's lower-case form
// is the full Unicode mapping's, and that the grid's order, ascending and descending, is the
// stable sort of the rows under Value::compare (a strict weak order among texts).

#include "domain/text.hpp"
#include "domain/value.hpp"
#include "grid/grid_query.hpp"
#include "grid/lower_case.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

using namespace nuv::grid;
using nuv::domain::Value;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;  // the reference lower-cases two texts per comparison
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    GridData grid;
    grid.schema = Schema::with_columns({Column("ID", "", DataType::Integer), Column("Text", "", DataType::Text)});
    std::int64_t id = 0;
    for (const std::string_view text : nuv::domain::split_all(input, '\n')) {
        std::string lowered = "kept";
        append_lower_case(text, lowered);
        if (lowered != "kept" + nuv::domain::to_lower_unicode(text)) std::abort();
        Row row;
        row.cells = {Value::integer(id++), Value::text(std::string(text))};
        grid.rows.push_back(std::move(row));
    }
    for (const bool descending : {false, true}) {
        GridQuery query;
        query.sort = {{"Text", descending}};
        const QueryOrder result = apply_query(grid, query, nullptr, nuv::domain::LengthFormat::Millisecond);
        std::vector<std::uint32_t> expected(grid.rows.size());
        std::iota(expected.begin(), expected.end(), std::uint32_t{0});
        std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
            const auto c = Value::compare(grid.rows[a].cells[1], grid.rows[b].cells[1]);
            return descending ? c > 0 : c < 0;
        });
        if (result.order != expected) std::abort();
    }
    return 0;
}
