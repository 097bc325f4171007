/*
 * Steps an element code to the next one, in base 36 or as a number, and widens codes with zeros.
 * No state is kept. numeric_increment drops leading zeros, so a caller that needs a fixed width
 * passes its result through pad_code.
 */
#include "catalog/sheet/code_steps.hpp"

#include "db/vbcompat.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"

#include <algorithm>
#include <limits>

namespace nuv::catalog::sheet {

namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

int digit_of(char c) {
    if (c >= '1' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 0;
}

}  // namespace

std::string base36_increment(std::string_view code) {
    if (code.empty()) return "0";
    std::string next(code.size(), '0');
    int carry = 1;
    // Goes from the last byte to the first. A digit plus carry is at most 36, so the carry stays 0
    // or 1: in "AZ" the Z makes 36, writes 0 and carries 1, giving "B0".
    for (std::size_t i = code.size(); i-- > 0;) {
        const int digit = digit_of(code[i]) + carry;
        carry = digit / 36;
        next[i] = kDigits[static_cast<std::size_t>(digit % 36)];
    }
    if (carry) next.insert(next.begin(), '1');
    return next;
}

std::optional<std::string> numeric_increment(std::string_view code) {
    // A plain whole number is read exactly: through a double, the codes near the top of the
    // range would round onto each other.
    const auto exact = domain::parse_i64_exact(domain::trim_white_space(code));
    const std::int64_t number = exact ? *exact : db::vbcompat::truncated_val(code);
    // Tested before the addition, since signed overflow is undefined behaviour.
    if (number == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
    return std::to_string(number + 1);
}

std::string pad_code(std::string code, std::uint64_t width) {
    width = std::min<std::uint64_t>(width, kMaxCodeWidth);
    // The comparison keeps the unsigned subtraction from wrapping on longer codes.
    if (code.size() < width) code.insert(0, width - code.size(), '0');
    return code;
}

}  // namespace nuv::catalog::sheet
