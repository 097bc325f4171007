#pragma once
// IdSet: a set of row ids under the equality by which rows are found from the ids a client
// sends (deleted, opened together): the same kind of value and the same content (a Float by
// its number, a not-a-number never equal, a date-time to the nanosecond, a text byte for
// byte). Looked up by a hash of the value itself, so that matching every row of a grid
// against a selection of as many ids costs one lookup a row, not one comparison per id, and
// a lookup allocates nothing: 100,000 rows against 10,000 ids is a few milliseconds.

#include "domain/value.hpp"

#include <cstddef>
#include <optional>
#include <unordered_map>

namespace nuv::grid {

class IdSet {
public:
    // Adds the id; false when an equal one is there already.
    bool insert(const domain::Value& id);
    bool contains(const domain::Value& id) const { return ids_.find(id) != ids_.end(); }
    // The number of distinct ids inserted before the equal one, which tells where it was first
    // met among the ids given; none when no equal id is in the set.
    std::optional<std::size_t> position(const domain::Value& id) const;
    std::size_t size() const { return ids_.size(); }
    void reserve(std::size_t count) { ids_.reserve(count); }

private:
    // Equal ids hash alike (0.0 and -0.0 too); the map's equality is Value's own.
    struct Hash {
        std::size_t operator()(const domain::Value& id) const noexcept;
    };
    std::unordered_map<domain::Value, std::size_t, Hash> ids_;
};

}  // namespace nuv::grid
