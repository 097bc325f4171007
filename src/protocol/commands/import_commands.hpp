#pragma once
// The commands of the media import dialog and of the exchange of data files (the job
// itself is followed with the unit commands "import_status" and "import_cancel"). The
// target is an open grid or an open sheet; the reader accepts any combination.

#include "protocol/requests/import_records.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace nuv::protocol {

namespace command {

struct ImportOptions {
    std::optional<std::uint64_t> grid;
    std::optional<std::uint64_t> sheet;
    bool advertising = false;  // advertising lists instead of media files
};

struct ImportSubfolders {
    std::optional<std::uint64_t> grid;
    std::optional<std::uint64_t> sheet;
    std::int64_t source = 0;  // one of the destination sources offered
};

// A folder of the engine's computer to list, a full path kept as sent: the engine confines
// it to the folders it offers before it lists it.
struct Browse {
    std::optional<std::uint64_t> grid;
    std::optional<std::uint64_t> sheet;
    std::string path;
    bool events = false;  // the choice of an event's file on the open sheet
};

// Read from the object form only: its own members and, beside them, the settings.
struct Import {
    ImportRequest request;
};

}  // namespace command

NUV_DESCRIBE_FORM(command, ImportOptions,
    defaulted("grid", &Form::grid),
    defaulted("sheet", &Form::sheet),
    defaulted("advertising", &Form::advertising))
NUV_DESCRIBE_FORM(command, ImportSubfolders,
    defaulted("grid", &Form::grid),
    defaulted("sheet", &Form::sheet),
    required("source", &Form::source))
NUV_DESCRIBE_FORM(command, Browse,
    defaulted("grid", &Form::grid),
    defaulted("sheet", &Form::sheet),
    defaulted("path", &Form::path),
    defaulted("events", &Form::events))

}  // namespace nuv::protocol
