#pragma once
// The text forms of floating-point numbers in the protocol, both built from the shortest
// digits that read back as the same number.

#include <string>

namespace nuv::protocol {

// Plain decimal notation, never an exponent, with ".0" when there is no point:
// 1000.0, 0.0000001, 18446744073709552000.0. Used where reading errors describe a number.
// Finite numbers only.
std::string decimal_text(double value);

// JSON text appended to `out`: plain decimals while the point stays within sixteen digits,
// an exponent beyond: 1.5, 100.0, 0.001, 1e-7, 1.5e300. Finite numbers only. A float
// gets the shortest digits that read back as the same 32-bit float: 0.1, 12.5.
void append_json_number(std::string& out, double value);
void append_json_number(std::string& out, float value);

}  // namespace nuv::protocol
