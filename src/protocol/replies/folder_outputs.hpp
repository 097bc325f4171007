#pragma once
// A folder of the server's file system, listed for the file choice of an import.

#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

struct FolderEntry {
    std::string name;
    std::string path;
    bool dir = false;
    std::optional<std::uint64_t> size;  // bytes; regular files only
};

template <>
struct RecordInfo<FolderEntry> {
    static constexpr auto descriptor = describe_record("FolderEntry",
        member("name", &FolderEntry::name),
        member("path", &FolderEntry::path),
        member("dir", &FolderEntry::dir),
        omitted_when_absent("size", &FolderEntry::size));
};

struct FolderList {
    std::string path;
    std::optional<std::string> parent;  // none at the top
    std::vector<FolderEntry> entries;   // folders first, at most 5000
    bool truncated = false;             // the folder held more entries than listed
};

template <>
struct RecordInfo<FolderList> {
    static constexpr auto descriptor = describe_record("FolderList",
        member("path", &FolderList::path),
        omitted_when_absent("parent", &FolderList::parent),
        member("entries", &FolderList::entries),
        member("truncated", &FolderList::truncated));
};

}  // namespace nuv::protocol
