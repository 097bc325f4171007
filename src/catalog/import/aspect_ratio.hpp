#pragma once
// The label of a video's display aspect ratio, as the media import stores it.

#include <string>

namespace nuv::catalog::import {

// "" unless the ratio is a finite number above 0; the first standard ratio within 0.01
// ("1:1", "5:4", "4:3", "3:2", "16:10", "16:9"); otherwise the ratio with at most three
// decimals, trailing zeros and point removed, then ":1" ("2.35:1", "2:1").
std::string aspect_ratio_label(double ratio);

}  // namespace nuv::catalog::import
