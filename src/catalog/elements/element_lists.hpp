#pragma once
// Short lists of elements and of what elements refer to, for pickers, forms and the files
// written for the playout system: elements found by a typed text, the split clips of a
// channel, the media sources, the automations of each channel.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog {

// An element found by a picker's text.
struct PickElement {
    std::int64_t id = 0;
    std::string code;
    std::string title;
    std::string artist;
    std::int64_t duration = 0;  // milliseconds
    std::string length;         // empty: the caller writes the duration in its notation
    std::optional<std::int64_t> segments;  // programs: the number of segments

    friend bool operator==(const PickElement&, const PickElement&) = default;
};

// A clip whose Artist marks it as a split clip ("#SPLIT:{area}:{label}").
struct SplitClip {
    std::string code;
    std::string artist;
    std::string title;
    std::string file;  // the media file under its source's folder; empty without a file name
    std::string audio_channel;
    std::int64_t mark_in = 0;
    std::int64_t mark_out = 0;
    std::int64_t ignore_mark = 0;
    std::int64_t force_field = 0;
    std::int64_t volume = 0;
    std::int64_t crop_left = 0;
    std::int64_t crop_right = 0;
    std::int64_t crop_bottom = 0;
    std::int64_t crop_top = 0;

    friend bool operator==(const SplitClip&, const SplitClip&) = default;
};

// A media source (a row of the source table).
struct MediaSource {
    std::int64_t id = 0;
    std::string name;
    std::string path;

    friend bool operator==(const MediaSource&, const MediaSource&) = default;
};

// An automation: its id and name.
struct AutomationName {
    std::int64_t id = 0;
    std::string name;

    friend bool operator==(const AutomationName&, const AutomationName&) = default;
};

// The automations one channel sees, for its automation list file.
struct AutomationList {
    std::string folder;  // the channel's acronym; empty for the common channel's list
    std::string name;    // the automation table's SQL name
    std::vector<AutomationName> automations;  // by name

    friend bool operator==(const AutomationList&, const AutomationList&) = default;
};

// The automations a channel may use: its own and the common channel's, whose ids are
// negated so that the two stay apart.
struct ChannelAutomations {
    std::vector<AutomationName> automations;  // by name
    bool type_3_channel = false;              // the channel's Type is 3

    friend bool operator==(const ChannelAutomations&, const ChannelAutomations&) = default;
};

}  // namespace nuv::catalog
