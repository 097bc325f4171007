#pragma once
// OpenPlaylist: a manual playlist, or the channel's Filler, open in an editor tab, kept by the
// tabs registry (its owner, its last use, its closing) with the rows being edited. Edits change
// only the rows here; the save writes them to the catalog and the playlist's file. The tab
// holds the playlist's record lock when `locked` says so and gives it back however it closes,
// with the grid that shows its rows.
//
// PlaylistCopies: the rows each session last copied or cut in any of its playlist tabs, so
// that rows copied in one playlist paste into another.

#include "domain/date_time.hpp"
#include "domain/length.hpp"
#include "engine/core/tabs.hpp"
#include "schedule/playlist/playlist_model.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nuv::engine {

struct OpenPlaylist final : TabState {
    std::optional<std::int64_t> id;     // none until a new playlist is first saved
    std::optional<std::uint64_t> grid;  // the grid that shows the rows, once the browser opened it
    // The channel whose manual playlists the session uses: the rows a paste takes and the
    // folder of the playlist's file depend on it.
    std::string channel;
    // As last loaded or saved ("#FILL LIST#" for the Filler): names the file of the last save.
    std::string description;
    schedule::PlaylistRows model;
    domain::DateTime created;  // the stored creation, else when the tab opened
    bool filler = false;
    bool read_only = false;
    bool locked = false;  // holds the record lock of manual_playlist/id
    bool cinema = false;  // the channel takes intermissions
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;
    std::optional<std::string> session;  // the owner, as the registry keeps it: its copied rows count

    // Releases the record lock this tab took and closes its grid.
    void on_close(Engine& engine) override;
    std::shared_ptr<const grid::GridData> document_rows(Engine& engine) const override;
    void bind_document_grid(Engine& engine, std::uint64_t grid_id) override;
};

struct PlaylistCopies {
    schedule::PlaylistClipboard rows;
};

}  // namespace nuv::engine
