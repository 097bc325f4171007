#pragma once
// The text a JSON value stands for where a form or a sheet wants text: what a client typed
// arrives as a string, but a number, a flag or a list may come in its place.

#include "domain/json_value.hpp"

#include <string>

namespace nuv::catalog {

// Null is the empty text, a string its characters, anything else its compact JSON text
// (5, true, [1,2], {"a":1}); an object's repeated name keeps the place of its first member
// and the value of its last.
std::string json_text_form(const domain::JsonValue& value);

}  // namespace nuv::catalog
