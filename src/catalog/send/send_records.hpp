#pragma once
// The argument and the result of sending one element to another channel, and the copies a
// channel already holds of chosen elements. The catalog writes the copy in one transaction;
// what must happen outside the database (media files to copy, Events files to write or
// remove, notes for the log) comes back in the outcome for the send job.

#include "catalog/chcopy/table_copy.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/tables/table_ref.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog {

// A copy that a channel holds of a chosen record: a row of the target table whose
// ID_Parent is the record's ID_Universal and whose Channel is that channel.
struct SentCopy {
    std::int64_t id = 0;  // the chosen record, as asked
    std::string channel;  // the target channel, as asked
    std::string title;    // the record's Title
    std::int64_t copy = 0;
    std::string copy_title;

    friend bool operator==(const SentCopy&, const SentCopy&) = default;
};

struct SendRequest {
    SendRequest(TableRef source, TableRef target) : source_table(source), target_table(target) {}

    // The copy the target channel holds already: refreshed in place (it keeps its code, its
    // parent link and its universal ID). None: a new copy is inserted.
    std::optional<std::int64_t> existing_copy;
    TableRef source_table;
    TableRef target_table;     // the source table or one of its send targets
    std::string channel;       // the target channel's acronym; empty: the common channel
    std::string update_name;   // signs change stamps that do not exist yet
    std::int64_t source_id = 0;
    // The installation's code mode: 0 keeps codes unique within the target table, any other
    // value across the tables that bear codes.
    std::uint64_t code_mode = 0;
    bool copy_files = false;  // put the media file into the target channel's media source
};

// A file to copy once the send is committed, both full paths, each with the folder of the
// media source it lies in (none without one): the copy reads and writes beneath those folders
// only.
struct FileCopy {
    std::string from;
    std::string to;
    std::optional<std::string> from_folder;
    std::optional<std::string> to_folder;

    friend bool operator==(const FileCopy&, const FileCopy&) = default;
};

// The events of one copied element (the copy itself, or an episode of a copied show), in
// the order of the inserted rows: its Events file is written from them.
struct SentEvents {
    std::string table;  // SQL name of the copied element's table
    std::string title;
    std::int64_t element_id = 0;  // the copy's ID
    std::vector<ElementEvent> events;

    friend bool operator==(const SentEvents&, const SentEvents&) = default;
};

struct SendOutcome {
    std::string title;  // the copy's name as written (name column, else Title)
    std::vector<SentEvents> events_to_save;
    // Events files of a refreshed copy (and of the episodes it replaced) whose events went.
    std::vector<EventsFileRemoval> events_to_remove;
    std::vector<FileCopy> file_copies;  // media and segment images
    std::vector<std::string> notes;     // for the job's log
    std::int64_t new_id = 0;            // the copy's ID (the refreshed copy's own)
    std::uint64_t rows_copied = 0;      // detail rows, episodes, segments, lists, list elements
    std::uint64_t events_copied = 0;
};

}  // namespace nuv::catalog
