#pragma once
// IdSet: a set of row ids under the equality by which rows are deleted: the same kind of
// value and the same content (a Float by its number, a not-a-number never equal, a
// date-time to the nanosecond, a text byte for byte). Looked up by hash, so that matching
// every row of a grid against a selection of as many ids costs one lookup a row, not one
// comparison per id.

#include "domain/value.hpp"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace nuv::grid {

class IdSet {
public:
    // Adds the id; false when an equal one is there already.
    bool insert(const domain::Value& id);
    bool contains(const domain::Value& id) const;
    std::size_t size() const { return size_; }

private:
    // Ids by their kind and text form; equal ids always share a bucket, and a bucket's ids
    // are told apart by their equality (the text form drops a date-time's fraction).
    std::unordered_map<std::string, std::vector<domain::Value>> buckets_;
    std::size_t size_ = 0;
};

}  // namespace nuv::grid
