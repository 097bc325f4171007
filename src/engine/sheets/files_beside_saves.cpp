#include "engine/sheets/files_beside_saves.hpp"

#include "catalog/elements_and_sheets.hpp"
#include "catalog/split/split_artist.hpp"
#include "config/files.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/site/events_files.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace nuv::engine {

namespace {

constexpr std::string_view kSplitPrefix = "#SPLIT:";

bool is_ascii_letter(UChar32 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void add_number(config::SettingsSection& section, std::string_view key, std::size_t n, std::int64_t value) {
    section.append(fmt::format("{}{}", key, n), fmt::format("{}", value));
}

}  // namespace

bool is_valid_add_label(std::string_view label) {
    if (label.empty() || domain::equals_ascii_ci(label.substr(0, std::min<std::size_t>(3, label.size())), "xml"))
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(label.data());
    const auto length = static_cast<std::int32_t>(label.size());
    for (std::int32_t at = 0; at < length;) {
        const bool first = at == 0;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0) return false;  // not UTF-8
        const bool letter = is_ascii_letter(c) || u_isalpha(c);
        const bool allowed = first ? letter || c == '_' : letter || u_isdigit(c) || c == '-' || c == '.' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

AddXml build_add_xml(const std::vector<catalog::SplitClip>& clips) {
    // Views into the clips' own Artist texts, which stay where they are.
    std::vector<std::pair<const catalog::SplitClip*, catalog::split::SplitArtist>> placed;
    for (const catalog::SplitClip& clip : clips)
        if (const auto split = catalog::split::parse_split_artist(clip.artist)) placed.emplace_back(&clip, *split);
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        if (a.second.label != b.second.label) return a.second.label < b.second.label;
        return std::string_view(a.first->artist).substr(kSplitPrefix.size()) <
               std::string_view(b.first->artist).substr(kSplitPrefix.size());
    });

    AddXml add;
    for (const auto& [clip_of, split] : placed) {
        const catalog::SplitClip& clip = *clip_of;
        if (!is_valid_add_label(split.label)) {
            if (std::find(add.invalid_labels.begin(), add.invalid_labels.end(), split.label) == add.invalid_labels.end())
                add.invalid_labels.emplace_back(split.label);
            continue;
        }
        config::SettingsSection& section = add.document.section_or_add(split.label);
        const std::size_t n = 1 + static_cast<std::size_t>(std::count_if(
                                      section.pairs().begin(), section.pairs().end(),
                                      [](const auto& pair) { return pair.first.starts_with("code"); }));
        section.append(fmt::format("code{}", n), clip.code);
        section.append(fmt::format("area{}", n), std::string(split.area));
        if (!clip.file.empty()) section.append(fmt::format("file{}", n), clip.file);
        section.append(fmt::format("title{}", n), clip.title);
        add_number(section, "markin", n, clip.mark_in);
        add_number(section, "markout", n, clip.mark_out);
        add_number(section, "IgnoreMark", n, clip.ignore_mark);
        add_number(section, "forcefield", n, clip.force_field);
        add_number(section, "volume", n, clip.volume);
        if (!clip.audio_channel.empty()) section.append(fmt::format("audiochannel{}", n), clip.audio_channel);
        const std::pair<std::string_view, std::int64_t> crops[] = {
            {"cropl", clip.crop_left}, {"cropr", clip.crop_right}, {"cropb", clip.crop_bottom}, {"cropt", clip.crop_top}};
        for (const auto& [key, value] : crops)
            if (value != 0) add_number(section, key, n, value);
    }
    return add;
}

std::vector<std::string> export_add_xml(Engine& engine, std::string_view channel) {
    const std::optional<Site>& site = engine.start.site;
    if (!site) return {};
    const auto resolved = resolve_channel(engine, channel);
    if (!resolved || resolved->code.empty()) return {};
    const std::string& acronym = resolved->code;
    auto clips = elements(engine).split_clips(acronym);
    if (!clips) return {"ADD.xml non esportato: " + clips.error().message()};
    const auto path = config::join_under(site->shared_folder, {"Data", acronym, "ADVBanner", "ADD.xml"});
    if (!path) return {fmt::format("ADD.xml non esportato: il canale \"{}\" non è un nome di cartella", acronym)};

    std::vector<std::string> notes;
    const bool none = clips->empty();
    AddXml add = build_add_xml(*clips);
    if (none) {
        std::error_code error;
        if (!std::filesystem::exists(*path, error)) return notes;
    }
    if (!add.invalid_labels.empty())
        notes.push_back("ADD.xml: etichette non valide come nome XML, clip non esportate: " +
                        domain::join_all(add.invalid_labels, ", "));
    if (auto written = add.document.save(*path); !written)
        notes.push_back("ADD.xml non esportato: " + written.error().message());
    return notes;
}

std::vector<std::string> export_automations(Engine& engine) {
    const std::optional<Site>& site = engine.start.site;
    if (!site) return {};
    auto lists = elements(engine).automations();
    if (!lists) return {"Lista delle automazioni non esportata: " + lists.error().message()};
    std::vector<std::string> notes;
    for (const catalog::AutomationList& list : *lists) {
        const auto path = events_list_path(*site, list.folder, list.name);
        if (!path) {
            notes.push_back(fmt::format("Lista delle automazioni non esportata: \"{}/{}\" non è un nome di cartella",
                                        list.folder, list.name));
            continue;
        }
        std::vector<AutomationListItem> items;
        items.reserve(list.automations.size());
        for (const catalog::AutomationName& automation : list.automations) items.push_back({automation.id, automation.name});
        if (auto written = build_automations_list(items).save(*path); !written)
            notes.push_back(fmt::format("{}: {}", path->string(), written.error().message()));
    }
    return notes;
}

}  // namespace nuv::engine
