#pragma once
// The wildcard patterns of the grids' filters and searches: '*' stands for any run of
// characters (the empty run included), every other character for itself, with case ignored
// through the full Unicode lower-case mapping of the text and of the pattern. There is no
// escape and no other wildcard; the pattern covers the whole text.
//
// A pattern is lower-cased and cut at its stars once, then matched against each row's text
// in time linear in the text: the pieces between stars are found left to right, each at its
// first place after the one before, which is enough when '*' is the only wildcard (a later
// place could only leave less text for the pieces that follow). No backtracking, so no
// pattern makes a row slow.

#include <string>
#include <string_view>
#include <vector>

namespace nuv::grid {

class WildcardPattern {
public:
    explicit WildcardPattern(std::string_view pattern);

    // Whether the whole text, lower-cased, matches. An ASCII text is lowered into `scratch`,
    // so that a caller matching many rows reuses one buffer and allocates only for texts
    // that need the full Unicode mapping.
    bool matches(std::string_view text, std::string& scratch) const;

private:
    bool matches_lowered(std::string_view text) const;

    // The lower-cased pattern cut at every '*': n stars give n + 1 pieces, so one piece means
    // a pattern without a star, which must equal the text.
    std::vector<std::string> pieces_;
    std::size_t fixed_length_ = 0;  // the bytes of all pieces: no shorter text can match
};

}  // namespace nuv::grid
