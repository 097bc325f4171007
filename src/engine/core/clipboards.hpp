#pragma once
// The rows each session last copied or cut in the row documents, one clipboard per kind of
// document (rows copied in a clock paste into any clock, never into a template): the editing
// core's RowClipboard of the kind's rows (schedule/editing/row_clipboard.hpp), made at the
// kind's first copy and kept beyond the tab that filled it. The engine holds them all in this
// one place, so that the tick drops the copies of the sessions that are gone from every kind
// at once and a new kind of document adds no field to the engine and no step to the tick.
//
// A kind's clipboard is reached through its tab's state type, which names its rows'
// clipboard (`using Clipboard = ...`): the state type of a kind is its row of tab_kinds.def,
// so one kind's slot only ever holds that one clipboard type.

#include "engine/core/tabs.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace nuv::engine {

struct Engine;

class DocumentClipboards {
public:
    using IsLive = std::function<bool(const std::string& session)>;

    // The clipboard of the tabs of state type Tab, made at the first use.
    template <class Tab>
    typename Tab::Clipboard& of() {
        std::unique_ptr<Slot>& slot = slots_[index<Tab>()];
        if (!slot) slot = std::make_unique<Kept<typename Tab::Clipboard>>();
        return static_cast<Kept<typename Tab::Clipboard>&>(*slot).clipboard;
    }

    // The rows the owner last copied in a tab of type Tab; nullptr when it has nothing to
    // paste, the kind's clipboard not made yet included (reading makes nothing).
    template <class Tab>
    const typename Tab::Clipboard::Rows* rows(const std::optional<std::string>& owner) const {
        const std::unique_ptr<Slot>& slot = slots_[index<Tab>()];
        if (!slot) return nullptr;
        return static_cast<const Kept<typename Tab::Clipboard>&>(*slot).clipboard.rows(owner);
    }

    // Drops, from the clipboard of every kind, the entries of the sessions that are not live.
    void drop_gone(const IsLive& is_live);

private:
    struct Slot {
        virtual ~Slot() = default;
        virtual void drop_gone(const IsLive& is_live) = 0;
    };
    template <class Clipboard>
    struct Kept final : Slot {
        Clipboard clipboard;
        void drop_gone(const IsLive& is_live) override { clipboard.drop_gone(is_live); }
    };

    template <class Tab>
    static constexpr std::size_t index() {
        return static_cast<std::size_t>(TabKindOf<Tab>::kind);
    }

    std::array<std::unique_ptr<Slot>, std::size(kTabKinds)> slots_;
};

// The tick's part: drops the copies of the sessions no longer in the session map.
void drop_copies_of_vanished_sessions(Engine& engine);

}  // namespace nuv::engine
