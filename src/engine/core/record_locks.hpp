#pragma once
// The name this server's record locks carry, which every module that takes or gives back a
// record lock writes and compares.

#include <string>

namespace nuv::engine {

struct Engine;

// The site's computer name in upper case (Unicode upper-casing); empty without a site.
std::string lock_name(const Engine& engine);

}  // namespace nuv::engine
