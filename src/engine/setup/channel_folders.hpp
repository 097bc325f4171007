#pragma once
// A channel's place in the shared folder, prepared after its row is saved: the configuration
// folder Config/{acronym} for every channel, and for every channel that is not a radio
// channel the graphics folder Graphics/{acronym} with the two default character-generator
// compositions (the mixer's shows the channel's Logo.png). Existing graphics are never
// overwritten: any of Logo.png and the two compositions in the folder leaves it as it is.

#include "catalog/tables/table_ref.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

struct Engine;
struct SessionContext;
struct WriteDetails;

// The two compositions' contents, CR LF line ends; the mixer's names the logo's full path.
std::string default_mixer_composition(std::string_view logo_path);
std::string default_stream_composition();

// Makes the catalog read its channels again, then prepares the folders of the saved channel
// row. Every failure is one message of the list (the folder or "Graphics\{acronym}", then the
// system's text); an unreadable row, an empty acronym or no shared folder prepare nothing.
// The acronym comes from the database, so it must be one plain folder name: any other
// prepares nothing and gives a message. The compositions are written whole or not at all.
std::vector<std::string> prepare_channel_folders(Engine& engine, std::int64_t channel_id);

// The step after a write (core/after_write.hpp): the folders of each channel row saved.
void channel_folders_after_write(Engine& engine, const SessionContext& context, catalog::TableRef table, const WriteDetails& details,
                                 std::vector<std::string>& notes);

}  // namespace nuv::engine
