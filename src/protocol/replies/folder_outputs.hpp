#pragma once
// A folder of the server's file system, listed for the file choice of an import.

#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::config {
class OpenedFile;
}

namespace nuv::protocol {

struct FolderEntry {
    std::string name;
    std::string path;
    bool dir = false;
    std::optional<std::uint64_t> size;  // bytes; regular files only
};

NUV_DESCRIBE_RECORD(FolderEntry,
    member("name", &Record::name),
    member("path", &Record::path),
    member("dir", &Record::dir),
    omitted_when_absent("size", &Record::size))

struct FolderList {
    std::string path;
    std::optional<std::string> parent;  // none at the top
    std::vector<FolderEntry> entries;   // folders first, at most 5000
    bool truncated = false;             // the folder held more entries than listed
};

NUV_DESCRIBE_RECORD(FolderList,
    member("path", &Record::path),
    omitted_when_absent("parent", &Record::parent),
    member("entries", &Record::entries),
    member("truncated", &Record::truncated))

// The records of the outcome kinds of this area that declare their members themselves
// (the kind's name in namespace outcome).
namespace outcome {

struct File {
    std::string path;
    // The file as the engine opened it beneath its folder, which the route serves; none when
    // it was not there. Never written to a client: a descriptor of this process.
    std::shared_ptr<const config::OpenedFile> opened{};
};

}  // namespace outcome

NUV_DESCRIBE_RECORD(outcome::File, member("path", &Record::path))

}  // namespace nuv::protocol
