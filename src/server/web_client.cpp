/*
 * Builds the list of routes and texts that make up the web client. Most bodies are views of bytes
 * compiled into the program; two are made at run time, the index page by filling in its
 * placeholders and /tables.js by writing the server's table traits out as JavaScript.
 * web_client_files makes both on its first call and keeps them in statics, since the list it
 * returns only points at their text.
 */
#include "server/web_client.hpp"

#include "catalog/setup/setup_tables.hpp"
#include "catalog/tables/detail_tables.hpp"
#include "catalog/tables/storage_table.hpp"
#include "catalog/tables/table_traits.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <vector>

namespace nuv::server {

// The files' bytes, generated from web/ by nuv_embed_file (src/server/CMakeLists.txt).
namespace web {
// Defined in the generated file: they keep external linkage.
extern const std::string_view index_html, app_js, grid_js, sheet_js, rulesets_js, events_js, multi_js, import_js,
    ftree_js, packets_js, devmgr_js, playlist_js, compose_js, notes_js, clock_js, template_js, sched_js, gendialog_js,
    printdialog_js, logs_js, player_js, setup_js, database_js, style_css;
}  // namespace web

namespace {

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kScript = "text/javascript; charset=utf-8";
constexpr std::string_view kStyle = "text/css; charset=utf-8";

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty: it would match at every position and the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

// Each table's members are gathered in `traits` and become one line of the object literal, such as
// "  name: { own_file: true, play: true },". Names go into the script as they are, the row's as an
// unquoted key and the others between single quotes, so they must be plain identifiers.
std::string table_traits_script() {
    using catalog::TableTrait;
    std::string text =
        "// What the client asks of a catalog table by its name, written by the server from its one\n"
        "// table of tables; tables with none of these are left out.\n'use strict';\n\nconst TABLE_TRAITS = {\n";
    for (const catalog::TableTraits& row : catalog::all_table_traits()) {
        const catalog::TableRef table = catalog::TableRef::of(row);
        std::string traits;
        // The comma goes before a member, and only when one is already there; the longer members
        // below follow the same rule, so any of them may come first.
        const auto add = [&](bool present, std::string_view key) {
            if (present) traits += fmt::format("{}{}: true", traits.empty() ? "" : ", ", key);
        };
        // Taken from the row's media kind, not from its trait flags as the members from "play" on
        // are.
        add(row.media == catalog::MediaFile::OwnFile, "own_file");
        // The table of its segments (a programme's, an episode's) and the tables whose elements
        // a sheet of it takes as segments.
        if (const auto segments = catalog::segments_table(table)) {
            std::vector<std::string> sources;
            for (const catalog::TableRef source : catalog::segment_sources(table))
                sources.push_back(fmt::format("'{}'", source.name()));
            // Segments and their sources are written together, so a table without the first has
            // neither. With sources a and b the list reads ['a', 'b']; with no sources it is [].
            traits += fmt::format("{}segments: '{}', segment_sources: [{}]", traits.empty() ? "" : ", ",
                                  segments->name(), fmt::join(sources, ", "));
        }
        add(row.has(TableTrait::Play), "play");
        add(row.has(TableTrait::History), "history");
        add(row.has(TableTrait::Send), "send");
        add(row.has(TableTrait::Import), "import");
        add(row.has(TableTrait::Filter), "filter");
        add(row.has(TableTrait::Packet), "packet");
        add(row.has(TableTrait::DeviceList), "device_list");
        add(row.has(TableTrait::NoDelete), "no_delete");
        // The table whose rows a row of this one unfolds in the grid (a show's episodes, a
        // programme's segments).
        if (const auto group = catalog::table_group_columns(table); group && group->child_table != table)
            traits += fmt::format("{}nested: '{}'", traits.empty() ? "" : ", ", group->child_table);
        // A menu entry that shows one group of a shared table (the songs' and the clips'
        // properties, the default graphics and mixes): the table its grid opens, the group, and
        // the suffix its views are kept under (the part of the stored table's name after the
        // shared one: a group stored apart keeps views apart).
        if (const auto setup = catalog::setup::setup_table(row.name); setup && setup->name != row.name) {
            const std::string stored = catalog::storage_table(setup->name, setup->variant);
            // For a shared name of 5 characters and a stored name "props_song", substr(6) skips
            // the separator and leaves "song". Equal names are handled apart because substr past
            // the end would throw. The suffix is a view into `stored`, which must outlive its use
            // below.
            const std::string_view suffix =
                stored == setup->name ? std::string_view() : std::string_view(stored).substr(setup->name.size() + 1);
            // A missing variant is written as parent 0. The doubled braces are fmt's escape for
            // single ones.
            traits += fmt::format("{}group: {{ table: '{}', parent: {}, suffix: '{}' }}", traits.empty() ? "" : ", ",
                                  setup->name, setup->variant.value_or(0), suffix);
        }
        if (!traits.empty()) text += fmt::format("  {}: {{ {} }},\n", row.name, traits);
    }
    // hasOwnProperty keeps a name such as "toString", which every object inherits, from passing
    // for a table. tableHas turns any value into a boolean, so it also answers for `nested`,
    // `segments` and `group`, whose values are strings or objects; the helpers after it return the
    // value itself or an empty default.
    return text + "};\n\n"
                  "// Whether the table `name` has `trait`, one of the keys above.\n"
                  "function tableHas(name, trait) {\n"
                  "  const traits = Object.prototype.hasOwnProperty.call(TABLE_TRAITS, name) ? TABLE_TRAITS[name] : null;\n"
                  "  return !!(traits && traits[trait]);\n"
                  "}\n\n"
                  "// The table whose rows a row of the table `name` unfolds; '' for none.\n"
                  "function tableNested(name) {\n"
                  "  return (tableHas(name, 'nested') && TABLE_TRAITS[name].nested) || '';\n"
                  "}\n\n"
                  "// The table of the segments of the table `name`'s elements; '' for none.\n"
                  "function tableSegments(name) {\n"
                  "  return (tableHas(name, 'segments') && TABLE_TRAITS[name].segments) || '';\n"
                  "}\n\n"
                  "// The tables whose elements a sheet of the table `name` takes as segments.\n"
                  "function tableSegmentSources(name) {\n"
                  "  return (tableHas(name, 'segments') && TABLE_TRAITS[name].segment_sources) || [];\n"
                  "}\n\n"
                  "// The shared table, group and view suffix ({table, parent, suffix}) that the menu entry\n"
                  "// `name` shows; null for a table shown whole.\n"
                  "function tableGroup(name) {\n"
                  "  return (tableHas(name, 'group') && TABLE_TRAITS[name].group) || null;\n"
                  "}\n";
}

std::string index_page(std::string_view stored, std::string_view version, std::string_view date) {
    std::string page(stored);
    // This pass leaves the date's placeholder alone: after "__NUV_VERSION_" one goes on with "_",
    // the other with "D".
    replace_all(page, "__NUV_VERSION__", version);
    replace_all(page, "__NUV_VERSION_DATE__", date);
    return page;
}

// The statics are initialized once, even when threads make the first call together. `index` and
// `tables` must stay ahead of `files`, whose entries are views into them; temporaries there would
// leave those views dangling.
const std::vector<StaticFile>& web_client_files() {
    static const std::string index = index_page(web::index_html, kProgramVersion, kProgramVersionDate);
    static const std::string tables = table_traits_script();
    // A new script needs its name among the extern declarations above and a route here.
    static const std::vector<StaticFile> files{
        {"/", kHtml, index},
        {"/tables.js", kScript, tables},
        {"/app.js", kScript, web::app_js},
        {"/grid.js", kScript, web::grid_js},
        {"/sheet.js", kScript, web::sheet_js},
        {"/rulesets.js", kScript, web::rulesets_js},
        {"/events.js", kScript, web::events_js},
        {"/multi.js", kScript, web::multi_js},
        {"/import.js", kScript, web::import_js},
        {"/ftree.js", kScript, web::ftree_js},
        {"/packets.js", kScript, web::packets_js},
        {"/devmgr.js", kScript, web::devmgr_js},
        {"/playlist.js", kScript, web::playlist_js},
        {"/compose.js", kScript, web::compose_js},
        {"/notes.js", kScript, web::notes_js},
        {"/clock.js", kScript, web::clock_js},
        {"/template.js", kScript, web::template_js},
        {"/sched.js", kScript, web::sched_js},
        {"/gendialog.js", kScript, web::gendialog_js},
        {"/printdialog.js", kScript, web::printdialog_js},
        {"/logs.js", kScript, web::logs_js},
        {"/player.js", kScript, web::player_js},
        {"/setup.js", kScript, web::setup_js},
        {"/database.js", kScript, web::database_js},
        {"/style.css", kStyle, web::style_css},
    };
    return files;
}

}  // namespace nuv::server
