#pragma once
// The one step after every write to a catalog table. Whatever path wrote the rows (a sheet's
// save, a change of many, a grid's deletion, a setup save, a send, an import, a channel copy),
// it calls after_write once the write is committed, and the steps that the table's row of the
// table of tables names (catalog/tables/table_traits.def, its after_write column) run: the
// files that mirror the table for the playout system and the desktop program, the users and
// rights read again; then the table is announced to the open grids. Each step belongs to a
// module, which registers it (core/module_hooks.hpp), so no write path keeps its own list of
// tables and what follows them. Nothing here fails: what went wrong comes back as notes.

#include "catalog/tables/table_ref.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {
struct DeleteOutcome;
}  // namespace nuv::catalog

namespace nuv::engine {

struct Engine;
struct SessionContext;

// What was written. A record's own steps (its folders, its file) run for the records a
// save, a document's save or a sent copy wrote; the table's steps and the announcement run
// for every kind but a sent copy, whose send runs them once at its end for all the channels
// it wrote to.
enum class WriteKind : std::uint8_t {
    save,            // one record, from its sheet or setup sheet
    change_of_many,  // one change written to many records
    deletion,        // records deleted from a grid
    sent_copy,       // one record copied into another channel by a send
    send,            // the end of a send that copied records
    import,          // records imported
    channel_copy,    // a table's rows copied from another channel
    document,        // a document saved, copied or deleted by its editor (a day, a clock, a
                     // template, a composition, a manual playlist, a packet, a rule or filter)
    recycle_bin,     // files moved into the recycle bin, put back or purged, with their rows
    announce,        // nothing the table's steps follow: the grids are told only (a check's flags
                     // on many records, an import's source that wrote no rows, another device
                     // manager's lists shown)
};

// What a path knows of its write beyond the table.
struct WriteDetails {
    // The records written (a save's one id, a sent copy's new id), for a record's steps.
    std::span<const std::int64_t> ids;
    // The channels whose rows were written when they are not the session's (a send's targets;
    // "" the common channel). Empty: the session's channel.
    std::span<const std::string> channels;
    // The channel of a setup record as it was stored, which decides whose settings files are
    // written again ("" every channel's); none: the session's channel decides.
    std::optional<std::string> record_channel;
    // The steps the path knows its write left without anything to do (a clip saved that
    // neither was nor became a split clip leaves ADD.xml as it is).
    catalog::WriteStep unaffected = catalog::WriteStep::NoSteps;
    // A document saved under a new name: the name it was stored under, whose file its record's
    // step removes once the file of the new name is written ("" none).
    std::string_view previous_name;
    // What a grid's deletion did: the records deleted, their files and the lines to log.
    const catalog::DeleteOutcome* deletion = nullptr;

    static WriteDetails of_records(std::span<const std::int64_t> written) {
        WriteDetails details;
        details.ids = written;
        return details;
    }
    static WriteDetails of_deletion(const catalog::DeleteOutcome& outcome) {
        WriteDetails details;
        details.deletion = &outcome;
        return details;
    }
    static WriteDetails of_channels(std::span<const std::string> written) {
        WriteDetails details;
        details.channels = written;
        return details;
    }
};

// Runs the steps owed after a write of that kind to `table` and announces the table (not
// for a sent copy, nor for a deletion that deleted nothing: its steps of the deleted records
// still log what it refused); the notes of the steps in their order.
std::vector<std::string> after_write(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                     WriteKind kind, const WriteDetails& details = {});

// The MediaExist flags that a check of the media files wrote (the tools' check, a day's check
// on its save) are shown by the grids of the tables whose rows say so (TableTrait::MediaFlags),
// segments' flags by their programme's or show's: each is announced, in the order of the table
// of tables. The flags are a fact of the disk, which no table's files mirror.
void after_media_flags_write(Engine& engine, const SessionContext& context);

}  // namespace nuv::engine
