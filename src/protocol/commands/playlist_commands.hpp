#pragma once
// The commands of the manual-playlist editor (the filler list included) and of the
// composition editor.

#include "protocol/edits/composition_edit.hpp"
#include "protocol/edits/playlist_edit.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace nuv::protocol {

namespace command {

struct OpenPlaylist {
    std::optional<std::int64_t> id;  // none: a new manual playlist
    bool filler = false;             // the channel's filler list instead; `id` unused
};

struct PlaylistEdit {
    std::uint64_t sheet = 0;
    protocol::PlaylistEdit edit;
};

struct SavePlaylist {
    std::uint64_t sheet = 0;
    std::string description;
    bool export_playlist = false;  // wire name "export": also into the shared folder
};

struct CompositionEdit {
    std::uint64_t sheet = 0;
    protocol::CompositionEdit edit;
};

struct SaveComposition {
    std::uint64_t sheet = 0;
    std::string description;
    std::string groupname;
    std::string category;
};

}  // namespace command

NUV_DESCRIBE_FORM(command, OpenPlaylist, defaulted("id", &Form::id), defaulted("filler", &Form::filler))
NUV_DESCRIBE_FORM(command, PlaylistEdit, required("sheet", &Form::sheet), required("edit", &Form::edit))
NUV_DESCRIBE_FORM(command, SavePlaylist,
    required("sheet", &Form::sheet),
    required("description", &Form::description),
    defaulted("export", &Form::export_playlist))
NUV_DESCRIBE_FORM(command, CompositionEdit, required("sheet", &Form::sheet), required("edit", &Form::edit))
NUV_DESCRIBE_FORM(command, SaveComposition,
    required("sheet", &Form::sheet),
    required("description", &Form::description),
    defaulted("groupname", &Form::groupname),
    defaulted("category", &Form::category))

}  // namespace nuv::protocol
