#pragma once
// The rows of the table of tables as constants: what table_traits.cpp answers from, and what
// a TableRef written in the code is checked against when compiled. Code asks table_traits.hpp
// or a TableRef; it does not walk these rows itself.

#include "catalog/tables/table_traits.hpp"

#include <array>
#include <span>
#include <string_view>

namespace nuv::catalog::rows {

using enum MediaFile;
using enum TableTrait;
using enum WriteStep;
using enum CopyMode;
using enum SendFlag;
using namespace std::string_view_literals;

// The send's facts of the tables the send knows, named by the rows of table_traits.def. The
// five media tables take each other's elements, the table itself first.
inline constexpr std::array kSongsTargets = {"songs"sv, "clips"sv, "commercials"sv, "voiceover"sv, "announces"sv};
inline constexpr std::array kClipsTargets = {"clips"sv, "songs"sv, "commercials"sv, "voiceover"sv, "announces"sv};
inline constexpr std::array kCommercialsTargets = {"commercials"sv, "songs"sv, "clips"sv, "voiceover"sv, "announces"sv};
inline constexpr std::array kVoiceoverTargets = {"voiceover"sv, "songs"sv, "clips"sv, "commercials"sv, "announces"sv};
inline constexpr std::array kAnnouncesTargets = {"announces"sv, "songs"sv, "clips"sv, "commercials"sv, "voiceover"sv};
inline constexpr std::array kDcpTargets = {"dcp"sv};
inline constexpr std::array kProgramsTargets = {"programs"sv};
inline constexpr std::array kShowsTargets = {"shows"sv};
inline constexpr std::array kAutomationTargets = {"automation"sv};
inline constexpr std::array kRulesTargets = {"rules"sv};
inline constexpr std::array kFiltersTargets = {"filters"sv};
inline constexpr std::array kCompositionsTargets = {"compositions"sv};

inline constexpr std::array kSongsDetails = {SendDetail{"songs_artist", "IDSong"}};
inline constexpr std::array kCommercialsDetails = {SendDetail{"commercials_scheduling", "IDCommercial"}};
inline constexpr std::array kProgramsDetails = {SendDetail{"programs_segment", "ID_Element"}};
inline constexpr std::array kShowsDetails = {SendDetail{"shows_clock_element", "ID_Clock"}, SendDetail{"shows_segment", "ID_Shows"}};
inline constexpr std::array kRulesDetails = {SendDetail{"rules_detail", "IDRules"}};
inline constexpr std::array kFiltersDetails = {SendDetail{"filters_detail", "IDFilter"}};
inline constexpr std::array kCompositionsDetails = {SendDetail{"compositions_detail", "IDComposition"}};
inline constexpr std::span<const SendDetail> kNoDetails;

inline constexpr std::array table_rows = {
#define NUV_TABLE(name, caption, group, rights_key, ref_channel, filter_ref_channel, parent, media, traits, after_write, \
                  ...)                                                                                                \
    TableTraits{name,  caption, group,       rights_key, ref_channel, filter_ref_channel,                            \
                parent, media,  traits, after_write __VA_OPT__(, SendFacts{__VA_ARGS__})},
#include "catalog/tables/table_traits.def"
#undef NUV_TABLE
};

}  // namespace nuv::catalog::rows
