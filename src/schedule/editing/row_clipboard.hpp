#pragma once
// The clipboard of one kind of row document: per session (or none, for requests without a
// session) the rows last copied or cut in any open document of that kind. It outlives the
// documents that filled it; a copy or cut replaces the session's entry, a paste reads it, and
// the engine's tick drops the entries of sessions that are gone. The entry of requests without
// a session is never dropped.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule::editing {

template <class Row>
class RowClipboard {
public:
    using Owner = std::optional<std::string>;

    void put(const Owner& owner, std::vector<Row> rows) { entries_[owner] = std::move(rows); }

    // The session's rows; nullptr when it has no entry or an empty one (nothing to paste).
    const std::vector<Row>* rows(const Owner& owner) const {
        const auto found = entries_.find(owner);
        return found == entries_.end() || found->second.empty() ? nullptr : &found->second;
    }

    // Drops the entry of every session for which `is_live(const std::string&)` is false.
    template <class IsLive>
    void drop_gone(IsLive&& is_live) {
        std::erase_if(entries_, [&](const auto& entry) { return entry.first && !is_live(*entry.first); });
    }

    std::size_t size() const { return entries_.size(); }

private:
    std::map<Owner, std::vector<Row>> entries_;
};

}  // namespace nuv::schedule::editing
