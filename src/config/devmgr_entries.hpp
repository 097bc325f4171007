#pragma once
// The records of the playout system's device manager: a command made of steps (Tag with
// its TagDetail steps), as kept in the commands file and in the routing lists, and one row
// of a schedule list. Each member corresponds to one key of the device manager's XML files.
// The defaults are those of a record whose members are all absent.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nuv::config::devmgr {

// One step of a tag, addressed to one device, with the parameters for that device's kind.
struct TagDetail {
    bool enabled = false;         // Enabled
    std::string key;              // Key: the device that executes the step
    std::string source_mode;      // Source_Mode: "", "PLAYOUT" or "EDIT"
    std::string source_machine;   // Source_Machine
    std::int64_t source_channel = 0;  // Source_Channel
    std::string vr_mode;          // VideoRouter_Mode: "A", "V", "AFV" or "P"
    std::int64_t vr_input = 0;    // VideoRouter_Input
    std::int64_t vr_output = 0;   // VideoRouter_Output
    bool vr_playout_assignment = false;  // VideoRouter_PlayoutAssignment
    std::string vr_playout_machine;      // VideoRouter_PlayoutAssignment_Machine
    std::int64_t vr_playout_channel = 0;  // VideoRouter_PlayoutAssignment_Channel
    std::string gpi_mode;         // Gpi_Mode: "BIT" or "BYTE"
    std::int64_t gpi_port = 0;    // Gpi_Port
    std::int64_t gpi_value = 0;   // Gpi_Value
    std::int64_t gpi_hold_for = 0;  // Gpi_HoldFor, milliseconds
    std::string serial_mode;      // Serial_Mode: "HEX", "BYTE" or "ASC"
    std::string serial_command;   // Serial_Command
    std::string tcpip_command;    // TcpIp_Command
    std::string udp_command;      // Udp_Command
    std::string application_arguments;  // Application_Arguments
    std::string processor_param;  // AudioProcessor_Param
    std::string processor_value;  // AudioProcessor_Value
    std::string projector_param;  // Projector_Param
    std::string projector_value;  // Projector_Value
    // Every (key, value) pair of the step's stored section, in file order: written back
    // unchanged when the step's device is no longer known.
    std::vector<std::pair<std::string, std::string>> raw;

    friend bool operator==(const TagDetail&, const TagDetail&) = default;
};

// A named command of a command list or a routing list.
struct Tag {
    std::string id;           // Id
    std::string description;  // Description
    bool enabled = false;     // Enabled
    std::string execute_tag;  // ExecuteTag: routing lists only
    std::vector<TagDetail> details;  // one Details_{}_{} section per step

    friend bool operator==(const Tag&, const Tag&) = default;
};

// One row of a schedule list: when to execute which commands.
struct ScheduleRow {
    std::string id;           // Id
    bool enabled = false;     // Enabled
    std::string description;  // Description
    std::string days;         // Days: seven "1" or "0", Monday first
    std::string date_start;   // DateStart: "%Y%m%d"
    std::string date_end;     // DateEnd
    std::int64_t hour = 0;    // Hour: HHMMSS as a decimal number
    std::string tag;          // Tag: command ids joined by "+"
    std::string tag_title;    // TagTitle: their descriptions joined by "+"

    friend bool operator==(const ScheduleRow&, const ScheduleRow&) = default;
};

}  // namespace nuv::config::devmgr
