#pragma once
// The open element sheets as the sheet commands find them: every sheet is a tab of the
// registry (core/tabs.hpp), which keeps its owner and closes it at logout, when its session
// expires, when it lies idle without a session and past its owner's bound; closing gives its
// record lock back (OpenSheet::on_close). Record locks carry this server's lock name
// (core/record_locks.hpp).

#include "engine/core/command_errors.hpp"

#include <cstdint>

namespace nuv::engine {

struct Engine;
struct OpenSheet;
struct SessionContext;

// The caller's sheet of that id; Invalid "scheda non aperta (chiusa o scaduta)" for an id
// that is no sheet, and alike for another session's sheet. It counts as used now.
EngineResult<OpenSheet*> get_open_sheet(Engine& engine, const SessionContext& context, std::uint64_t sheet);

// Whether the caller may write the sheet's element(s) now: Invalid "{table}: sola lettura"
// unless the user has the full right on the sheet's table. A sheet opened writable stays so
// while it is open, but the rights may change meanwhile: every write asks them again.
EngineResult<void> check_sheet_write(const Engine& engine, const SessionContext& context, const OpenSheet& sheet);

// Closes the sheet whatever its owner (the caller has checked it), releasing its lock.
void close_sheet(Engine& engine, std::uint64_t sheet);

}  // namespace nuv::engine
