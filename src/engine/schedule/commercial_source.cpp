/*
 * Answers an advertising update's questions about spots by turning a stored file name and source
 * id into a path, then into a folder and a name beneath it, before the disk is touched. The length
 * and existence checks share both steps, so a name refused by the first is neither measured nor
 * looked for. Measured lengths stay in a map keyed by path, while existence is asked afresh each
 * time. Template queries go straight to the catalog and pass its errors on.
 */
#include "engine/schedule/commercial_source.hpp"

#include "catalog/elements/media_paths.hpp"
#include "config/open_folder.hpp"
#include "domain/text.hpp"
#include "engine/site/media_probe.hpp"

#include <filesystem>

namespace nuv::engine {

// The pointer leads into parts_.sources, so it must not outlive this object.
const catalog::SourceRecord* CommercialSource::source_of(std::int64_t source_id) const {
    for (const catalog::SourceRecord& source : parts_.sources)
        if (source.id == source_id) return &source;
    return nullptr;
}

std::optional<std::string> CommercialSource::media_path(std::string_view file, std::int64_t source_id) const {
    std::optional<std::string> folder;
    if (const catalog::SourceRecord* source = source_of(source_id)) folder = source->path;
    // A stored file name is data: it may name a file of its source, not any file of this
    // computer.
    std::optional<std::string> path = catalog::local_file_path(file, folder);
    if (!path) return std::nullopt;
    // Bad bytes are replaced only after the path check, which therefore sees the name as stored.
    return domain::to_valid_utf8(*path);
}

std::optional<std::int64_t> CommercialSource::media_length(std::string_view file, std::int64_t source_id) {
    const std::optional<std::string> path = media_path(file, source_id);
    if (!path) return std::nullopt;
    if (const auto known = lengths_.find(*path); known != lengths_.end()) return known->second;
    const std::optional<SourcePlace> place = media_place(file, source_id, *path);
    // With no probe or no place the result is none, and that is stored too: a file that appears
    // later stays unmeasured by this object.
    const std::optional<std::int64_t> length = parts_.probe && place ? parts_.probe(*place) : std::nullopt;
    lengths_.emplace(*path, length);
    return length;
}

std::optional<SourcePlace> CommercialSource::media_place(std::string_view file, std::int64_t source_id,
                                                        const std::string& path) const {
    // With a source, its folder and the stored name are used as they stand; `path` is split only
    // when no source matches.
    if (const catalog::SourceRecord* source = source_of(source_id)) return source_place(file, source->path);
    auto parts = config::split_folder_and_name(path);
    if (!parts) return std::nullopt;
    return SourcePlace{std::move(parts->first), std::move(parts->second)};
}

// Needs no probe, so a file can exist here while its length is none.
bool CommercialSource::media_exists(std::string_view file, std::int64_t source_id) const {
    const std::optional<std::string> path = media_path(file, source_id);
    if (!path) return false;
    // Looked at where the probe reads it, beneath the folder held open: a link there, or on
    // the way below the folder, is no file of it, wherever it points.
    const std::optional<SourcePlace> place = media_place(file, source_id, *path);
    return place && file_at(*place);
}

catalog::CatalogResult<std::vector<catalog::TemplateHourElement>> CommercialSource::hour_elements(
    const domain::DateTime& moment) const {
    if (!parts_.template_name || parts_.template_name->empty()) return std::vector<catalog::TemplateHourElement>();
    // For example, 14:30:15 is 52215 seconds, giving 52215000 ms.
    const std::int64_t time_of_day_ms = (moment.hour * 3600 + moment.minute * 60 + moment.second) * std::int64_t{1000};
    return catalog_.template_hour_elements(*parts_.template_name, parts_.channel,
                                           domain::Date{moment.year, moment.month, moment.day}, time_of_day_ms);
}

catalog::CatalogResult<std::vector<schedule::advupdate::ClockEventItem>> CommercialSource::clock_events(
    const domain::DateTime& moment) {
    std::vector<schedule::advupdate::ClockEventItem> items;
    for (catalog::TemplateHourElement& element : NUV_TRY(hour_elements(moment)))
        items.push_back({std::move(element.note), std::move(element.title), std::move(element.filename),
                         element.duration, element.mark_in, element.mark_out});
    return items;
}

MediaLengthProbe media_length_probe(const MediaTools& tools) {
    // The tools are captured by copy, so the probe can outlive the caller's reference.
    return [tools](const SourcePlace& place) -> std::optional<std::int64_t> {
        auto folder = config::OpenFolder::open_named(place.folder);
        if (!folder) return std::nullopt;
        auto file = folder->open_file(place.relative);
        if (!file || !*file) return std::nullopt;
        const std::optional<media::MediaProbe> probe = media::probe_media(tools, **file);
        if (!probe || !(probe->has_audio || probe->video)) return std::nullopt;
        return probe->duration_ms;
    };
}

}  // namespace nuv::engine
