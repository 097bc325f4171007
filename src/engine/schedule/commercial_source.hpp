#pragma once
// CommercialSource: the media facts of one advertising update of a day, given to the
// update, which knows neither the engine nor the catalog: media lengths and existence, and
// the clock events a template plans. Catalog failures come back as errors, never as empty
// lists.

#include "catalog/catalog_error.hpp"
#include "catalog/daily_playlists.hpp"
#include "domain/date_time.hpp"
#include "engine/site/media_on_disk.hpp"
#include "engine/site/media_tools.hpp"
#include "schedule/advupdate/break_lengths.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

// Measures a media file beneath a folder of this computer: its length in ms when the file
// holds an audio or a video stream, none when it does not or cannot be read.
using MediaLengthProbe = std::function<std::optional<std::int64_t>(const SourcePlace& place)>;

// The probe of the engine's media tools (ffprobe, or ffmpeg alone): the duration of a file
// with an audio or a non-cover video stream; none for stills, other files and failed runs.
// The file is opened beneath its folder (config::OpenFolder: the folder itself no link, no
// link beneath it) and the descriptor opened is what is measured.
MediaLengthProbe media_length_probe(const MediaTools& tools);

// The media facts of one advertising update of a day. Files are found under the folder of
// their media source; a file whose path leaves that folder (or names "..") is treated as
// absent, so no stored text makes the server look at or measure another file.
class CommercialSource final : public schedule::advupdate::SpotMedia {
public:
    struct Parts {
        std::vector<catalog::SourceRecord> sources;  // the catalog's media sources
        std::string channel;                         // acronym of the day's channel
        std::optional<std::string> template_name;    // the weekly template the playout configuration names
        // Measures lengths; without one (no media tools) no length is known.
        MediaLengthProbe probe;
    };
    CommercialSource(catalog::DailyPlaylists& catalog, Parts parts)
        : catalog_(catalog), parts_(std::move(parts)) {}

    // The file resolved under the folder of the first source with that id (the text as it
    // is when no source has it), every '\' turned into '/' and invalid UTF-8 replaced;
    // none when the path may not be looked at (outside the source's folder, or "..").
    std::optional<std::string> media_path(std::string_view file, std::int64_t source_id) const;

    // The probe's answer for the file's path, asked once per path for the life of this
    // object: a later call for the same path gives the stored answer, none included. The
    // probe gets the file beneath its source's folder (beneath the folder that holds it when
    // no source has that number).
    std::optional<std::int64_t> media_length(std::string_view file, std::int64_t source_id) override;
    // Whether something stands at the file's place, looked at as the probe reads it: beneath
    // the source's folder (the folder that holds it when no source has that number), opened
    // as a folder a record names; a link there or on the way below it counts as nothing.
    bool media_exists(std::string_view file, std::int64_t source_id) const;
    bool media_exists(std::string_view file, std::int64_t source_id) override {
        return static_cast<const CommercialSource&>(*this).media_exists(file, source_id);
    }
    // The clock elements the template plans at that moment's hour on its day of the week
    // (the time taken in whole seconds); empty, without asking the catalog, when there is
    // no template name.
    catalog::CatalogResult<std::vector<catalog::TemplateHourElement>> hour_elements(
        const domain::DateTime& moment) const;
    // The same elements as the clock events of the break lengths: the note as the text, the
    // title as the second text.
    catalog::CatalogResult<std::vector<schedule::advupdate::ClockEventItem>> clock_events(
        const domain::DateTime& moment) override;

private:
    // The first source with that id; none when no source has it.
    const catalog::SourceRecord* source_of(std::int64_t source_id) const;
    // Where the file of `path` (its media_path) lies: beneath its source's folder, or beneath
    // the folder that holds it when no source has that number.
    std::optional<SourcePlace> media_place(std::string_view file, std::int64_t source_id, const std::string& path) const;

    catalog::DailyPlaylists& catalog_;
    Parts parts_;
    std::map<std::string, std::optional<std::int64_t>, std::less<>> lengths_;  // by path
};

}  // namespace nuv::engine
