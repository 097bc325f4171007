#pragma once
// The commands of the tools menu: the log viewer, the pre-listening of material, setup
// sheets and general settings, users' rights, and the database tools.

#include "domain/date.hpp"
#include "domain/value.hpp"
#include "protocol/requests/import_records.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/wire/wire_types.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

namespace command {

// The computers and days of a log source's files in the year of `date`. `machine` names a
// folder of the logs: a path is built from it only through join_under.
struct LogDays {
    LogSource source = LogSource::Velmo;
    domain::Date date;
    std::optional<std::string> machine;  // none: the engine chooses
};

// `machine` names a folder of the logs: a path is built from it only through join_under.
struct LogRead {
    LogSource source = LogSource::Velmo;
    domain::Date date;
    std::string machine;
};

struct Play {
    std::string table;
    std::int64_t id = 0;
};

struct PlayRow {
    std::uint64_t sheet = 0;
    std::int64_t key = 0;
};

// The item that the sheet's values describe at this moment, saved or not.
struct PlaySheet {
    std::uint64_t sheet = 0;
    FieldValueMap values;
};

struct PlayFile {
    std::string token;  // as the engine's play item gave it
};

struct SaveSetup {
    std::uint64_t sheet = 0;
    FieldValueMap values;
};

// A connection to try without saving anything.
struct TestDbConnection {
    std::string server;
    std::uint16_t port = 0;
    std::string user;
    std::optional<std::string> password;  // none: the saved settings' password
    std::string schema;
    std::uint64_t timeout = 0;  // seconds; 0: the engine's default; kept as sent, the engine caps it
};

struct RightsSendOptions {
    std::uint64_t grid = 0;
};

struct SendRights {
    std::uint64_t grid = 0;
    std::vector<domain::Value> ids;
    std::optional<std::string> user;
    std::vector<std::string> channels;
};

// `dump_tool` is the path of a program the engine would run, kept as sent: it is checked
// before it is kept or run.
struct DatabaseBackup {
    std::optional<std::string> dump_tool;
};

struct DatabaseRestore {
    std::string confirm;  // the database's name, typed as a confirmation
};

}  // namespace command

NUV_DESCRIBE_FORM(command, LogDays,
    required("source", &Form::source),
    required("date", &Form::date),
    defaulted("machine", &Form::machine))
NUV_DESCRIBE_FORM(command, LogRead,
    required("source", &Form::source),
    required("date", &Form::date),
    required("machine", &Form::machine))
NUV_DESCRIBE_FORM(command, Play, required("table", &Form::table), required("id", &Form::id))
NUV_DESCRIBE_FORM(command, PlayRow, required("sheet", &Form::sheet), required("key", &Form::key))
NUV_DESCRIBE_FORM(command, PlaySheet, required("sheet", &Form::sheet), required("values", &Form::values))
NUV_DESCRIBE_FORM(command, PlayFile, required("token", &Form::token))
NUV_DESCRIBE_FORM(command, SaveSetup, required("sheet", &Form::sheet), required("values", &Form::values))
NUV_DESCRIBE_FORM(command, TestDbConnection,
    required("server", &Form::server),
    required("port", &Form::port),
    required("user", &Form::user),
    defaulted("password", &Form::password),
    required("schema", &Form::schema),
    defaulted("timeout", &Form::timeout))
NUV_DESCRIBE_FORM(command, RightsSendOptions, required("grid", &Form::grid))
NUV_DESCRIBE_FORM(command, SendRights,
    required("grid", &Form::grid),
    required("ids", &Form::ids),
    defaulted("user", &Form::user),
    defaulted("channels", &Form::channels))
NUV_DESCRIBE_FORM(command, DatabaseBackup, defaulted("dump_tool", &Form::dump_tool))
NUV_DESCRIBE_FORM(command, DatabaseRestore, required("confirm", &Form::confirm))

}  // namespace nuv::protocol
