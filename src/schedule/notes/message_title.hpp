#pragma once
// The title of a placeholder or error row made from a message: the desktop program's grids and
// the day's table keep about a hundred characters of it.

#include <string>
#include <string_view>

namespace nuv::schedule::notes {

// The text when it has at most 100 characters, else its first 99 (not 100). Characters are
// UTF-8 sequences (a byte that starts none counts as one), so the cut never splits one.
std::string message_title(std::string_view text);

}  // namespace nuv::schedule::notes
