#pragma once
// DocumentTab: what the tab of every row document (a clock, a template, a composition, a
// manual playlist, a day) shares beyond the registry's rules, written once. Such a tab has
// one grid that shows its rows: the browser opens it with the tab id as parent, the tab
// builds its rows, rebuilds them after each change of the document (the grid's own query and
// sort kept), lets a grid opened later take its place (the one before is closed) and closes
// it as the tab closes, after the tab gave back its record lock. A document's state derives
// from it and says only what differs between documents: the columns and cells of its grid
// and the lock it holds. The rows themselves are edited by the one editing core
// (schedule/editing/); the rows a session copies are the engine's clipboards
// (core/clipboards.hpp).

#include "catalog/tables/table_ref.hpp"
#include "engine/core/tabs.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nuv::grid {
struct GridData;
}  // namespace nuv::grid

namespace nuv::engine {

struct Engine;
struct SessionContext;

class DocumentTab : public TabState {
public:
    std::optional<std::uint64_t> grid;   // the grid that shows the rows, once the browser opened it
    std::optional<std::string> session;  // the owner, as the registry keeps it: whose copies it pastes

    // The rows as the tab's grid shows them (captions translated through the catalog).
    virtual grid::GridData grid_data(Engine& engine) const = 0;

    // The table whose right guards the document (the tab opened read-only without the full
    // right on it): every write of the document asks it again (rights_allow_writing).
    virtual catalog::TableRef rights_table() const = 0;

    // Rebuilds the grid bound to the tab after a change of its rows, with the grid's own query
    // applied to them again; nothing when the browser has no grid open on the tab.
    void refresh_grid(Engine& engine) const;

    // The registry's hooks, the same for every document: final, so that no document can
    // forget to close its grid or keep a grid the browser replaced.
    std::shared_ptr<const grid::GridData> document_rows(Engine& engine) const final;
    void bind_document_grid(Engine& engine, std::uint64_t grid_id) final;
    // Gives back the tab's record lock (release_lock); the registry then closes its grid.
    void on_close(Engine& engine) final;
    std::optional<std::uint64_t> bound_grid() const final { return grid; }

protected:
    // Gives back the record lock the tab holds, when it holds one: the one thing a closing
    // document does in its own way (a record of its table, or a day's key).
    virtual void release_lock(Engine& engine) = 0;
};

// Whether the caller's rights let them write the document now. A tab opened writable stays
// so while it is open, but the rights may change meanwhile (an administrator's save, read
// again by the tick): each write asks them again.
bool rights_allow_writing(const Engine& engine, const SessionContext& context, const DocumentTab& tab);

}  // namespace nuv::engine
