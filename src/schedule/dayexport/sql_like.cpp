#include "schedule/dayexport/sql_like.hpp"

#include "domain/text.hpp"

#include <algorithm>
#include <vector>

namespace nuv::schedule::dayexport {
namespace {

// One place of the pattern, read once: the escapes do not depend on the text.
struct Place {
    enum class Kind { Run, One, Char } kind = Kind::Char;
    char32_t c = 0;
};

std::vector<Place> read_pattern(std::u32string_view p) {
    std::vector<Place> places;
    places.reserve(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == U'\\' && i + 1 < p.size()) {
            places.push_back({Place::Kind::Char, p[++i]});
        } else if (p[i] == U'%') {
            places.push_back({Place::Kind::Run, 0});
        } else if (p[i] == U'_') {
            places.push_back({Place::Kind::One, 0});
        } else {
            places.push_back({Place::Kind::Char, p[i]});
        }
    }
    return places;
}

// A run may be empty: the place after a live run is live too.
void pass_runs(const std::vector<Place>& places, std::vector<char>& alive) {
    for (std::size_t j = 0; j < places.size(); ++j) {
        if (alive[j] && places[j].kind == Place::Kind::Run) alive[j + 1] = 1;
    }
}

}  // namespace

bool sql_like(std::u32string_view text, std::u32string_view pattern) {
    const std::vector<Place> places = read_pattern(pattern);
    const std::size_t m = places.size();
    // alive[j]: the text read so far can be matched by the first j places.
    std::vector<char> alive(m + 1, 0);
    std::vector<char> next(m + 1, 0);
    alive[0] = 1;
    pass_runs(places, alive);
    for (const char32_t c : text) {
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (std::size_t j = 0; j < m; ++j) {
            if (!alive[j]) continue;
            if (places[j].kind == Place::Kind::Run) {
                next[j] = 1;
                any = true;
            } else if (places[j].kind == Place::Kind::One || places[j].c == c) {
                next[j + 1] = 1;
                any = true;
            }
        }
        if (!any) return false;
        pass_runs(places, next);
        alive.swap(next);
    }
    return alive[m] != 0;
}

std::u32string like_folded(std::string_view text) { return domain::utf8_characters(domain::to_lower_unicode(text)); }

bool sql_like_ignore_case(std::string_view text, std::string_view pattern) {
    return sql_like(like_folded(text), like_folded(pattern));
}

}  // namespace nuv::schedule::dayexport
