#pragma once
// The clipboard of one kind of row document: per session (or none, for requests without a
// session) the rows last copied or cut in any open document of that kind, with the channel of
// the document they came from. It outlives the documents that filled it; a copy or cut
// replaces the session's entry, a paste reads it, and the engine's tick drops the entries of
// sessions that are gone. The entry of requests without a session is never dropped.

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
    using Rows = std::vector<Row>;

    // What a session copied. The channel is kept for the documents whose paste depends on
    // where the rows came from (a day takes another channel's rows only when they belong to
    // no channel); the others put none.
    struct Copied {
        Rows rows;
        std::string channel;
    };

    void put(const Owner& owner, Rows rows, std::string channel = {}) {
        entries_[owner] = Copied{std::move(rows), std::move(channel)};
    }

    // The session's copy; nullptr when it has no entry or an empty one (nothing to paste).
    const Copied* copied(const Owner& owner) const {
        const auto found = entries_.find(owner);
        return found == entries_.end() || found->second.rows.empty() ? nullptr : &found->second;
    }

    // The session's rows; nullptr when it has nothing to paste.
    const Rows* rows(const Owner& owner) const {
        const Copied* entry = copied(owner);
        return entry ? &entry->rows : nullptr;
    }

    // Drops the entry of every session for which `is_live(const std::string&)` is false.
    template <class IsLive>
    void drop_gone(IsLive&& is_live) {
        std::erase_if(entries_, [&](const auto& entry) { return entry.first && !is_live(*entry.first); });
    }

    std::size_t size() const { return entries_.size(); }

private:
    std::map<Owner, Copied> entries_;
};

}  // namespace nuv::schedule::editing
