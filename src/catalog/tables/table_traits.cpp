#include "catalog/tables/table_traits.hpp"

#include "domain/text.hpp"

#include <array>

namespace nuv::catalog {

namespace {

using enum MediaFile;
using enum TableTrait;
using enum WriteStep;
using enum CopyMode;
using enum SendFlag;
using namespace std::string_view_literals;

// The send's facts of the tables the send knows, named by the rows of table_traits.def. The
// five media tables take each other's elements, the table itself first.
constexpr std::array kSongsTargets = {"songs"sv, "clips"sv, "commercials"sv, "voiceover"sv, "announces"sv};
constexpr std::array kClipsTargets = {"clips"sv, "songs"sv, "commercials"sv, "voiceover"sv, "announces"sv};
constexpr std::array kCommercialsTargets = {"commercials"sv, "songs"sv, "clips"sv, "voiceover"sv, "announces"sv};
constexpr std::array kVoiceoverTargets = {"voiceover"sv, "songs"sv, "clips"sv, "commercials"sv, "announces"sv};
constexpr std::array kAnnouncesTargets = {"announces"sv, "songs"sv, "clips"sv, "commercials"sv, "voiceover"sv};
constexpr std::array kDcpTargets = {"dcp"sv};
constexpr std::array kProgramsTargets = {"programs"sv};
constexpr std::array kShowsTargets = {"shows"sv};
constexpr std::array kAutomationTargets = {"automation"sv};
constexpr std::array kRulesTargets = {"rules"sv};
constexpr std::array kFiltersTargets = {"filters"sv};
constexpr std::array kCompositionsTargets = {"compositions"sv};

constexpr std::array kSongsDetails = {SendDetail{"songs_artist", "IDSong"}};
constexpr std::array kCommercialsDetails = {SendDetail{"commercials_scheduling", "IDCommercial"}};
constexpr std::array kProgramsDetails = {SendDetail{"programs_segment", "ID_Element"}};
constexpr std::array kShowsDetails = {SendDetail{"shows_clock_element", "ID_Clock"}, SendDetail{"shows_segment", "ID_Shows"}};
constexpr std::array kRulesDetails = {SendDetail{"rules_detail", "IDRules"}};
constexpr std::array kFiltersDetails = {SendDetail{"filters_detail", "IDFilter"}};
constexpr std::array kCompositionsDetails = {SendDetail{"compositions_detail", "IDComposition"}};
constexpr std::span<const SendDetail> kNoDetails;

constexpr std::array kTables = {
#define NUV_TABLE(name, caption, group, rights_key, ref_channel, filter_ref_channel, parent, media, traits, after_write, \
                  ...)                                                                                                \
    TableTraits{name,  caption, group,       rights_key, ref_channel, filter_ref_channel,                            \
                parent, media,  traits, after_write __VA_OPT__(, SendFacts{__VA_ARGS__})},
#include "catalog/tables/table_traits.def"
#undef NUV_TABLE
};

// A name written twice would make the second row dead: refuse it when compiled.
constexpr bool names_unique() {
    for (std::size_t i = 0; i < kTables.size(); ++i)
        for (std::size_t j = i + 1; j < kTables.size(); ++j)
            if (kTables[i].name == kTables[j].name) return false;
    return true;
}
static_assert(names_unique(), "a table is named twice in table_traits.def");

// The menu lists its tables in the order of the table: none of them may come after a table
// the menu does not list.
constexpr bool menu_rows_first() {
    bool unlisted_seen = false;
    for (const TableTraits& row : kTables) {
        if (row.group.empty()) unlisted_seen = true;
        else if (unlisted_seen) return false;
    }
    return true;
}
static_assert(menu_rows_first(), "a table of the menu comes after one the menu does not list in table_traits.def");

// A parent names a table of the table, and only a segment table has one.
constexpr bool parents_known() {
    for (const TableTraits& row : kTables) {
        if (row.parent.empty() != (row.media != MediaFile::SegmentFile)) return false;
        if (row.parent.empty()) continue;
        bool found = false;
        for (const TableTraits& other : kTables) found = found || other.name == row.parent;
        if (!found) return false;
    }
    return true;
}
static_assert(parents_known(), "a segment table without a known parent in table_traits.def");

// A table the send knows may be sent from the grid, and its targets are tables the send
// knows, itself first.
constexpr bool sends_known() {
    for (const TableTraits& row : kTables) {
        if (!row.send.sent()) {
            if (!row.send.targets.empty()) return false;
            continue;
        }
        if (!row.has(Send) || row.send.targets.empty() || row.send.targets[0] != row.name) return false;
        for (std::string_view target : row.send.targets) {
            bool found = false;
            for (const TableTraits& other : kTables) found = found || (other.name == target && other.send.sent());
            if (!found) return false;
        }
    }
    return true;
}
static_assert(sends_known(), "a send's facts name a table the send does not know in table_traits.def");

constexpr SendFacts kNeverSent{};

std::optional<std::string_view> non_empty(std::string_view setting) {
    if (setting.empty()) return std::nullopt;
    return setting;
}

}  // namespace

std::span<const TableTraits> all_table_traits() { return kTables; }

const TableTraits* find_table_traits(std::string_view table) {
    for (const auto& row : kTables)
        if (domain::equals_ascii_ci(row.name, table)) return &row;
    return nullptr;
}

const SendFacts& send_facts(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row ? row->send : kNeverSent;
}

std::int64_t SendFacts::copy_execution_mode(std::int64_t source_mode) const {
    const bool over = source_mode == 5 || source_mode == 6;
    switch (copy_mode) {
    case PlainMode: return 0;
    case OverMode: return over ? source_mode : 5;
    case NeverOver: return over ? 1 : source_mode;
    case KeptMode: break;
    }
    return source_mode;
}

bool has_table_trait(std::string_view table, TableTrait trait) {
    const TableTraits* row = find_table_traits(table);
    return row && row->has(trait);
}

std::optional<std::string_view> ref_channel_setting(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row ? non_empty(row->ref_channel) : std::nullopt;
}

std::optional<std::string_view> filter_ref_channel_setting(std::string_view table) {
    for (const auto& row : kTables)
        if (row.name == table) return non_empty(row.filter_ref_channel);
    return std::nullopt;
}

bool stamps_writer(std::string_view table) { return has_table_trait(table, StampsWriter); }

bool stamps_channel(std::string_view table) { return has_table_trait(table, ChannelStamp); }

WriteStep after_write_steps(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row ? row->after_write : NoSteps;
}

std::optional<std::string_view> rights_key(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row ? non_empty(row->rights_key) : std::nullopt;
}

bool has_own_file(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row && row->media == OwnFile;
}

bool has_media_file(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row && (row->media == OwnFile || row->media == SegmentFile);
}

bool names_own_files(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row && (row->media == OwnFile || row->media == PackageFiles);
}

std::optional<std::string_view> segments_table(std::string_view table) {
    for (const auto& row : kTables)
        if (row.media == SegmentFile && domain::equals_ascii_ci(row.parent, table)) return row.name;
    return std::nullopt;
}

std::optional<std::string_view> segment_parent(std::string_view table) {
    const TableTraits* row = find_table_traits(table);
    return row ? non_empty(row->parent) : std::nullopt;
}

}  // namespace nuv::catalog
