#pragma once
// The external-data export: every song and then every clip of the session's channel created
// or changed since the channel's last export becomes one small file "{kind}-{id}.dat" holding
// the line that the channel's ExportDAT.txt lays out, in Windows-1252 with CR LF. The catalog
// is read on the engine thread; the files are written on a worker thread and the command
// answers when it ends, with a finished job status, without taking the job slot. The time at
// which the export started is stored (in UTC) as the channel's last export only when nothing
// failed, so that an element whose file could not be written is taken again next time.

#include "domain/date_time.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "protocol/commands/unit_commands.hpp"
#include "protocol/replies/import_outputs.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::engine {

// {shared}/Config/Zentaro_Configuration.xml; none without a shared folder.
std::optional<std::filesystem::path> main_config_path(const Engine& engine);

// The acronym under which a channel's last export is kept: "" for the common channel (any
// case) and for a channel that does not resolve, else the channel's acronym.
std::string export_channel_acronym(const Engine& engine, std::string_view channel);

// The local date-time from which the channel's rows count as changed: the stored UTC time of
// its last export in local time; 00:00:00 of the current UTC date without a readable one.
domain::DateTime external_export_since(const Engine& engine, std::string_view channel);

// The export's part of "external_options": whether ExportDAT.txt was read and the user may
// export, its folders and the since of the next export.
protocol::ExternalExportInfo external_export_info(Engine& engine, const SessionContext& context);

// "external_export": answers later, once the worker has written the files.
EngineResult<protocol::ImportStatus> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::ExternalExport& command);

}  // namespace nuv::engine
