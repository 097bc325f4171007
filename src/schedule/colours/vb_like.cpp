/*
 * Matches a text against a wildcard pattern without backtracking. The pattern is first read into a
 * flat list of places, with the ranges of its classes in one shared list; the text is then walked
 * once, carrying the set of places reached from one character to the next. Each new set must go
 * through pass_stars before it is read, because the step for a character does not itself move past
 * a star.
 */
#include "schedule/colours/vb_like.hpp"

#include "domain/text.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule {
namespace {

// One place of the pattern. The pattern reads the same whatever the text, so it is read once
// into places and the text is then walked against them.
struct Place {
    enum class Kind { Star, Digit, Any, Nothing, Char, Class } kind = Kind::Char;
    char32_t c = 0;              // Char
    bool negated = false;        // Class
    // An index stays valid while `ranges` grows during reading, as a pointer into it would not.
    std::size_t first = 0;       // Class: its ranges in `ranges`
    std::size_t count = 0;
};

struct Pattern {
    std::vector<Place> places;
    std::vector<std::pair<char32_t, char32_t>> ranges;
};

Pattern read_pattern(const std::u32string& p) {
    Pattern out;
    std::size_t i = 0;
    while (i < p.size()) {
        const char32_t c = p[i];
        Place place;
        if (c == U'*') {
            place.kind = Place::Kind::Star;
        } else if (c == U'?') {
            place.kind = Place::Kind::Any;
        } else if (c == U'#') {
            place.kind = Place::Kind::Digit;
        } else if (c == U'[' && p.find(U']', i + 1) != std::u32string::npos) {
            // The search starts right after the "[", so "]" can never be a member: "[]a]" is an
            // empty class followed by the characters a and ].
            const std::size_t close = p.find(U']', i + 1);
            std::u32string_view inside(p.data() + i + 1, close - i - 1);
            if (inside.empty()) {
                place.kind = Place::Kind::Nothing;
            } else if (inside == U"!") {
                place.kind = Place::Kind::Any;
            } else {
                place.kind = Place::Kind::Class;
                place.negated = inside.front() == U'!';
                if (place.negated) inside.remove_prefix(1);
                place.first = out.ranges.size();
                std::size_t k = 0;
                while (k < inside.size()) {
                    // A range needs a character on both sides of the dash: "a-" gives a and -, and
                    // "a-c-e" gives a to c, then - and e. A reversed range such as z-a is kept but
                    // holds no character.
                    if (k + 2 < inside.size() && inside[k + 1] == U'-') {
                        out.ranges.emplace_back(inside[k], inside[k + 2]);
                        k += 3;
                    } else {
                        out.ranges.emplace_back(inside[k], inside[k]);
                        ++k;
                    }
                }
                place.count = out.ranges.size() - place.first;
            }
            out.places.push_back(place);
            i = close + 1;
            continue;
        } else {
            place.c = c;
        }
        out.places.push_back(place);
        ++i;
    }
    return out;
}

bool matches_one(const Pattern& pattern, const Place& place, char32_t c) {
    switch (place.kind) {
    case Place::Kind::Digit: return c >= U'0' && c <= U'9';
    case Place::Kind::Any: return true;
    case Place::Kind::Nothing: return false;
    case Place::Kind::Char: return c == place.c;
    case Place::Kind::Class: {
        bool inside = false;
        for (std::size_t r = place.first; r < place.first + place.count && !inside; ++r) {
            inside = pattern.ranges[r].first <= c && c <= pattern.ranges[r].second;
        }
        return inside != place.negated;
    }
    case Place::Kind::Star: break;
    }
    return false;
}

// A star may match the empty run: the place after a live star is live too.
void pass_stars(const Pattern& pattern, std::vector<char>& alive) {
    // Ascending order lets one sweep cross several stars in a row: for "**", alive[0] sets
    // alive[1], which then sets alive[2].
    for (std::size_t j = 0; j < pattern.places.size(); ++j) {
        if (alive[j] && pattern.places[j].kind == Place::Kind::Star) alive[j + 1] = 1;
    }
}

}  // namespace

bool vb_like(std::string_view text, std::string_view pattern_text) {
    const Pattern pattern = read_pattern(domain::utf8_characters(pattern_text));
    const std::size_t m = pattern.places.size();
    // alive[j]: the text read so far can be matched by the first j places.
    std::vector<char> alive(m + 1, 0);
    std::vector<char> next(m + 1, 0);
    alive[0] = 1;
    pass_stars(pattern, alive);
    // For a*b over axb the live sets are {0} at the start, {1,2} after a, {1,2} after x and
    // {1,2,3} after b; 3 is m, so the text matches.
    for (const char32_t c : domain::utf8_characters(text)) {
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (std::size_t j = 0; j < m; ++j) {
            if (!alive[j]) continue;
            const Place& place = pattern.places[j];
            if (place.kind == Place::Kind::Star) {
                next[j] = 1;
                any = true;
            } else if (matches_one(pattern, place, c)) {
                next[j + 1] = 1;
                any = true;
            }
        }
        if (!any) return false;
        pass_stars(pattern, next);
        alive.swap(next);
    }
    // Index m is not walked above, so a match completed before the end of the text dies with the
    // next character: pattern a rejects ab.
    return alive[m] != 0;
}

}  // namespace nuv::schedule
