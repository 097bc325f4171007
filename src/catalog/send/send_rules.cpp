#include "catalog/send/send_rules.hpp"

#include "db/vbcompat.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_set>
#include <utility>

namespace nuv::catalog::send {

namespace send_rules {

using namespace std::string_view_literals;

struct TableRules {
    std::string_view table;
    std::string_view display_name;
    std::span<const std::string_view> compatible;
    std::span<const SendRule> rules;
};

constexpr std::array kSongsTargets = {"songs"sv, "clips"sv, "commercials"sv, "voiceover"sv, "announces"sv};
constexpr std::array kClipsTargets = {"clips"sv, "songs"sv, "commercials"sv, "voiceover"sv, "announces"sv};
constexpr std::array kCommercialsTargets = {"commercials"sv, "songs"sv, "clips"sv, "voiceover"sv, "announces"sv};
constexpr std::array kVoiceoverTargets = {"voiceover"sv, "songs"sv, "clips"sv, "commercials"sv, "announces"sv};
constexpr std::array kAnnouncesTargets = {"announces"sv, "songs"sv, "clips"sv, "commercials"sv, "voiceover"sv};
constexpr std::array kDcp = {"dcp"sv};
constexpr std::array kPrograms = {"programs"sv};
constexpr std::array kShows = {"shows"sv};
constexpr std::array kAutomation = {"automation"sv};
constexpr std::array kRules = {"rules"sv};
constexpr std::array kFilters = {"filters"sv};
constexpr std::array kCompositions = {"compositions"sv};

constexpr std::array kSongsRules = {SendRule{"songs_artist", "IDSong"}};
constexpr std::array kRulesRules = {SendRule{"rules_detail", "IDRules"}};
constexpr std::array kShowsRules = {SendRule{"shows_clock_element", "ID_Clock"}, SendRule{"shows_segment", "ID_Shows"}};
constexpr std::array kProgramsRules = {SendRule{"programs_segment", "ID_Element"}};
constexpr std::array kFiltersRules = {SendRule{"filters_detail", "IDFilter"}};
constexpr std::array kCommercialsRules = {SendRule{"commercials_scheduling", "IDCommercial"}};
constexpr std::array kCompositionsRules = {SendRule{"compositions_detail", "IDComposition"}};

// Every table that can be sent, in the order of the send's option lists.
constexpr std::array<TableRules, 12> kTables = {{
    {"songs", "Canzoni", kSongsTargets, kSongsRules},
    {"clips", "Clip", kClipsTargets, {}},
    {"commercials", "Commercial", kCommercialsTargets, kCommercialsRules},
    {"voiceover", "Voice over", kVoiceoverTargets, {}},
    {"announces", "Annunci", kAnnouncesTargets, {}},
    {"dcp", "Cinema digitale", kDcp, {}},
    {"programs", "Programmi", kPrograms, kProgramsRules},
    {"shows", "Spettacoli", kShows, kShowsRules},
    {"automation", "Automazioni", kAutomation, {}},
    {"rules", "Regole", kRules, kRulesRules},
    {"filters", "Filtri", kFilters, kFiltersRules},
    {"compositions", "Composizioni", kCompositions, kCompositionsRules},
}};

const TableRules* find(std::string_view table) {
    const auto found = std::find_if(kTables.begin(), kTables.end(), [&](const TableRules& t) { return t.table == table; });
    return found == kTables.end() ? nullptr : &*found;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& tables, std::string_view table) {
    return std::find(tables.begin(), tables.end(), table) != tables.end();
}

// A key that is equal for texts equal with ASCII case folded.
std::string folded(std::string_view text) { return domain::ascii_lower(text); }

// The candidates a code steps through never go past this counter: the last one is taken
// even when it is in use.
constexpr std::int64_t kLastCounter = 100'000'000'000;

}  // namespace send_rules

using namespace send_rules;

std::string_view table_display_name(std::string_view table) {
    const TableRules* rules = find(table);
    return rules ? rules->display_name : std::string_view();
}

std::optional<std::string_view> name_column_of_table(std::string_view table) {
    if (table == "rules" || table == "filters" || table == "compositions") return "Description"sv;
    if (table == "automation") return "Name"sv;
    return std::nullopt;
}

std::optional<std::span<const std::string_view>> compatible_tables(std::string_view table) {
    const TableRules* rules = find(table);
    if (!rules) return std::nullopt;
    return rules->compatible;
}

std::span<const SendRule> rules_for_table(std::string_view table) {
    const TableRules* rules = find(table);
    return rules ? rules->rules : std::span<const SendRule>();
}

bool has_events(std::string_view table) {
    return !listed(std::array{"rules"sv, "shows"sv, "filters"sv, "compositions"sv}, table);
}

bool has_media_file(std::string_view table) {
    return listed(std::array{"songs"sv, "clips"sv, "voiceover"sv, "dcp"sv}, table);
}

bool keeps_copy_links(std::string_view table) {
    return listed(std::array{"songs"sv, "clips"sv, "commercials"sv, "voiceover"sv, "announces"sv, "programs"sv, "dcp"sv},
                  table);
}

std::int64_t execution_mode_for_table(std::string_view target_table, std::int64_t mode) {
    const bool over = mode == 5 || mode == 6;
    if (target_table == "songs" || target_table == "commercials") return 0;
    if (target_table == "voiceover") return over ? mode : 5;
    if (target_table == "announces") return over ? 1 : mode;
    return mode;
}

std::string unique_name(std::string_view name, std::span<const std::string> names) {
    // A set of the names in use: a list searched for every candidate costs names² when
    // many "(n)" forms are taken.
    std::unordered_set<std::string> taken;
    taken.reserve(names.size());
    for (const std::string& used : names) taken.insert(folded(used));
    if (!taken.contains(folded(name))) return std::string(name);
    // At most names.size() candidates are in use, so one of the first names.size() + 1 is
    // free.
    for (std::uint64_t n = 1;; ++n) {
        std::string candidate = fmt::format("{} ({})", name, n);
        if (!taken.contains(folded(candidate))) return candidate;
    }
}

bool is_numeric_code(std::string_view code) {
    // The lenient reading takes a comma for the point; this one does not.
    const std::string_view trimmed = domain::trim_white_space(code);
    if (trimmed.empty() || trimmed.find(',') != std::string_view::npos) return false;
    return domain::parse_f64_lenient(trimmed).has_value();
}

std::string code_prefix(std::string_view code) {
    const std::size_t dash = code.rfind('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == code.size()) return std::string(code);
    if (!is_numeric_code(code.substr(dash + 1))) return std::string(code);
    return std::string(code.substr(0, dash));
}

std::string next_free_code(std::string_view code, std::uint64_t code_mode, std::span<const std::string> codes_in_use) {
    if (codes_in_use.empty()) return std::string(code);
    const bool numeric = code_mode == 0 && is_numeric_code(code);
    std::int64_t counter = numeric ? db::vbcompat::truncated_val(code) : -1;
    const std::string base = code_prefix(code);
    const std::unordered_set<std::string_view> taken(codes_in_use.begin(), codes_in_use.end());
    for (;;) {
        // A numeric code at the top of the range has no next number: its candidates end there.
        if (counter == std::numeric_limits<std::int64_t>::max()) return std::to_string(counter);
        ++counter;
        std::string candidate;
        if (counter == 0) candidate = std::string(code);
        else if (base.size() < code.size()) candidate = fmt::format("{}-{}", base, counter);
        else if (numeric) candidate = std::to_string(counter);
        else candidate = fmt::format("{}-{}", code, counter);
        if (!taken.contains(candidate) || counter >= kLastCounter) return candidate;
    }
}

std::string metadata_image_name(std::string_view media_path, std::string_view image_name, std::string_view base) {
    const std::size_t folder_end = media_path.find_last_of("\\/");
    const std::string_view folder =
        folder_end == std::string_view::npos ? std::string_view() : media_path.substr(0, folder_end + 1);
    const std::size_t name_start = image_name.find_last_of("\\/");
    const std::string_view last =
        name_start == std::string_view::npos ? image_name : image_name.substr(name_start + 1);
    const std::size_t dot = last.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : last.substr(dot);
    return fmt::format("{}Metadata\\{}{}", folder, base, extension);
}

}  // namespace nuv::catalog::send
