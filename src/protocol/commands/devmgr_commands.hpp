#pragma once
// The commands of the device manager's lists (tags, routing, schedule), each open as a
// grid. Tag and row identifiers are texts.

#include "config/devmgr_entries.hpp"
#include "protocol/requests/devmgr_records.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

namespace command {

struct DevMgrInfo {
    std::uint64_t grid = 0;
};

// The name of the device manager whose list the grid is to show.
struct SetDevMgr {
    std::uint64_t grid = 0;
    std::string manager;
};

// None: every tag of the list; an empty list: no tag.
struct DevTags {
    std::uint64_t grid = 0;
    std::optional<std::vector<std::string>> ids;
};

struct SaveDevTag {
    std::uint64_t grid = 0;
    config::devmgr::Tag tag;
};

struct PasteDevTags {
    std::uint64_t grid = 0;
    std::vector<PasteTag> items;
};

struct DevSchedule {
    std::uint64_t grid = 0;
    std::string id;
};

struct SaveDevSchedule {
    std::uint64_t grid = 0;
    config::devmgr::ScheduleRow row;
};

}  // namespace command

NUV_DESCRIBE_FORM(command, DevMgrInfo, required("grid", &Form::grid))
NUV_DESCRIBE_FORM(command, SetDevMgr, required("grid", &Form::grid), required("manager", &Form::manager))
NUV_DESCRIBE_FORM(command, DevTags, required("grid", &Form::grid), defaulted("ids", &Form::ids))
NUV_DESCRIBE_FORM(command, SaveDevTag, required("grid", &Form::grid), required("tag", &Form::tag))
NUV_DESCRIBE_FORM(command, PasteDevTags, required("grid", &Form::grid), required("items", &Form::items))
NUV_DESCRIBE_FORM(command, DevSchedule, required("grid", &Form::grid), required("id", &Form::id))
NUV_DESCRIBE_FORM(command, SaveDevSchedule, required("grid", &Form::grid), required("row", &Form::row))

}  // namespace nuv::protocol
