#pragma once
// What the station builder is told: where the installation's folders are, the database the
// station lives in, and the seed and size of the demonstration data. The same options on the
// same day give the same station.

#include "db/db_settings.hpp"
#include "domain/date.hpp"
#include "domain/result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

namespace nuv::tools::station {

struct StationOptions {
    std::filesystem::path root;     // the installation's root folder (Common_Configuration.xml, language files)
    std::filesystem::path shared;   // the shared folder (configuration, media, data)
    std::filesystem::path samples;  // media files beside the station, to try the import with
    std::string computer = "REGIA";
    db::DbSettings database;        // the station's schema; prefix "zn"
    std::uint64_t seed = 1;
    std::int64_t songs = 5000;
    // The day the station is built on: play history lies in the week before the one it is in.
    domain::Date today;
    // Songs and videos of 10 to 24 seconds instead of 2:30 to 5 minutes: media made in a
    // fraction of the time, for the tests' stations.
    bool short_media = false;
};

// A failure of the builder: the text shown to whoever runs it.
struct StationError {
    std::string text;

    StationError(std::string message) : text(std::move(message)) {}
    // Any component's error, by its own message.
    template <class E>
        requires requires(const E& e) { e.message(); }
    StationError(const E& error) : text(error.message()) {}

    const std::string& message() const { return text; }
};

template <class T>
using StationResult = Result<T, StationError>;

}  // namespace nuv::tools::station
