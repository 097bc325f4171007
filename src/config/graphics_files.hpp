#pragma once
// The on-air graphics of a channel keep a folder {shared}/Graphics/{name} (the engine
// passes the channel's acronym as the name): numbered scenes, one settings document each
// in its subfolder "Scene", and composition files "*.ml-cgc" anywhere below it listing the
// compositions and the items inside them. The calendar-event form offers these as the
// choices of graphics commands. Everything here only reads and never fails: what cannot be
// read is left out.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::config::graphics {

struct SceneEntry {
    std::int64_t number = 0;  // the number of the file name scene_{number}.xml
    std::string name;         // the scene's description, else the number in decimal

    friend bool operator==(const SceneEntry&, const SceneEntry&) = default;
};

// The composition names and the item ids of a graphics folder, each lower-cased, once,
// in order of first appearance.
struct SceneItems {
    std::vector<std::string> compositions;
    std::vector<std::string> items;

    friend bool operator==(const SceneItems&, const SceneItems&) = default;
};

// The scenes of {shared}/Graphics/{name}/Scene, smallest number first (equal numbers in
// listing order). A file is a scene when its name is "scene_" (any letter case), a signed
// decimal number and ".xml" (any letter case); its description is key "description" of
// its first section "general".
std::vector<SceneEntry> list_scenes(const std::filesystem::path& shared, std::string_view name);

// The compositions and items of every composition file of the graphics folder and its
// subfolders (not the top-level "Scene" folder): a folder's own files in path order, then
// its subfolders in path order. Files are UTF-8 or UTF-16 little-endian text beginning with
// "<cg"; an item counts inside a composition only. Links are not followed and the search
// stops 32 folders deep, so a loop in the folder tree cannot hold it up.
//
// Both read beneath the shared folder held open, every folder and file below it looked up
// with links refused (config/open_folder.hpp): a link planted as the channel's graphics
// folder, its "Scene" folder, a scene or a composition file reads nothing outside.
SceneItems read_scene_items(const std::filesystem::path& shared, std::string_view name);

}  // namespace nuv::config::graphics
