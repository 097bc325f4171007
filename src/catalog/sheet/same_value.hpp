#pragma once
// Whether a field's value as its sheet was opened and the value the user sends back are the
// same: a save writes only what changed. Loose across kinds in fixed ways (a column read as
// an integer comes back as text, an empty text stands for a missing value, a check box is a
// flag on one side and 0 or 1 on the other), exact within a kind. Against Null it also tells
// whether a value counts as empty: Null, false, 0 and the empty text do, 0.0 does not.

#include "domain/value.hpp"

namespace nuv::catalog::sheet {

// `a` is the value as the sheet was opened, `b` the value sent back.
bool same_value(const domain::Value& a, const domain::Value& b);

}  // namespace nuv::catalog::sheet
