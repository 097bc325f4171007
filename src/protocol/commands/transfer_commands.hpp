#pragma once
// The commands that send chosen elements to other channels, copy whole tables from another
// channel (both run as the engine's single job) and move media files into and out of the
// recycle bin. Channels are named by their acronyms, tables by their names.

#include "domain/value.hpp"
#include "protocol/requests/import_records.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/wire/wire_types.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::protocol {

namespace command {

struct ChannelCopy {
    std::string source;
    std::vector<std::string> tables;
};

struct SendOptions {
    std::uint64_t grid = 0;
};

// Which chosen elements the target channels hold already; nothing is copied.
struct SendCheck {
    std::uint64_t grid = 0;
    std::vector<domain::Value> ids;
    std::string table;
    std::vector<std::string> channels;
};

struct Send {
    std::uint64_t grid = 0;
    std::vector<domain::Value> ids;
    std::string table;
    std::vector<std::string> channels;
    bool duplicate_file = false;  // copy the media files into the targets' sources too
    DuplicateFileMode copies = DuplicateFileMode::Insert;
};

struct RecycleFile {
    std::uint64_t grid = 0;
    domain::Value id;
};

struct RecycleSegmentFile {
    std::uint64_t sheet = 0;
    Count segment;  // among the sheet's saved segments, from 0; kept as sent, checked by the engine
};

struct RecycleRestore {
    std::uint64_t grid = 0;
    std::vector<domain::Value> ids;
    bool overwrite = false;
};

}  // namespace command

NUV_DESCRIBE_FORM(command, ChannelCopy, required("source", &Form::source), required("tables", &Form::tables))
NUV_DESCRIBE_FORM(command, SendOptions, required("grid", &Form::grid))
NUV_DESCRIBE_FORM(command, SendCheck,
    required("grid", &Form::grid),
    required("ids", &Form::ids),
    required("table", &Form::table),
    required("channels", &Form::channels))
NUV_DESCRIBE_FORM(command, Send,
    required("grid", &Form::grid),
    required("ids", &Form::ids),
    required("table", &Form::table),
    required("channels", &Form::channels),
    defaulted("duplicate_file", &Form::duplicate_file),
    defaulted("copies", &Form::copies))
NUV_DESCRIBE_FORM(command, RecycleFile, required("grid", &Form::grid), required("id", &Form::id))
NUV_DESCRIBE_FORM(command, RecycleSegmentFile, required("sheet", &Form::sheet), required("segment", &Form::segment))
NUV_DESCRIBE_FORM(command, RecycleRestore,
    required("grid", &Form::grid),
    required("ids", &Form::ids),
    defaulted("overwrite", &Form::overwrite))

}  // namespace nuv::protocol
