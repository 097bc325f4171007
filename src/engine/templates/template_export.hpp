#pragma once
// The clocks of an exported template, written beside it ("export_template", template_export.cpp).

#include <filesystem>
#include <string>
#include <vector>

namespace nuv::catalog {
struct ResolvedChannel;
struct TemplateRecord;
}  // namespace nuv::catalog

namespace nuv::engine {

struct Engine;

// Writes each clock of the template's week once, in day and begin-hour order, as its stored
// clock into {shared}/Data[/{template's channel}]/Clocks/{name as the week names it}.xml,
// between the lines "Start export clock {} Template : {}" and "End export clock ..." of the
// engine log (for `channel`). Gives the notes of what was not written, in order: "Clock {}
// non trovato: non esportato" (deleted meanwhile), "Clock {} non esportato: {}" (a name that
// is not a file name, a catalog failure, a file that could not be written), and the rows of
// a clock left out. One clock that fails does not stop the others. Needs the engine's site.
std::vector<std::string> export_template_clocks(Engine& engine, const catalog::ResolvedChannel& channel,
                                                const catalog::TemplateRecord& record,
                                                const std::filesystem::path& template_path);

}  // namespace nuv::engine
