#pragma once
// The lists that feed files and forms outside the element sheets, on the MySQL backend: the
// split clips of a channel (the banner file of the playout system), the automations of every
// channel (their list files), the automations a channel may use (calendar events) and the
// media sources of files (import forms). They write nothing.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_lists.hpp"

#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::sheet_db {

// The clips of the channel (its RefChannel_Clip channel where it has one) whose Artist is a
// split Artist, in the order the database gives them, each file resolved under its source's
// folder. None for every channel and the common channel; "canale {} non trovato" for an
// acronym no channel has; a failed read of the clips is Database. Without a source table,
// or when it cannot be read, the files stay as stored.
CatalogResult<std::vector<SplitClip>> split_clips(Backend& backend, std::string_view channel);

// One list per channel, in the channel list's order (its own automations, and the common
// ones where the channel uses the common channel), then the common channel's list; none at
// all without an automation table. A list that cannot be read is empty.
std::vector<AutomationList> automations(Backend& backend);

// The channel's automations and the common channel's, by name, the common ones' ids negated;
// for every channel and the common channel the common ones alone. Only an acronym that no
// channel has fails; an automation table that is missing or cannot be read gives none.
CatalogResult<ChannelAutomations> channel_automations(Backend& backend, std::string_view channel);

// The sources of Type 0 with an ID above 0, by ID; empty when they cannot be read.
std::vector<MediaSource> media_sources(Backend& backend);

}  // namespace nuv::catalog::mysql::sheet_db
