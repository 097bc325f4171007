#pragma once
// The commands of the element sheets' module: "open_element" (open_element.cpp), which opens
// an element of a grid's table in a sheet tab with its record lock, or hands the tables of
// other modules' tabs to them; "open_elements" (open_elements.cpp), which opens several rows
// as the sheet of a change of many; "save_element" (save_element.cpp, and save_elements.cpp
// for a change of many), which checks and writes a sheet back with the files beside it and
// closes it; and "close_element" (close_element.cpp), which closes a tab of any kind through
// the tabs registry; "history" (history.cpp), the plays of a row's element or artist, day by
// day; "check_files" (check_files.cpp), which compares the media files that the elements
// name with the disk; "media_edit" and "media_edit_result" (media_edit.cpp), the hand-off
// of the sheet's media file to the desktop program's editors; "event_sources", "event_build"
// and "event_parse" (event_texts.cpp), the calendar-event form's choices and its texts;
// "recycle_segment_file" (segment_recycle.cpp), a saved segment's files into the recycle bin.

#include "engine/core/command_errors.hpp"
#include "engine/core/element_openers.hpp"
#include "protocol/commands/event_commands.hpp"
#include "protocol/commands/packet_commands.hpp"
#include "protocol/commands/sheet_commands.hpp"
#include "protocol/commands/transfer_commands.hpp"
#include "protocol/replies/done_outcome.hpp"
#include "protocol/replies/editor_outputs.hpp"
#include "protocol/replies/event_outputs.hpp"
#include "protocol/replies/history_outputs.hpp"
#include "protocol/replies/print_outputs.hpp"
#include "protocol/replies/rule_outputs.hpp"
#include "protocol/replies/setup_outputs.hpp"
#include "protocol/replies/sheet_outputs.hpp"
#include "protocol/replies/transfer_outputs.hpp"

#include <variant>

namespace nuv::engine {

struct Engine;
struct SessionContext;

EngineResult<OpenedElement> handle(Engine& engine, const SessionContext& context,
                                   const protocol::command::OpenElement& command);

// The files of one saved segment of the session's open programme or episode sheet.
EngineResult<protocol::Recycled> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::RecycleSegmentFile& command);

// Several rows of a grid in one sheet for a change of many at once; one row opens as
// "open_element" does.
EngineResult<OpenedElement> handle(Engine& engine, const SessionContext& context,
                                   const protocol::command::OpenElements& command);

EngineResult<protocol::Saved> handle(Engine& engine, const SessionContext& context,
                                     const protocol::command::SaveElement& command);

// Closes the tab when the caller owns it; the not-open text of its kind when another
// session owns it, and of a sheet when no tab has that id.
EngineResult<protocol::outcome::Done> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::CloseElement& command);

// The history of a row of the caller's open schedule (sheet and key) or of one of the caller's
// grids (table and id; with a sheet, on that schedule's channel, its open day from memory).
EngineResult<protocol::HistoryOut> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::History& command);

// The media editor's hand-off (media_edit.cpp): "media_edit" writes the exchange document
// and starts the editor (running true, with its notes), or, while the sheet's own hand-off
// is pending, answers as "media_edit_result"; that one answers running true while the
// editor runs, then the changed values and segment rows it brought, as pending edits of the
// sheet.
EngineResult<protocol::outcome::MediaEdit> handle(Engine& engine, const SessionContext& context,
                                                  const protocol::command::MediaEdit& command);
EngineResult<protocol::outcome::MediaEdit> handle(Engine& engine, const SessionContext& context,
                                                  const protocol::command::MediaEditResult& command);

// The missing-files check of the session's channel (MediaExist written, the elements whose
// files are missing listed), or with `unlisted` the files of the media folders that no
// element names. Invalid "controllo dei file non permesso" for a user refused the tool.
EngineResult<protocol::CheckFilesOut> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::CheckFiles& command);

// The calendar-event form of the caller's open sheet (the sheet's not-open text otherwise):
// its choices, with a catalog failure reading the channel's automations as the error; the
// item and parameter texts of a filled form, Invalid with the first field it still needs;
// a form read back from stored texts.
EngineResult<protocol::EventSourcesOut> handle(Engine& engine, const SessionContext& context,
                                               const protocol::command::EventSources& command);
EngineResult<protocol::outcome::EventBuilt> handle(Engine& engine, const SessionContext& context,
                                                   const protocol::command::EventBuild& command);
EngineResult<protocol::EventForm> handle(Engine& engine, const SessionContext& context,
                                         const protocol::command::EventParse& command);

}  // namespace nuv::engine
