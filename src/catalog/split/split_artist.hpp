#pragma once
// Split clips: clips whose Artist names an area and a label instead of an artist
// ("#SPLIT:{area}:{label}"). The playout system shows them in the areas of its banner, one
// section per label; the catalog reads only the clips whose Artist has that form.

#include <optional>
#include <string_view>

namespace nuv::catalog::split {

// The two parts of a split Artist, views into the text given.
struct SplitArtist {
    std::string_view area;   // ASCII digits, the first of them 1 to 9; not converted
    std::string_view label;  // the rest after the area's ":", further ":" included; never empty

    friend bool operator==(const SplitArtist&, const SplitArtist&) = default;
};

// The area and label of "#SPLIT:" (ASCII case ignored), an area, ":" and a label; none for
// any other text (no area, an area of 0 or with a leading 0, a character in it that is no
// digit, no label).
std::optional<SplitArtist> parse_split_artist(std::string_view artist);

}  // namespace nuv::catalog::split
