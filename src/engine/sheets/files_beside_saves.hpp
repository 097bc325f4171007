#pragma once
// The files of the shared folder that mirror catalog tables for the playout system, written
// again whenever those tables change (a sheet's save, a grid's deletion, a send): ADD.xml,
// the split clips of a channel by their label, at {shared}/Data/{acronym}/ADVBanner/ADD.xml,
// and List.xml, the automations each channel sees, at {shared}/Data[/{acronym}]/Events/
// {automation table}/List.xml. Written only when the engine has its site; the channel's
// acronym and the table's name come from the database, so each piece of a path must be a
// plain name (join_under): one that is not writes nothing and says so. Nothing here fails a
// command: what went wrong comes back as notes for the reply.

#include "catalog/tables/table_ref.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

struct Engine;
struct SessionContext;
struct WriteDetails;

// Writes the channel's ADD.xml; its notes (none when all went well or nothing was to do).
// A channel that does not resolve, or resolves to no acronym, writes nothing. Without split
// clips an ADD.xml already there becomes an empty document and none is made. The document
// is catalog::split::export_add_xml's; its invalid labels become one note.
std::vector<std::string> export_add_xml(Engine& engine, std::string_view channel);

// Writes every channel's automations list, and the common channel's; its notes. A list that
// cannot be written is named with its reason and the next one is written all the same.
std::vector<std::string> export_automations(Engine& engine);

// The steps after a write (core/after_write.hpp): ADD.xml of each channel written (the
// session's when the write names none); every automation list.
void add_xml_after_write(Engine& engine, const SessionContext& context, catalog::TableRef table, const WriteDetails& details,
                         std::vector<std::string>& notes);
void automation_lists_after_write(Engine& engine, const SessionContext& context, catalog::TableRef table, const WriteDetails& details,
                                  std::vector<std::string>& notes);

}  // namespace nuv::engine
