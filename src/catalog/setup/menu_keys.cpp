/*
 * Answers questions about menu keys: whether one exists, what it is called and which kinds of
 * rights apply to it. Existence and caption come from one table, while the rights are decided by
 * key prefixes and short exception lists. Case is ignored throughout, either by comparing without
 * case or by raising the key to upper case first. The rights functions do not check that a key is
 * in the table, so an unknown key gets an answer too.
 */
#include "catalog/setup/menu_keys.hpp"

#include "domain/text.hpp"

#include <algorithm>

namespace nuv::catalog::setup {

namespace {

// Each row pairs a key with its caption in one to four parts, from the menu down to the entry. A
// "-" part is a separator and not a word to translate. A key added here also falls under the
// prefix rules below, so its name decides its rights unless an exception names it.
constexpr MenuKey kMenuKeys[] = {
    {"MENU-CHANNELS", {"Channels"}},
    {"MENU-DB", {"Database"}},
    {"MENU-DB-SONGS", {"Database", "Songs"}},
    {"MENU-DB-SONGS-PACKET", {"Database", "Song packet"}},
    {"MENU-DB-ARTIST-PACKET", {"Database", "Artist packet"}},
    {"MENU-DB-CLIPS", {"Database", "Clips"}},
    {"MENU-DB-DCP", {"Database", "Digital Cinema"}},
    {"MENU-DB-COMMERCIALS", {"Database", "Commercials"}},
    {"MENU-DB-PROGRAMS", {"Database", "Programs"}},
    {"MENU-DB-SHOWS", {"Database", "Shows"}},
    {"MENU-DB-VO", {"Database", "Voice Over"}},
    {"MENU-DB-ANNOUNCES", {"Database", "Announces"}},
    {"MENU-DB-AUTOMATIONS", {"Database", "Automations"}},
    {"MENU-DB-FILLER", {"Database", "Filler"}},
    {"MENU-DB-COMPOSITIONS", {"Database", "Compositions"}},
    {"MENU-DB-ALTERNATIVES", {"Database", "Alternative Files"}},
    {"MENU-SCHEDULE", {"Schedule"}},
    {"MENU-SCHEDULE-DAILY", {"Schedule", "Scheduler"}},
    {"MENU-SCHEDULE-EDIT-SCHEDULER", {"Schedule", "Edit Scheduler"}},
    {"MENU-SCHEDULE-MANUAL", {"Schedule", "Manual Playlist"}},
    {"MENU-SCHEDULE-CLOCKS", {"Schedule", "Clocks"}},
    {"MENU-SCHEDULE-TEMPLATE", {"Schedule", "Template"}},
    {"MENU-SCHEDULE-FILTERS", {"Schedule", "Filters"}},
    {"MENU-SCHEDULE-RULES", {"Schedule", "Rules"}},
    {"MENU-SCHEDULE-DAILY-EXPORT", {"Schedule", "Scheduler", "-", "Export"}},
    {"MENU-SCHEDULE-DATABASE", {"Schedule", "Export"}},
    {"MENU-SCHEDULE-CALENDAR-EVENTS", {"Schedule", "Calendar clock events"}},
    {"MENU-TOOLS", {"Tools"}},
    {"MENU-TOOLS-LOG", {"Tools", "Log"}},
    {"MENU-TOOLS-CHECKFILE", {"Tools", "Check File"}},
    {"MENU-TOOLS-DATABASE", {"Tools", "Database"}},
    {"MENU-TOOLS-IMPORT-MEDIA", {"Tools", "Import Media"}},
    {"MENU-TOOLS-EXPORT-MEDIA", {"Tools", "Export Media"}},
    {"MENU-TOOLS-RECYCLE", {"Tools", "Recycle bin"}},
    {"MENU-TOOLS-IMPORT-CHANNEL", {"Tools", "Import from channel"}},
    {"MENU-DEVMGR", {"Device Manager"}},
    {"MENU-DEVMGR-CMD", {"Device Manager", "Commands"}},
    {"MENU-DEVMGR-ROUTING", {"Device Manager", "Commands Routing"}},
    {"MENU-DEVMGR-SCHEDULER", {"Device Manager", "Commands Scheduler"}},
    {"MENU-SETUP-CHANNEL", {"Setup", "Channels"}},
    {"MENU-SETUP-SOURCE", {"Setup", "Sources"}},
    {"MENU-SETUP-MEDIA-CONVERSION", {"Setup", "Media Conversion"}},
    {"MENU-SETUP-PROPERTIES", {"Setup", "Properties"}},
    {"MENU-SETUP-ORIGIN", {"Setup", "Origin"}},
    {"MENU-SETUP-NATIONALITY", {"Setup", "Nationality"}},
    {"MENU-SETUP-PROGRAM-DETAILS", {"Setup", "Program Details"}},
    {"MENU-SETUP-COLORS", {"Setup", "Colors"}},
    {"MENU-SETUP-DEFAULT-GRAPHICS", {"Setup", "Default graphic"}},
    {"MENU-SETUP-DEFAULT-MIX", {"Setup", "Default mix"}},
    {"MENU-SETUP-CONTENT-TYPE", {"Setup", "Contents"}},
    {"MENU-SETUP-USERS", {"Setup", "Users"}},
    {"MENU-SETUP-USERS-RIGHTS", {"Setup", "User rights"}},
    {"MENU-SETUP-SETTINGS", {"Setup", "Settings"}},
};

// The setup keys closed to users of type "I" (every schedule key is closed too); MENU-SETUP
// itself guards only the EPG categories and stays open.
constexpr std::string_view kSetupClosedToTypeI[] = {
    "MENU-TOOLS-IMPORT-CHANNEL",   "MENU-SETUP-CHANNEL",          "MENU-SETUP-SOURCE",
    "MENU-SETUP-MEDIA-CONVERSION", "MENU-SETUP-PROPERTIES",       "MENU-SETUP-ORIGIN",
    "MENU-SETUP-NATIONALITY",      "MENU-SETUP-PROGRAM-DETAILS",  "MENU-SETUP-COLORS",
    "MENU-SETUP-DEFAULT-GRAPHICS", "MENU-SETUP-DEFAULT-MIX",      "MENU-SETUP-CONTENT-TYPE",
    "MENU-SETUP-USERS",            "MENU-SETUP-USERS-RIGHTS",     "MENU-SETUP-SETTINGS",
};

// The setup keys whose rights are nevertheless held per channel.
constexpr std::string_view kSetupPerChannel[] = {"MENU-SETUP-PROPERTIES", "MENU-SETUP-DEFAULT-MIX",
                                                 "MENU-SETUP-DEFAULT-GRAPHICS"};

// The comparison is exact, so the caller passes the key already in upper case and the lists must
// be written in upper case.
template <std::size_t N>
bool one_of(std::string_view upper, const std::string_view (&keys)[N]) {
    return std::find(std::begin(keys), std::end(keys), upper) != std::end(keys);
}

// Returns a pointer into the static table, or null for a key that is not there.
const MenuKey* find_key(std::string_view key) {
    const auto found = std::find_if(std::begin(kMenuKeys), std::end(kMenuKeys),
                                    [key](const MenuKey& row) { return domain::equals_ascii_ci(row.key, key); });
    return found == std::end(kMenuKeys) ? nullptr : &*found;
}

}  // namespace

std::span<const MenuKey> menu_keys() { return kMenuKeys; }

bool is_menu_key(std::string_view key) { return find_key(key) != nullptr; }

// The test on "MENU-SCHEDULE-" keeps its final dash, so a key that merely starts with the same
// letters is not caught; the bare menu key needs its own comparison.
bool denied_to_type_i(std::string_view key) {
    const std::string upper = domain::ascii_upper(key);
    return upper == "MENU-SCHEDULE" || upper.starts_with("MENU-SCHEDULE-") || one_of(upper, kSetupClosedToTypeI);
}

// The two schedule export keys and the tools are refused, except the recycle bin. "MENU-TOOLS"
// itself has no final dash, so it does not match the prefix and is allowed.
bool allows_read_only(std::string_view key) {
    const std::string upper = domain::ascii_upper(key);
    if (upper == "MENU-SCHEDULE-DAILY-EXPORT" || upper == "MENU-SCHEDULE-DATABASE") return false;
    return !upper.starts_with("MENU-TOOLS-") || upper == "MENU-TOOLS-RECYCLE";
}

bool is_channel_right(std::string_view key) {
    const std::string upper = domain::ascii_upper(key);
    // This prefix has no final dash, so it covers "MENU-DEVMGR" itself as well as the keys under
    // it.
    if (upper == "MENU-DB-ALTERNATIVES" || upper == "MENU-SCHEDULE-DATABASE" || upper.starts_with("MENU-DEVMGR"))
        return false;
    // Setup keys are not held per channel unless listed: "MENU-SETUP-USERS" gives false and
    // "MENU-SETUP-PROPERTIES" true. Keys outside setup that passed the test above give true.
    return !upper.starts_with("MENU-SETUP-") || one_of(upper, kSetupPerChannel);
}

// True for every key but one, unknown keys included.
bool channel_optional(std::string_view key) { return !domain::equals_ascii_ci(key, "MENU-CHANNELS"); }

// Translates each part on its own and joins them with " : ", or with " - " where the row has a
// dash. The parts "Schedule", "Scheduler", "-", "Export" grow, if left untranslated, to "Schedule
// : Scheduler", then "Schedule : Scheduler -", then "Schedule : Scheduler - Export".
std::string menu_caption(std::string_view key, const Translate& translate) {
    const MenuKey* row = find_key(key);
    // An unknown key is shown as it was given, in its own case.
    if (!row) return std::string(key);
    std::string caption;
    for (const std::string_view part : row->caption_parts) {
        // An empty part ends the caption, so rows with fewer parts stop here.
        if (part.empty()) break;
        if (caption.empty())
            caption = translate(part);
        else if (part == "-")
            caption += " -";
        else if (caption.ends_with(" -"))
            caption += " " + translate(part);
        else
            caption += " : " + translate(part);
    }
    return caption;
}

}  // namespace nuv::catalog::setup
