#pragma once
// StartConfig: what program start hands to the engine, moved in once: the catalog (owned),
// the site when a shared folder is configured, and where the users' saved grid views lie.
// The catalog is only declared here: the engine's files reach it by area
// (core/catalog_access.hpp), so the state record does not bring in every catalog area.

#include "config/channel_kind.hpp"
#include "config/view_store.hpp"
#include "domain/date_time.hpp"
#include "domain/length.hpp"
#include "engine/site/media_on_disk.hpp"
#include "engine/site/media_tools.hpp"
#include "engine/site/site.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {
class Catalog;
}  // namespace nuv::catalog

namespace nuv::engine {

// A page of media records small enough for one turn of the engine thread: other requests
// wait at most for its read (about 5 ms in bench/check_files, 10 ms for 5,000 records and up
// to 50 ms on a loaded server), not for 100,000 records.
inline constexpr std::size_t kMediaListPage = 2'000;

// The ViewStore of a channel from its code and kind (the database catalog builds one from
// the configuration); none when the channel's views cannot be placed.
using ViewStoreSource = std::function<std::optional<config::ViewStore>(std::string_view code, config::ChannelKind kind)>;

// The local date and time a generation run works at and the seed of its random draws. A run
// is a function of these and of the catalog's answers, so tests fix both.
struct GenerationStamp {
    domain::DateTime now;
    std::uint64_t seed = 1;  // never 0: the lowest bit is set
};
using GenerationStampSource = std::function<GenerationStamp()>;

// Told as a "generate_day" run ends each of its steps, by the step's name ("read", "plan",
// "history", "fill", "own mirrors", "save", "later mirrors", "slot logs", "end of run" (the
// export, the last log line and the run's plan, history and logs freed), "reload"): the
// benchmark times the steps of the real command apart. None outside benchmarks.
using GenerationStepObserver = std::function<void(std::string_view step)>;

// The general settings the engine works with; a save of the general settings form replaces
// them while the engine runs, so they live apart from what start moved in.
struct GeneralSettings {
    // New elements: the fields that must be filled besides code and title, and how codes are
    // made (the configuration's code/mode and code/charsnumber).
    std::vector<std::string> required_fields;
    std::int64_t code_mode = 0;
    std::uint64_t code_chars = 0;
    // The extension of a new audio file named for the audio editor (VoiceOverExtension;
    // empty means ".wav").
    std::string voice_over_extension;
    // The configured case of the texts the media import takes from files (String/Type:
    // "LOWER", "UPPER", "FL-UPPER"; anything else keeps them as written).
    std::string string_type;
    // Generation: the days the creation logs of generated days are kept (the configuration's
    // sched_logcreationdays; 0 or less keeps none), and where the commercials of a day's list
    // go (sched_importadvtodb in any letter case: "LOCAL" the channel's own table, "COMMON"
    // the common channel's, anything else nowhere).
    std::int64_t log_creation_days = 0;
    std::string import_adv_to_db;
};

struct StartConfig {
    // Out of line, where Catalog is complete (catalog_access.cpp).
    StartConfig();
    StartConfig(StartConfig&&) noexcept;
    StartConfig& operator=(StartConfig&&) noexcept;
    ~StartConfig();

    std::unique_ptr<catalog::Catalog> catalog;
    std::optional<Site> site;
    MediaTools media_tools;
    // The folders of this computer, besides the media sources' and the shared folder, that
    // imports may read files from (--import-folder).
    std::vector<std::filesystem::path> import_folders;
    // Used for every channel when there is no view-store source (the in-memory catalog).
    std::optional<config::ViewStore> default_view_store;
    ViewStoreSource view_store_source;
    // The length format of channels when the catalog lists none.
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;
    // The general settings as read at start: the engine takes them over (Engine::general).
    GeneralSettings general;
    // What the desktop program's media editors are told of the interface language: the
    // configured language, its installed file and the station's file of overrides.
    std::string language;
    std::string language_file;
    std::string user_language_file;
    // The most files the report of unused media files gathers (tests lower it).
    std::size_t media_walk_limit = kMediaWalkLimit;
    // The media records the check of the media files reads in one turn of the engine thread
    // (tests lower it).
    std::size_t media_list_page = kMediaListPage;
    // The source of each generation run's date, time and seed, which is also the advertising
    // import's today (none: the system's clocks).
    GenerationStampSource generation_stamp;
    GenerationStepObserver generation_step;
};

}  // namespace nuv::engine
