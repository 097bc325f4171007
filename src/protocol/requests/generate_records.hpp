#pragma once
// What the generation window of the daily schedule sends: the request to make one day (or
// one row) from a weekly template, the window's options, the filters of its
// partial-creation panel, and the days of daily playlists to export.

#include "domain/date.hpp"
#include "domain/result.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nuv::protocol {

// What to do when no element meets all the rules of a filter.
#define NUV_RETRY_MODES(X)     \
    X(Ask, "ask")              \
    X(Automatic, "automatic")  \
    X(Disabled, "disabled")
NUV_DEFINE_CHOICE(RetryMode, NUV_RETRY_MODES)

// The members of the command "generate_day" besides "sheet". Times are milliseconds from
// the start of the day (which runs to 48 hours), kept as sent.
struct GenerateRequest {
    domain::Date date;
    std::int64_t template_id = 0;  // wire name "template"
    std::optional<std::int64_t> template_row;
    std::int64_t clock = 0;
    std::int64_t hour_from = 0;
    std::int64_t hour_to = -1;  // -1: the end of the day
    std::optional<std::uint64_t> row;
    std::vector<std::int64_t> filters;  // empty: every filter
    RetryMode retry = RetryMode::Ask;
    bool overwrite = false;
    bool confirm = false;
    std::optional<std::vector<std::int64_t>> clocks;
    std::optional<bool> other_template;
    bool export_day = false;  // wire name "export"

    friend bool operator==(const GenerateRequest&, const GenerateRequest&) = default;
};

NUV_DESCRIBE_RECORD(GenerateRequest,
    required("date", &Record::date),
    required("template", &Record::template_id),
    required("template_row", &Record::template_row),
    defaulted("clock", &Record::clock),
    defaulted("hour_from", &Record::hour_from),
    defaulted("hour_to", &Record::hour_to),
    required("row", &Record::row),
    defaulted("filters", &Record::filters),
    defaulted("retry", &Record::retry),
    defaulted("overwrite", &Record::overwrite),
    defaulted("confirm", &Record::confirm),
    required("clocks", &Record::clocks),
    required("other_template", &Record::other_template),
    defaulted("export", &Record::export_day))

// The options of the generation window, kept for the channel. `template_index` is kept as
// sent: the window's code bounds it.
struct GenerateOptions {
    bool overwrite = false;
    bool no_confirm = false;
    bool partial = false;
    std::int64_t template_index = 0;
    bool auto_close = false;
    std::string hour_from;  // "hh:mm", up to "48:00"
    std::string hour_to;

    friend bool operator==(const GenerateOptions&, const GenerateOptions&) = default;
};

NUV_DESCRIBE_RECORD(GenerateOptions,
    required("overwrite", &Record::overwrite),
    required("no_confirm", &Record::no_confirm),
    required("partial", &Record::partial),
    required("template_index", &Record::template_index),
    required("auto_close", &Record::auto_close),
    required("hour_from", &Record::hour_from),
    required("hour_to", &Record::hour_to))

// The filters shown and ticked in the partial-creation panel.
struct FilterView {
    std::vector<std::int64_t> shown;
    std::vector<std::int64_t> checked;

    friend bool operator==(const FilterView&, const FilterView&) = default;
};

NUV_DESCRIBE_RECORD(FilterView,
    required("shown", &Record::shown),
    required("checked", &Record::checked))

// One channel's daily playlist of one day.
struct PlaylistDayOut {
    std::string channel;
    domain::Date date;

    friend bool operator==(const PlaylistDayOut&, const PlaylistDayOut&) = default;
};

NUV_DESCRIBE_RECORD(PlaylistDayOut,
    required("channel", &Record::channel),
    required("date", &Record::date))

NUV_OUTLINE_CODEC(GenerateOptions)
NUV_OUTLINE_CODEC(FilterView)
NUV_OUTLINE_CODEC(PlaylistDayOut)

// Reads the command's members other than "sheet" (which its reader takes first); names
// outside the request's fourteen are skipped.
ReadResult<GenerateRequest> read_generate_request(std::span<const JsonMember> members);
ReadResult<GenerateOptions> read_generate_options(const JsonValue& value);
ReadResult<FilterView> read_filter_view(const JsonValue& value);
ReadResult<std::vector<PlaylistDayOut>> read_playlist_days(const JsonValue& value);

}  // namespace nuv::protocol
