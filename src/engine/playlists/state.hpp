#pragma once
// OpenPlaylist: a manual playlist, or the channel's Filler, open in an editor tab, kept by the
// tabs registry (its owner, its last use, its closing) with the rows being edited. Edits change
// only the rows here; the save writes them to the catalog and the playlist's file. The tab
// holds the playlist's record lock when `locked` says so and gives it back however it closes;
// its grid is a document tab's (core/document_tab.hpp). Rows copied in one playlist tab paste
// into any other of the session's.

#include "domain/date_time.hpp"
#include "domain/length.hpp"
#include "engine/core/document_tab.hpp"
#include "schedule/playlist/playlist_model.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nuv::engine {

struct OpenPlaylist final : DocumentTab {
    using Clipboard = schedule::PlaylistClipboard;

    std::optional<std::int64_t> id;  // none until a new playlist is first saved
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

    grid::GridData grid_data(Engine& engine) const override;  // playlist_grid.cpp
    // The Filler is guarded by its own menu entry.
    catalog::TableRef rights_table() const override {
        return filler ? catalog::TableRef("filler") : catalog::TableRef("manual_playlist");
    }

private:
    void release_lock(Engine& engine) override;
};

}  // namespace nuv::engine
