#pragma once
// The saved views of grids: in the user's view files when the grid has a view store, in the
// engine's memory otherwise (named views shared by every user, the unnamed one per user).
// View names become file names: only names that pass the naming rule reach a path, and
// every path is built by the ViewStore through join_under.

#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

// What every view operation is given, made from the grid and the caller.
struct ViewKey {
    std::string user;  // empty without a user
    std::string table;
    std::string suffix;
    const std::optional<config::ViewStore>* store = nullptr;
};

ViewKey view_key(const OpenGrid& grid, const SessionContext& context);

// A view's file is its name and ".xml": a longer name could not be written (the file
// system's bound of 255 bytes a name), and its refusal must not be a failed write, whose
// text names the server's folders.
inline constexpr std::size_t kMaxViewNameBytes = 251;
// The suffix joins the table's name in a folder's and a file's name.
inline constexpr std::size_t kMaxViewSuffixBytes = 64;

// Not empty after trimming, at most kMaxViewNameBytes, and none of \ / : * ? " < > |.
bool valid_view_name(std::string_view name);

// The refusal of a name that fails that rule: "nome di vista non valido: {name}".
CommandError invalid_view_name(std::string_view name);

// A suffix of saved views' names: letters, digits, '_' and '-' only (empty allowed), at most
// kMaxViewSuffixBytes.
bool valid_view_suffix(std::string_view suffix);

// The named view, or the user's unnamed view without a name; none when there is none or
// its file does not read.
std::optional<grid::View> load_view(const Engine& engine, const ViewKey& key, std::optional<std::string_view> name);

// Writes (or keeps in memory) the named view, or the unnamed one; Invalid for a name that
// breaks the rule or a link on the file's way (its text names where), Internal
// "{path}: {error}" when the file cannot be written.
EngineResult<void> save_view(Engine& engine, const ViewKey& key, std::optional<std::string_view> name,
                             const grid::View& view);

// The view a grid opens with: the unnamed view, else the last view loaded or saved by name,
// else the desktop program's view of the table; none for the grid's default.
std::optional<grid::View> initial_view(const Engine& engine, const ViewKey& key);

// The names of the saved views of the grid's table and suffix.
std::vector<std::string> list_views(const Engine& engine, const ViewKey& key);

// Records the name as the table's last view (files only; a failure to write is ignored).
void remember_last_view(const ViewKey& key, std::string_view name);

// Removes a named view; a missing file is no failure, a link on its folder's way is refused
// as save_view refuses it. Clears the last-view record naming it.
EngineResult<void> delete_view(Engine& engine, const ViewKey& key, std::string_view name);

}  // namespace nuv::engine
