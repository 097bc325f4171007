#pragma once
// The deletion of catalog records (Catalog::delete_elements): what the engine asks for and
// what it gets back for the work outside the database (media to move to the recycle bin,
// files to remove, lines for the engine log).

#include "catalog/tables/log_entry.hpp"
#include "catalog/tables/table_ref.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace nuv::catalog {

struct DeleteRequest {
    TableRef table;
    std::vector<std::int64_t> ids;  // in the caller's order
    std::string lock_name;          // the name under which the caller holds record locks
    domain::DateTime reference_time;  // its day decides which daily playlists still count as use
};

// A record left in place, with the reason shown to the user.
struct DeleteRefusal {
    std::string name;    // the record's display name
    std::string reason;  // "in modifica su un altro computer" or "usato da {}"
    std::int64_t id = 0;

    friend bool operator==(const DeleteRefusal&, const DeleteRefusal&) = default;
};

// The media files of a deleted record or of one of its deleted segments, as stored.
struct ElementMedia {
    std::string title;
    std::string source;
    std::string file_name;
    std::string audio_file;
    std::string radio_audio_file;
    std::string universal_id;

    friend bool operator==(const ElementMedia&, const ElementMedia&) = default;
};

// Files that belonged to deleted records, for the caller to remove. Every text here comes
// from the database, where users and other programs write it: the names are relative
// names, to be joined under their folder with config::join_under, which refuses "..",
// separators and drive prefixes, so that no removal can reach outside its folder.
namespace file_ref {

// An image kept in a metadata folder: `folder` is the stored path resolved against its
// source's root, up to and including the last "METADATA\" (any letter case); `name` is what
// follows it, a name to be joined under that folder.
struct Path {
    std::string folder;
    std::string name;

    std::string full() const { return folder + name; }
    friend bool operator==(const Path&, const Path&) = default;
};

// The automation events file of a deleted record.
struct ElementEvents {
    std::string table;    // the SQL name of the record's table, without backticks
    std::string channel;  // the record's channel ("CMN" once a per-channel link table lost rows)
    std::int64_t id = 0;

    friend bool operator==(const ElementEvents&, const ElementEvents&) = default;
};

// The file of a deleted manual playlist or composition in its channel's folder.
struct NamedList {
    std::string channel;  // an acronym of the channel list
    std::string kind;     // "Playlist" or "Compositions"
    std::string name;     // the record's DESCRIPTION, a relative name

    friend bool operator==(const NamedList&, const NamedList&) = default;
};

}  // namespace file_ref

using EventsFileRef = std::variant<file_ref::Path, file_ref::ElementEvents, file_ref::NamedList>;

struct DeleteOutcome {
    std::vector<std::int64_t> deleted;  // in request order
    std::vector<DeleteRefusal> refused;  // the locked ones first, then the used ones
    std::vector<ElementMedia> media;
    std::vector<EventsFileRef> files;
    std::vector<LogEntry> log;  // every line of kind 7

    friend bool operator==(const DeleteOutcome&, const DeleteOutcome&) = default;
};

}  // namespace nuv::catalog
