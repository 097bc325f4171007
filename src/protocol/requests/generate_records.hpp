#pragma once
// What the generation window of the daily schedule sends: the request to make one day (or
// one row) from a weekly template, the window's options, the filters of its
// partial-creation panel, and the days of daily playlists to export.

#include "domain/date.hpp"
#include "domain/result.hpp"
#include "protocol/json/json_value.hpp"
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

template <>
struct RecordInfo<GenerateRequest> {
    static constexpr auto descriptor = describe_record("GenerateRequest",
        required("date", &GenerateRequest::date),
        required("template", &GenerateRequest::template_id),
        required("template_row", &GenerateRequest::template_row),
        defaulted("clock", &GenerateRequest::clock),
        defaulted("hour_from", &GenerateRequest::hour_from),
        defaulted("hour_to", &GenerateRequest::hour_to),
        required("row", &GenerateRequest::row),
        defaulted("filters", &GenerateRequest::filters),
        defaulted("retry", &GenerateRequest::retry),
        defaulted("overwrite", &GenerateRequest::overwrite),
        defaulted("confirm", &GenerateRequest::confirm),
        required("clocks", &GenerateRequest::clocks),
        required("other_template", &GenerateRequest::other_template),
        defaulted("export", &GenerateRequest::export_day));
};

// The options of the generation window, kept for the channel.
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

template <>
struct RecordInfo<GenerateOptions> {
    static constexpr auto descriptor = describe_record("GenerateOptions",
        required("overwrite", &GenerateOptions::overwrite),
        required("no_confirm", &GenerateOptions::no_confirm),
        required("partial", &GenerateOptions::partial),
        required("template_index", &GenerateOptions::template_index),
        required("auto_close", &GenerateOptions::auto_close),
        required("hour_from", &GenerateOptions::hour_from),
        required("hour_to", &GenerateOptions::hour_to));
};

// The filters shown and ticked in the partial-creation panel.
struct FilterView {
    std::vector<std::int64_t> shown;
    std::vector<std::int64_t> checked;

    friend bool operator==(const FilterView&, const FilterView&) = default;
};

template <>
struct RecordInfo<FilterView> {
    static constexpr auto descriptor = describe_record("FilterView",
        required("shown", &FilterView::shown),
        required("checked", &FilterView::checked));
};

// One channel's daily playlist of one day.
struct PlaylistDayOut {
    std::string channel;
    domain::Date date;

    friend bool operator==(const PlaylistDayOut&, const PlaylistDayOut&) = default;
};

template <>
struct RecordInfo<PlaylistDayOut> {
    static constexpr auto descriptor = describe_record("PlaylistDayOut",
        required("channel", &PlaylistDayOut::channel),
        required("date", &PlaylistDayOut::date));
};

// Reads the command's members other than "sheet" (which its reader takes first); names
// outside the request's fourteen are skipped.
Result<GenerateRequest, ReadError> read_generate_request(std::span<const JsonMember> members);
Result<GenerateOptions, ReadError> read_generate_options(const JsonValue& value);
Result<FilterView, ReadError> read_filter_view(const JsonValue& value);
Result<std::vector<PlaylistDayOut>, ReadError> read_playlist_days(const JsonValue& value);

}  // namespace nuv::protocol
