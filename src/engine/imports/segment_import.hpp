#pragma once
// The segment import of an open sheet of a program or of a show's episode: "segment_sources"
// lists the elements the segments may come from, "import_segments" turns one of them into
// segment rows (a clip gives one, a program lends all of its own), appends them to the
// sheet's imported rows and hands them to the browser with the element's timeline events.
// Nothing is written to the database: a later save of the sheet stores the rows.

#include "catalog/elements/element_records.hpp"
#include "engine/core/command_errors.hpp"
#include "protocol/commands/sheet_commands.hpp"
#include "protocol/replies/import_outputs.hpp"
#include "protocol/replies/sheet_outputs.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

struct Engine;
struct SessionContext;

namespace import {

// An element turned into segments of another: the new segments' values (lower-case names,
// in order), copies of its timeline events pointing at the new segments (0: the whole
// element), and its media source as text.
struct SegmentImport {
    std::vector<catalog::ColumnValues> segments;
    std::vector<catalog::ElementEvent> events;
    std::string source;

    friend bool operator==(const SegmentImport&, const SegmentImport&) = default;
};

// A clip (source table "clips", any letter case) becomes one segment of its media fields,
// every event moving to that segment; any other element lends its segments without their
// own ids, numbers and links, and each event follows the segment it named (by its number,
// to the segment's position from 1), or goes to the whole element when none has it. The new
// rows carry no segment number: the sheet's save numbers them by their place.
SegmentImport segment_element_keys(catalog::TableRef source_table, const catalog::ElementRecord& element);

}  // namespace import

// The source table when the sheet may take segments from it: a programs sheet
// from clips, an episode's from clips and programs. Invalid "i segmenti di {} non si
// importano da {}" for another pair or a sheet without segments, "scheda di sola lettura",
// "tabella {} non permessa" when the user may not even read the source table.
EngineResult<catalog::TableRef> check_segment_import(Engine& engine, const SessionContext& context,
                                                    std::uint64_t sheet, std::string_view table);

// "segment_sources": at most 200 elements of the source table in the session's channel whose
// title, code or artist holds the text, each with its duration written as the sheet writes
// lengths.
EngineResult<protocol::outcome::Elements> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::SegmentSources& command);

// "import_segments": the element's segments appended to the sheet's imported rows (each
// row's "imported" is its index there, by which the save finds its values), with the
// sheet's age target and EPG category, its events and its media source. The sheet changes
// only once every check has passed.
EngineResult<protocol::outcome::ImportedSegments> handle(Engine& engine, const SessionContext& context,
                                                         const protocol::command::ImportSegments& command);

}  // namespace nuv::engine
