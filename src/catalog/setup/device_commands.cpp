/*
 * Holds a fixed table of event types with their English captions and hands it out as a read-only
 * view. Nothing is built or copied at run time, so callers read the rows straight from the table.
 */
#include "catalog/setup/device_commands.hpp"

namespace nuv::catalog::setup {

namespace {

// The order of the rows is the order callers see, so a new row goes where it should be listed.
// Codes are matched text, blanks included, while captions are only shown.
constexpr DeviceCommand kDeviceCommands[] = {
    {"1", "CG from Composition"},
    {"2", "CG from File"},
    {"3", "CG Item"},
    {"4", "ADV Banner"},
    {"7", "CG Load Style"},
    {"CL_LOGO ON", "Logo ON"},
    {"CL_LOGO OFF", "Logo OFF"},
    {"CL_PLAYOUT AUTO ON", "Playout Automatic ON"},
    {"CL_PLAYOUT AUTO OFF", "Playout Automatic OFF"},
    {"CL_PLAYOUT FILLER ON", "Playout Filler ON"},
    {"CL_PLAYOUT FILLER OFF", "Playout Filler OFF"},
    {"CL_PLAYLIST CLEAR", "Playlist Clear"},
    {"CL_PLAYOUT START", "Playout Start"},
    {"CL_PLAYOUT STOP", "Playout Stop"},
    {"CL_PLAYOUT REMOVE ALL", "Playout remove all"},
    {"CL_PLAYOUT REMOVE ALL SUSPENDED", "Playout remove all suspended"},
    {"CL_DEVMGRITEM", "Device Manager Item"},
    {"CL_CUSTOM COMMAND", "Custom command"},
    {"CL_RESET OUTTODEV", "Reset Output to device"},
    {"CL_RESYNC OUTPUT", "Resync output"},
    {"CL_SCENE", "Scene"},
    {"CL_LOOP DEFAULT", "Loop default"},
    {"CL_LOOP FILE", "Loop from file"},
    {"CL_LOOP MANUAL PLAYLIST", "Loop from manual playlist"},
    {"CL_VOLUME GAIN", "Volume Gain"},
    {"CL_AUTOMATION ABORT", "Automation : Abort"},
    {"CL_AUTOMATION EXECUTE", "Automation : Execute"},
    {"CL_LIVEKEY ON", "LiveKey On"},
    {"CL_LIVEKEY OFF", "LiveKey Off"},
    {"CL_MIC ON", "Mic ON"},
    {"CL_MIC OFF", "Mic OFF"},
    {"CL_SCHEDULED LOAD ON", "Playout Scheduled ON"},
    {"CL_SCHEDULED LOAD OFF", "Playout Scheduled OFF"},
};

}  // namespace

// The span points into static storage, so it stays valid for the whole run.
std::span<const DeviceCommand> device_command_names() { return kDeviceCommands; }

}  // namespace nuv::catalog::setup
