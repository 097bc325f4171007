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

NUV_DESCRIBE_RECORD(EventFolders,
    member("graphics", &Record::graphics),
    member("media", &Record::media),
    member("playlist", &Record::playlist))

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

NUV_DESCRIBE_RECORD(EventSourcesOut,
    member("compositions", &Record::compositions),
    member("items", &Record::items),
    member("scenes", &Record::scenes),
    member("automations", &Record::automations),
    member("tags", &Record::tags),
    member("elements", &Record::elements),
    member("scales", &Record::scales),
    member("gain_streams", &Record::gain_streams),
    member("banner_types", &Record::banner_types),
    member("var_values", &Record::var_values),
    member("folders", &Record::folders),
    omitted_when_absent("own_automation", &Record::own_automation))

// The records of the outcome kinds of this area that declare their members themselves
// (the kind's name in namespace outcome).
namespace outcome {

struct EventBuilt {
    std::string item;
    std::string param;
};

}  // namespace outcome

NUV_DESCRIBE_RECORD(outcome::EventBuilt,
    member("item", &Record::item),
    member("param", &Record::param))

}  // namespace nuv::protocol
