/*
 * Rebuilds whole files in the shared folder from what the catalog holds at the moment of the call,
 * so the exports have to run once the change can be read back. Both exports take the same path:
 * check for a site, read the catalog, build a path from database names, save beneath the shared
 * folder. The two steps at the end pick what to export and append the notes to the caller's list,
 * keeping those already there.
 */
#include "engine/sheets/files_beside_saves.hpp"

#include "catalog/elements_and_sheets.hpp"
#include "catalog/split/add_xml.hpp"
#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/site/events_files.hpp"

#include <fmt/format.h>

#include <filesystem>

namespace nuv::engine {

std::vector<std::string> export_add_xml(Engine& engine, std::string_view channel) {
    const std::optional<Site>& site = engine.start.site;
    if (!site) return {};
    const auto resolved = resolve_channel(engine, channel);
    // Nothing to export for is silent, while a failed read of the clips below leaves a note.
    if (!resolved || resolved->code.empty()) return {};
    const std::string& acronym = resolved->code;
    auto clips = elements(engine).split_clips(acronym);
    if (!clips) return {"ADD.xml non esportato: " + clips.error().message()};
    const auto path = config::join_under(site->shared_folder, {"Data", acronym, "ADVBanner", "ADD.xml"});
    if (!path) return {fmt::format("ADD.xml non esportato: il canale \"{}\" non è un nome di cartella", acronym)};

    std::vector<std::string> notes;
    // Taken from the clips, not from the document: two clips whose labels are both invalid still
    // count as clips, so the file is written even where none was.
    const bool none = clips->empty();
    const catalog::split::AddXmlExport add = catalog::split::export_add_xml(*clips);
    // With no split clip left, an ADD.xml that is there is emptied and none is made. Whether
    // it is there is asked beneath the shared folder held open: one reached through a link,
    // at its name or on the way, is as absent, so a file outside decides nothing.
    if (none && !config::present_beneath(site->shared_folder, *path)) return notes;
    // Invalid labels do not stop the save, so one call can return two notes: this one, then the
    // failed save.
    if (!add.invalid_labels.empty())
        notes.push_back("ADD.xml: etichette non valide come nome XML, clip non esportate: " +
                        domain::join_all(add.invalid_labels, ", "));
    if (auto written = add.document.save_beneath(site->shared_folder, *path); !written)
        notes.push_back("ADD.xml non esportato: " + written.error().message());
    return notes;
}

std::vector<std::string> export_automations(Engine& engine) {
    const std::optional<Site>& site = engine.start.site;
    if (!site) return {};
    auto lists = elements(engine).automations();
    // Without the lists there is no path to try, so a failed read ends here with a single note.
    if (!lists) return {"Lista delle automazioni non esportata: " + lists.error().message()};
    std::vector<std::string> notes;
    for (const catalog::AutomationList& list : *lists) {
        const auto path = events_list_path(*site, list.folder, list.name);
        if (!path) {
            notes.push_back(fmt::format("Lista delle automazioni non esportata: \"{}/{}\" non è un nome di cartella",
                                        list.folder, list.name));
            continue;
        }
        // A list with no automations is still saved, with no items, so the file does not keep
        // entries that are gone.
        std::vector<AutomationListItem> items;
        items.reserve(list.automations.size());
        for (const catalog::AutomationName& automation : list.automations) items.push_back({automation.id, automation.name});
        if (auto written = build_automations_list(items).save_beneath(site->shared_folder, *path); !written)
            notes.push_back(fmt::format("{}: {}", path->string(), written.error().message()));
    }
    return notes;
}

void add_xml_after_write(Engine& engine, const SessionContext& context, catalog::TableRef, const WriteDetails& details,
                         std::vector<std::string>& notes) {
    if (details.channels.empty()) {
        for (std::string& note : export_add_xml(engine, context.channel)) notes.push_back(std::move(note));
        return;
    }
    // Channels are exported independently: if the first of two fails, its note is kept and the
    // second is still written.
    for (const std::string& channel : details.channels)
        for (std::string& note : export_add_xml(engine, channel)) notes.push_back(std::move(note));
}

// The write's channels are ignored: a change on one channel rewrites the lists of the others too.
void automation_lists_after_write(Engine& engine, const SessionContext&, catalog::TableRef, const WriteDetails&,
                                  std::vector<std::string>& notes) {
    for (std::string& note : export_automations(engine)) notes.push_back(std::move(note));
}

}  // namespace nuv::engine
