#pragma once
// The name a record is shown by, built from its two name columns (a song's title and
// artist).

#include <string>
#include <string_view>

namespace nuv::catalog {

// The first text when the second is empty or equal to it (ASCII case folded), the second
// when the first is empty, otherwise "{first} - {second}".
std::string join_name_parts(std::string_view first, std::string_view second);

}  // namespace nuv::catalog
