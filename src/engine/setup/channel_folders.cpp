/*
 * Prepares a saved channel's folders and default compositions. channel_folders_after_write passes
 * the saved ids to prepare_channel_folders, which reads the row, derives the Config and Graphics
 * paths from its acronym and writes beneath the shared folder. Failures travel as texts in a list
 * of notes, as neither function has an error result, and an early return keeps what was noted so
 * far.
 */
#include "engine/setup/channel_folders.hpp"

#include "catalog/rules_and_filters.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace nuv::engine {

namespace channel_folders {
namespace {

namespace fs = std::filesystem;

// The text and the integer of the row's column, found ignoring ASCII case; absent when the
// row or the column is.
struct ChannelRow {
    std::string acronym;
    std::optional<std::int64_t> type;
};

// A failed read and a missing row both give a default ChannelRow, whose empty acronym makes
// prepare_channel_folders stop.
ChannelRow read_channel(Engine& engine, std::int64_t id) {
    ChannelRow row;
    auto read = filters(engine).read_fields("channel", id);
    if (!read || !*read) return row;
    for (const auto& [column, value] : **read) {
        if (domain::equals_ascii_ci(column, "Acronym")) row.acronym = value.to_text();
        if (domain::equals_ascii_ci(column, "Type")) row.type = value.as_i64();
    }
    return row;
}

// Whether anything stands at the path, a dangling link included.
bool entry_exists(const fs::path& path) {
    std::error_code error;
    // symlink_status looks at a link itself, not at its target. The call must stay left of the &&,
    // as it fills `error`.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// The folder made beneath the shared folder held open: a link planted on its way is refused.
std::optional<std::string> make_folder(const fs::path& shared, const fs::path& folder) {
    // A text means failure here and nullopt success.
    if (auto made = config::folder_beneath(shared, folder, true); !made) return made.error().message();
    return std::nullopt;
}

// The single nullptr marks the place where default_mixer_composition writes the img line with the
// logo's path; a second one would repeat that line.
constexpr const char* kMixerLines[] = {
    "<cg-compositions>",
    "\t<cg-composition name='logo' comment=''>",
    "\t\t<video-output background='Black(0)' top-video='no'>",
    "\t\t\t<input-rect left='0.000%' right='0.000%' top='0.000%' bottom='0.000%'/>",
    "\t\t\t<output-rect left='0.000%' right='0.000%' top='0.000%' bottom='0.000%'/>",
    "\t\t</video-output>",
    "\t\t<cg-items>",
    "\t\t\t<cg-item id='item-logo' on-show='' on-hide='' exit-time='0' intro-delay='0' exit-delay='0' "
    "pos-x='0.000' pos-y='0.000' size-x='1.000' size-y='1.000'>",
    nullptr,  // the logo's line
    "\t\t\t\t<cg-props pos-x='0' pos-y='0' show='yes' move-type='accel-both' alpha='255' bg-color='Black(0)' "
    "pixel-ar='0.000' play-mode='loop' interlace='auto' scale='no-scale' align='top-left' width='720' "
    "height='576' pause='no' edges-smooth='0'>",
    "\t\t\t\t\t<indent left='0' right='0' top='0' bottom='0' use-for-bg='no'/>",
    "\t\t\t\t\t<group-indent left='0' right='0' top='0' bottom='0'/>",
    "\t\t\t\t</cg-props>",
    "\t\t\t\t<effects>",
    "\t\t\t\t\t<shadow enabled='false'/>",
    "\t\t\t\t\t<blur enabled='false'/>",
    "\t\t\t\t\t<glow enabled='false'/>",
    "\t\t\t\t\t<motion-blur enabled='false'/>",
    "\t\t\t\t</effects>",
    "\t\t\t</cg-item>",
    "\t\t</cg-items>",
    "\t</cg-composition>",
    "</cg-compositions>",
};

}  // namespace

}  // namespace channel_folders

std::string default_mixer_composition(std::string_view logo_path) {
    std::string text;
    for (const char* line : channel_folders::kMixerLines) {
        if (line) text += line;
        else text += fmt::format("\t\t\t\t<img path='{}'/>", logo_path);
        text += "\r\n";
    }
    return text;
}

std::string default_stream_composition() { return "<cg-compositions>\r\n</cg-compositions>\r\n"; }

std::vector<std::string> prepare_channel_folders(Engine& engine, std::int64_t channel_id) {
    namespace here = channel_folders;
    // Comes before every early return, so the catalog's channels are read again even when no
    // folder is prepared.
    tables(engine).reload_channels();
    std::vector<std::string> notes;
    if (!engine.start.site) return notes;
    const here::ChannelRow row = here::read_channel(engine, channel_id);
    if (row.acronym.empty()) return notes;
    const std::filesystem::path& shared = engine.start.site->shared_folder;
    const auto config = config::join_under(shared, {"Config", row.acronym});
    const auto graphics = config::join_under(shared, {"Graphics", row.acronym});
    // Both paths are checked before anything is made, so a refused acronym leaves no folder
    // behind.
    if (!config || !graphics) {
        notes.push_back(fmt::format("{}: sigla del canale non valida come nome di cartella", row.acronym));
        return notes;
    }
    // A failure here is only noted: the graphics folder does not depend on this one and is still
    // tried.
    if (auto error = here::make_folder(shared, *config)) notes.push_back(fmt::format("{}: {}", config->string(), *error));
    // A missing type counts like type 0: the Config folder is all the channel gets.
    if (!row.type || *row.type == 0) return notes;

    const auto graphics_note = [&](std::string_view error) {
        notes.push_back(fmt::format("Graphics\\{}: {}", row.acronym, error));
    };
    if (auto error = here::make_folder(shared, *graphics)) {
        graphics_note(*error);
        return notes;
    }
    const std::filesystem::path logo = *graphics / "Logo.png";
    const std::filesystem::path mixer = *graphics / "default-mixer.ml-cgc";
    const std::filesystem::path stream = *graphics / "default-stream.ml-cgc";
    // One existing entry of the three is enough to stop. The logo itself is not written here, only
    // named in the mixer's composition.
    for (const auto& path : {logo, mixer, stream})
        if (here::entry_exists(path)) return notes;
    // generic_string gives the path with forward slashes. When this write fails the stream's is
    // not tried, so a later save finds neither composition and can start again.
    if (auto written = config::write_beneath(shared, mixer, default_mixer_composition(logo.generic_string())); !written) {
        graphics_note(written.error().message());
        return notes;
    }
    if (auto written = config::write_beneath(shared, stream, default_stream_composition()); !written)
        graphics_note(written.error().message());
    return notes;
}

void channel_folders_after_write(Engine& engine, const SessionContext&, catalog::TableRef, const WriteDetails& details,
                                 std::vector<std::string>& notes) {
    // The table is not looked at: every id is taken as a channel row's.
    for (const std::int64_t id : details.ids)
        for (std::string& note : prepare_channel_folders(engine, id)) notes.push_back(std::move(note));
}

}  // namespace nuv::engine
