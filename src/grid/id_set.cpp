#include "grid/id_set.hpp"

#include <algorithm>

namespace nuv::grid {

namespace {

std::string bucket_of(const domain::Value& id) {
    std::string key(1, static_cast<char>(id.kind()));
    // 0.0 and -0.0 are one number with two text forms.
    if (const double* number = id.if_float(); number && *number == 0) return key + "0";
    return key + id.to_text();
}

}  // namespace

bool IdSet::insert(const domain::Value& id) {
    std::vector<domain::Value>& bucket = buckets_[bucket_of(id)];
    if (std::find(bucket.begin(), bucket.end(), id) != bucket.end()) return false;
    bucket.push_back(id);
    ++size_;
    return true;
}

bool IdSet::contains(const domain::Value& id) const {
    const auto found = buckets_.find(bucket_of(id));
    return found != buckets_.end() && std::find(found->second.begin(), found->second.end(), id) != found->second.end();
}

}  // namespace nuv::grid
