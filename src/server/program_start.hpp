#pragma once
// Program start of nuv-server: reads the command line, the access token and the computer
// name, finds the root and shared folders, reads the installation's configuration, opens
// the catalog (the station's MySQL database, or an in-memory catalog from a file or made up
// for a demonstration), prints the start-up summary on the standard output one line per
// step, and starts the engine thread "nuv-host" and the web server "nuv-web" or, in
// generation mode, makes the days on this thread (run_generate.hpp) and ends with the run's
// code. Errors go to the error output; the exit codes are 0 (version), 1 (the web server
// cannot start, the engine ended) and 2 (usage, options, configuration, database).

#include "engine/core/start_config.hpp"
#include "server/command_line.hpp"

#include <span>
#include <string>
#include <string_view>

namespace nuv::server {

// The whole program: returns only with exit code 0 or 2 before any thread has started, or
// with the generation's code (0, 1 or 2); later ends (code 1) end the process at once.
int run_program(std::span<const std::string> arguments);

// The start record of an in-memory catalog (--catalog, --demo, or a demonstration when no
// installation is configured; `note` then says why), with its two summary lines
// ("Catalogo: ...", "Viste: ..."); ends the process with code 2 when the catalog file
// cannot be read.
engine::StartConfig load_memory_catalog(const CommandLine& line, const std::string& computer, std::string_view note);

}  // namespace nuv::server
