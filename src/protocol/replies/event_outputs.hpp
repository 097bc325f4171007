#pragma once
// What the event editor offers: the items, scenes, automations, tags, element lists and
// folders an event may name. An event itself goes back to the editor as the EventForm it
// reads (event_records.hpp), every member written.

#include "protocol/wire/record_descriptor.hpp"
#include "protocol/replies/shared_outputs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::protocol {

// Where the file chooser starts.
struct EventFolders {
    std::string graphics;  // graphics templates
    std::string media;
    std::string playlist;
};

template <>
struct RecordInfo<EventFolders> {
    static constexpr auto descriptor = describe_record("EventFolders",
        member("graphics", &EventFolders::graphics),
        member("media", &EventFolders::media),
        member("playlist", &EventFolders::playlist));
};

struct EventSourcesOut {
    std::vector<std::string> compositions;
    std::vector<std::string> items;
    std::vector<OptionItem> scenes;
    std::vector<OptionItem> automations;  // code the automation's id
    std::vector<OptionItem> tags;         // the device manager's
    // Per event type code, the elements it offers: [type, [items]].
    std::vector<std::pair<std::string, std::vector<OptionItem>>> elements;
    std::vector<OptionItem> scales;
    std::vector<OptionItem> gain_streams;
    std::vector<OptionItem> banner_types;
    std::vector<OptionItem> var_values;
    EventFolders folders;
    // The automation the edited sheet is itself: an event may abort it, not execute it.
    std::optional<std::int64_t> own_automation;
};

template <>
struct RecordInfo<EventSourcesOut> {
    static constexpr auto descriptor = describe_record("EventSourcesOut",
        member("compositions", &EventSourcesOut::compositions),
        member("items", &EventSourcesOut::items),
        member("scenes", &EventSourcesOut::scenes),
        member("automations", &EventSourcesOut::automations),
        member("tags", &EventSourcesOut::tags),
        member("elements", &EventSourcesOut::elements),
        member("scales", &EventSourcesOut::scales),
        member("gain_streams", &EventSourcesOut::gain_streams),
        member("banner_types", &EventSourcesOut::banner_types),
        member("var_values", &EventSourcesOut::var_values),
        member("folders", &EventSourcesOut::folders),
        omitted_when_absent("own_automation", &EventSourcesOut::own_automation));
};

}  // namespace nuv::protocol
