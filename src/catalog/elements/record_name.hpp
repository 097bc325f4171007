#pragma once
// The name a record is shown by, built from its two name columns (a song's title and
// artist), and the characters a record's name may not hold.

#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// The first text when the second is empty or equal to it (ASCII case folded), the second
// when the first is empty, otherwise "{first} - {second}".
std::string join_name_parts(std::string_view first, std::string_view second);

// The characters a name may not hold because names become file names on the desktop
// program's computers — " < > | : * ? \ / in this order — less the exceptions, each as a
// text of one character (the name checks join them with a blank for their messages).
std::vector<std::string> forbidden_name_chars(std::string_view exceptions);

}  // namespace nuv::catalog
