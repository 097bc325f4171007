#pragma once
// The files of the shared folder that mirror catalog tables for the playout system, written
// again whenever those tables change (a sheet's save, a grid's deletion, a send): ADD.xml,
// the split clips of a channel by their label, at {shared}/Data/{acronym}/ADVBanner/ADD.xml,
// and List.xml, the automations each channel sees, at {shared}/Data[/{acronym}]/Events/
// {automation table}/List.xml. Written only when the engine has its site; the channel's
// acronym and the table's name come from the database, so each piece of a path must be a
// plain name (join_under): one that is not writes nothing and says so. Nothing here fails a
// command: what went wrong comes back as notes for the reply.

#include "catalog/elements/element_lists.hpp"
#include "config/settings_doc.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

struct Engine;

// Writes the channel's ADD.xml; its notes (none when all went well or nothing was to do).
// A channel that does not resolve, or resolves to no acronym, writes nothing. Without split
// clips an ADD.xml already there becomes an empty document and none is made.
std::vector<std::string> export_add_xml(Engine& engine, std::string_view channel);

// Writes every channel's automations list, and the common channel's; its notes. A list that
// cannot be written is named with its reason and the next one is written all the same.
std::vector<std::string> export_automations(Engine& engine);

// Whether a split clip's label can name its section: it begins with a letter (ASCII or
// Unicode) or "_", goes on with letters, digits, "-", "." and "_", and does not begin with
// "xml" in any letter case.
bool is_valid_add_label(std::string_view label);

// ADD.xml's document of split clips: the clips sorted by label, then by their Artist after
// "#SPLIT:", each in its label's section (labels that differ in ASCII case share the first
// one's) as clip n = one more than the section's "code" keys, with "code{n}", "area{n}",
// "file{n}" (when there is a file), "title{n}", "markin{n}", "markout{n}", "IgnoreMark{n}",
// "forcefield{n}", "volume{n}", "audiochannel{n}" (when there is one), and "cropl{n}",
// "cropr{n}", "cropb{n}", "cropt{n}" each when not 0. Clips of labels that cannot name a
// section are left out, each such label listed once.
struct AddXml {
    config::SettingsDoc document;
    std::vector<std::string> invalid_labels;
};
AddXml build_add_xml(const std::vector<catalog::SplitClip>& clips);

}  // namespace nuv::engine
