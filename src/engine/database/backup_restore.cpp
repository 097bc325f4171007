#include "engine/database/backup_restore.hpp"

#include "catalog/schema_swap.hpp"
#include "catalog/setup_and_users.hpp"
#include "catalog/tables_and_channels.hpp"
#include "catalog/users_and_rights.hpp"
#include "config/files.hpp"
#include "db/sql_text.hpp"
#include "config/open_folder.hpp"
#include "db/locks.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/identifiers.hpp"
#include "engine/core/sessions.hpp"
#include "engine/database/backup_reader.hpp"
#include "engine/database/client_tools.hpp"
#include "engine/database/commands.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/site/process_runner.hpp"
#include "engine/tools/commands.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace nuv::engine {

namespace fs = std::filesystem;
using protocol::DatabaseJobKind;

namespace backup_restore {
namespace {

constexpr std::string_view kBackupTimeFormat = "%d/%m/%Y %H:%M";

bool is_restore(const DatabaseJobData& job) { return job.kind == DatabaseJobKind::Restore; }

using domain::ascii_lower;

// The job's statements on the database; a job made without them has no server to restore into.
catalog::SchemaSwap& statements(const DatabaseJobData& job) {
    static catalog::SchemaSwap none;
    return job.schema_swap ? *job.schema_swap : none;
}

// The objects that keep a restore from its swap, as its message names them.
std::string names(const std::vector<catalog::UnmovableObject>& objects) {
    using Kind = catalog::UnmovableObject::Kind;
    std::vector<std::string> named;
    for (const catalog::UnmovableObject& object : objects) {
        std::string_view kind;
        switch (object.kind) {
        case Kind::View: kind = "vista"; break;
        case Kind::Trigger: kind = "trigger"; break;
        case Kind::Routine: kind = "routine"; break;
        case Kind::Event: kind = "evento"; break;
        case Kind::TableWithTrigger: kind = "tabella con trigger"; break;
        }
        named.push_back(fmt::format("{} {}", kind, object.name));
    }
    return domain::join_all(named, ", ");
}

// The tables of the scratch schema that take the live ones' place: all but the record locks.
// Those are the editing going on now, not data: a lock a user holds while the restore runs
// must hold after it, or a second user (of this server, the desktop program or the playout)
// gets a writable copy of a record the first is still editing, and one save is lost; the
// backup's rows are locks of editing long ended. So the live lock table stays as it is, rows
// and all, and the backup's goes with the scratch schema.
std::vector<std::string> tables_to_put_in_place(std::vector<std::string> loaded) {
    std::erase_if(loaded, [](const std::string& table) { return ascii_lower(table) == db::locks::kTable; });
    return loaded;
}

// The scratch schema, dropped when the value goes unless the swap released it to be dropped
// with the old tables.
class ScratchSchema {
public:
    ScratchSchema(const DatabaseJobData& job, std::string name) : job_(job), name_(std::move(name)) {}
    ScratchSchema(const ScratchSchema&) = delete;
    ScratchSchema& operator=(const ScratchSchema&) = delete;
    ~ScratchSchema() { (void)drop(); }

    const std::string& name() const { return name_; }
    // Left as it is when the value goes.
    void keep() { dropped_ = true; }

    // Drops it (on a connection of its own: the one that made it may be the one that
    // failed); the error text when that fails.
    std::optional<std::string> drop() {
        if (dropped_) return std::nullopt;
        if (auto done = statements(job_).drop_schema(job_.settings, name_); !done) return done.error().message();
        dropped_ = true;
        return std::nullopt;
    }

private:
    const DatabaseJobData& job_;
    std::string name_;
    bool dropped_ = false;
};

std::string not_touched(std::string_view why) {
    return fmt::format("ripristino non possibile, il database non è stato toccato: {}", why);
}

// What the backup reader refused, as the job's message says it.
std::string refused_backup(const database::BackupRefusal& refusal) {
    return not_touched(fmt::format("il backup contiene {} alla riga {}{}", refusal.what, refusal.line,
                                   refusal.foreign ? "; si possono ripristinare solo i backup fatti dal server" : ""));
}

// The version of the database server, as its executable comments compare it; the error
// text when it cannot be had.
Result<database::ServerVersion, std::string> server_version(const DatabaseJobData& job) {
    auto text = statements(job).server_version(job.settings);
    if (!text) return fail(text.error().message());
    if (auto parsed = database::parse_server_version(*text)) return *parsed;
    return fail(fmt::format("versione del server non riconosciuta: {}", *text));
}

// The backup file opened for reading beneath the backup folder, opened in turn beneath the
// shared folder: no link anywhere on the way, the file itself included (one planted there
// would have the server load, and name in its refusal, a file of its own computer); the error
// text otherwise.
Result<config::OpenedFile, std::string> open_backup_beneath(const config::OpenFolder& folder, const fs::path& path) {
    auto opened = folder.open_file(path.filename().string());
    if (!opened && opened.error().kind == config::ConfigError::Kind::Outside)
        return fail(fmt::format("{}: è un collegamento, non un file di backup", path.string()));
    if (!opened && (opened.error().error_number == EINVAL || opened.error().error_number == EISDIR))
        return fail(fmt::format("{}: non è un file di backup", path.string()));
    if (!opened) return fail(fmt::format("{}: {}", path.string(), opened.error().message()));
    if (!*opened) return fail(fmt::format("{}: {}", path.string(), os_error_text(ENOENT)));
    return std::move(**opened);
}

// The job's backup: the file the command that started it opened, or, for a job made without
// it, the file opened now.
Result<std::shared_ptr<const config::OpenedFile>, std::string> backup_of(const DatabaseJobData& job) {
    if (job.backup) return job.backup;
    auto folder = database::open_backup_folder(job.site.shared_folder, false);
    if (!folder) return fail(folder.error());
    config::OpenedFile opened = NUV_TRY(open_backup_beneath(*folder, job.backup_file));
    return std::make_shared<const config::OpenedFile>(std::move(opened));
}

// A backup read from its start up to the size it had when it was opened, one piece at a time,
// on its one descriptor: what is appended since is never read, and what is written over in
// place shows in the digest.
class BackupPieces {
public:
    explicit BackupPieces(const config::OpenedFile& file) : file_(file) {}

    // The next piece; empty past the end. The error text when it cannot be read, or when the
    // file now ends before that end (cut since it was opened).
    Result<std::string, std::string> next() {
        const std::uint64_t end = file_.size();
        if (offset_ >= end) return std::string();
        auto piece = file_.read_range(offset_, std::min<std::uint64_t>(kPiece, end - offset_));
        if (!piece) return fail(fmt::format("{}: {}", file_.path(), piece.error().message()));
        if (piece->empty()) return fail(std::string(kChanged));
        offset_ += piece->size();
        return std::move(*piece);
    }

    static constexpr std::string_view kChanged = "il file del backup è cambiato durante il ripristino: riprovare";

private:
    static constexpr std::uint64_t kPiece = 65536;
    const config::OpenedFile& file_;
    std::uint64_t offset_ = 0;
};

// What was read of a backup file: its size and a 64-bit FNV-1a hash of its bytes, so that the
// load finds whether the bytes it read are the ones that were checked.
struct BackupDigest {
    std::uint64_t size = 0;
    std::uint64_t hash = 14695981039346656037ull;

    void add(std::string_view bytes) {
        size += bytes.size();
        for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    friend bool operator==(const BackupDigest&, const BackupDigest&) = default;
};

// The end of the backup kept while it is read, for the closing line of a dump.
constexpr std::size_t kBackupEndKept = 4096;

// Reads the whole backup before anything is done: its digest, or the message of its refusal
// or of the reason it cannot be read. A dump without its closing line was cut short (a backup
// that a copy had not finished, or a dump stopped halfway) and would replace complete tables
// with missing ones. The load reads the same descriptor again up to the same end, stops at
// the same refusals, and at bytes that are not the ones checked.
Result<BackupDigest, std::string> check_backup(const config::OpenedFile& file, database::ServerVersion version) {
    database::BackupReader reader(version);
    BackupPieces pieces(file);
    BackupDigest digest;
    std::string load;
    std::string end;
    while (true) {
        auto piece = pieces.next();
        if (!piece) return fail(not_touched(piece.error()));
        load.clear();
        digest.add(*piece);
        end.append(*piece);
        if (end.size() > 2 * kBackupEndKept) end.erase(0, end.size() - kBackupEndKept);
        const std::optional<database::BackupRefusal> refusal = piece->empty() ? reader.finish(load) : reader.read(*piece, load);
        if (refusal) return fail(refused_backup(*refusal));
        if (!piece->empty()) continue;
        if (!database::dump_completed(std::string_view(end))) return fail(not_touched("il backup non è completo"));
        return digest;
    }
}

// What a load checks the file against: the server's version the reader reads it for, and the
// digest of the file as it was read whole.
struct LoadCheck {
    database::ServerVersion version;
    BackupDigest checked;
};

// Runs the mysql client, logged in with `login`, into the scratch schema on what the backup
// reader passes of the backup (on the file's bytes as they are, after the session settings,
// without a check), read from the descriptor that was checked up to the end that was checked;
// the error text of a failure. A refusal kills the client before it gets the refused
// statement's end, and before its input closes.
std::optional<std::string> run_load(const DatabaseJobData& job, const db::DbSettings& login, const std::string& scratch,
                                    const config::OpenedFile& file, const LoadCheck* check) {
    auto options_pipe = database::mysql_option_pipe(login);
    if (!options_pipe) return fmt::format("file delle opzioni: {}", options_pipe.error());
    BackupPieces pieces(file);
    std::optional<database::BackupReader> reader;
    if (check) reader.emplace(check->version);
    std::optional<database::BackupRefusal> refusal;
    std::optional<std::string> read_error;
    BackupDigest digest;
    bool began = false;
    bool ended = false;
    ProgramOptions options;
    options.limit = database::kClientToolLimit;
    options.pass_fd = options_pipe->read_end();
    options.die_with_server = true;
    options.input_source = [&]() -> InputPiece {
        InputPiece piece;
        if (ended) {
            piece.end = true;
            return piece;
        }
        auto got = pieces.next();
        if (!got) {
            read_error = got.error();
            piece.stop = true;
            return piece;
        }
        ended = got->empty();
        const std::string_view bytes = *got;
        if (!reader) {
            if (!began) piece.bytes = database::backup_load_preamble();
            began = true;
            piece.bytes += bytes;
            piece.end = ended;
            return piece;
        }
        digest.add(bytes);
        // Bytes other than the ones checked (written over in place meanwhile, or cut): their
        // end is never given, and nothing of them takes the live tables' place.
        if (ended && digest != check->checked) {
            read_error = std::string(BackupPieces::kChanged);
            piece.stop = true;
            return piece;
        }
        refusal = ended ? reader->finish(piece.bytes) : reader->read(bytes, piece.bytes);
        piece.stop = refusal.has_value();
        piece.end = ended && !piece.stop;
        if (piece.stop) piece.bytes.clear();
        return piece;
    };
    const ProgramRun run = run_program(database::mysql_load_arguments(job.mysql_client, scratch), options);
    if (!run.started) return fmt::format("{}: {}", job.mysql_client.string(), run.start_error);
    if (refusal) return refused_backup(*refusal);
    if (read_error) return not_touched(*read_error);
    if (run.succeeded()) return std::nullopt;
    const std::string status = run.wait_status ? exit_status_text(*run.wait_status) : std::string("senza stato");
    const std::string said = database::mask_password(database::mask_password(run.err, login.password), job.settings.password);
    return fmt::format("mysql non è terminato bene ({}): {}", status, said);
}

// Why a load is not confined to its scratch schema, as the job's message says it.
std::string not_confined(const DatabaseJobData& job, catalog::LackedPrivilege lacked) {
    std::string missing = "il privilegio CREATE USER";
    if (lacked == catalog::LackedPrivilege::GrantOption)
        missing = fmt::format("GRANT OPTION (con {}) sugli schemi {}%", catalog::kRestoreLoginPrivileges,
                              db::like_escape(catalog::scratch_schema_name(job.settings.schema, "")));
    return fmt::format("il backup è stato caricato senza un accesso limitato allo schema di appoggio, perché all'utente {} "
                       "del database manca {}",
                       job.settings.user, missing);
}

// Logs in the load as the restore's own login, made for it and dropped after it, whatever its
// end; or as the settings' user when that user cannot make such a login, which the answer's
// not_confined then says.
ScratchLoad load_into_scratch(const DatabaseJobData& job, const std::string& scratch, const config::OpenedFile& file,
                              const LoadCheck* check) {
    catalog::SchemaSwap& sql = statements(job);
    ScratchLoad load;
    const std::string password = random_hex_id();
    auto made = sql.create_restore_login(job.settings, scratch, password);
    if (!made) {
        load.failure = not_touched(made.error().message());
        load.login_left = true;
        return load;
    }
    if (const auto* lacked = std::get_if<catalog::LackedPrivilege>(&*made)) {
        load.not_confined = not_confined(job, *lacked);
        append_log_entry(job.site, domain::local_now(), job.user,
                         catalog::LogEntry{"", fmt::format("Restore loads without a login of its scratch schema {}: {}", scratch,
                                                           *load.not_confined),
                                           catalog::kLogKindFailure});
        load.failure = run_load(job, job.settings, scratch, file, check);
        return load;
    }
    const catalog::RestoreLogin& login = std::get<catalog::RestoreLogin>(*made);
    db::DbSettings as_login = job.settings;
    as_login.user = login.user;
    as_login.password = password;
    load.failure = run_load(job, as_login, scratch, file, check);
    if (auto dropped = sql.drop_restore_login(job.settings, login); !dropped) {
        load.login_left = true;
        append_log_entry(job.site, domain::local_now(), job.user,
                         catalog::LogEntry{"", fmt::format("Restore login {}@{} was not dropped: {}", login.user, login.host,
                                                           dropped.error().message()),
                                           catalog::kLogKindFailure});
    }
    return load;
}

// Whether the client knows --sandbox (older ones refuse the option).
bool client_has_sandbox(const fs::path& client) {
    ProgramOptions options;
    options.limit = std::chrono::seconds(30);
    options.die_with_server = true;
    return run_program({client.string(), "--no-defaults", "--local-infile=0", "--sandbox", "--version"}, options)
        .succeeded();
}

}  // namespace

}  // namespace backup_restore

// How a restore ended: the message of a failure (none when the backup's tables are in
// place), and why its load was not confined to the scratch schema, when it was not.
struct RestoreEnd {
    std::optional<std::string> failure;
    std::optional<std::string> not_confined;
};

// The load into a scratch schema and the swap, after the safety dump.
RestoreEnd restore_through_scratch_schema(const DatabaseJobData& job, const config::OpenedFile& file,
                                          const backup_restore::LoadCheck& check);

namespace backup_restore {
namespace {

// Removes the safety dumps of earlier restores past the kEarlierSafetyDumpsKept newest, each
// under its one name beneath the backup folder's descriptor (a link is never followed, nor is
// anything but a regular file of the copies' names removed), with a line in the engine log for
// each; a failure is logged, and the restore goes on.
void remove_older_safety_dumps(const DatabaseJobData& job, const config::OpenFolder& folder, std::string_view name) {
    const auto log = [&](std::string text, std::uint8_t kind) {
        append_log_entry(job.site, domain::local_now(), job.user, catalog::LogEntry{"", std::move(text), kind});
    };
    auto copies = database::older_copies(folder, name);
    if (!copies) return log(fmt::format("Earlier safety dumps were not removed: {}", copies.error()), catalog::kLogKindFailure);
    for (std::size_t i = kEarlierSafetyDumpsKept; i < copies->size(); ++i) {
        const std::string path = (folder.path() / (*copies)[i]).string();
        if (auto removed = folder.remove((*copies)[i]); !removed)
            log(fmt::format("Safety dump {} was not removed: {}", path, removed.error().message()), catalog::kLogKindFailure);
        else
            log(fmt::format("Safety dump {} of an earlier restore was removed", path), 0);
    }
}

RestoreEnd run_restore(const DatabaseJobData& job) {
    if (!client_has_sandbox(job.mysql_client))
        return RestoreEnd{fmt::format("{}: il client non ha l'opzione --sandbox, che impedisce al backup di eseguire "
                                      "comandi; aggiornarlo per ripristinare",
                                      job.mysql_client.string()),
                          std::nullopt};
    // The backup is read whole before the safety dump: a refusal costs nothing.
    auto version = server_version(job);
    if (!version) return RestoreEnd{not_touched(version.error()), std::nullopt};
    auto backup = backup_of(job);
    if (!backup) return RestoreEnd{not_touched(backup.error()), std::nullopt};
    const config::OpenedFile& file = **backup;
    auto checked = check_backup(file, *version);
    if (!checked) return RestoreEnd{checked.error(), std::nullopt};
    const std::optional<fs::path> safety = safety_dump_of(job.backup_folder, job.settings.schema);
    if (!safety) return RestoreEnd{"nome del database non valido: " + job.settings.schema, std::nullopt};
    auto folder = database::open_backup_folder(job.site.shared_folder, false);
    if (!folder)
        return RestoreEnd{fmt::format("backup di sicurezza non riuscito, niente ripristino: {}", folder.error()),
                          std::nullopt};
    const std::string safety_name = safety->filename().string();
    if (auto kept = database::keep_older_file(*folder, safety_name))
        return RestoreEnd{fmt::format("backup di sicurezza non riuscito, niente ripristino: {}", *kept), std::nullopt};
    if (auto failed = database::run_mysqldump(job.mysqldump, job.settings, *folder, safety_name))
        return RestoreEnd{fmt::format("backup di sicurezza non riuscito, niente ripristino: {}", *failed), std::nullopt};
    // Only once the new safety dump is complete do the older ones go.
    remove_older_safety_dumps(job, *folder, safety_name);
    return restore_through_scratch_schema(job, file, LoadCheck{*version, *checked});
}

void finish(const DatabaseJobData& job, bool ok, std::string message, const catalog::LogEntry& line) {
    append_log_entry(job.site, domain::local_now(), job.user, line);
    const std::lock_guard guard(job.outcome->lock);
    job.outcome->outcome = DatabaseJobOutcome{ok, std::move(message)};
}

// "database_info" after a restore that succeeded, once: users and rights read again and
// applied as every new snapshot is, so that the sessions of users the backup does not hold,
// or opened with a password it changes, end here (kept as the engine's snapshot alone, the
// tick would find nothing new and leave them open with the rights of no one); a failed read
// keeps the snapshot the engine has (an empty one would lift the login). Then every open
// grid's table announced as changed. `ended` is the outcome the same report shows, read
// once: the worker may end between two reads, and a report that shows the restore done must
// be the one that refreshed after it.
void refresh_after_restore(Engine& engine, const std::optional<DatabaseJobOutcome>& ended) {
    DatabaseJobSlot* slot = engine.database_job.get();
    if (!slot || slot->kind != DatabaseJobKind::Restore || slot->rights_reloaded) return;
    if (!ended || !ended->ok) return;
    slot->rights_reloaded = true;
    if (auto rights = users(engine).users_and_rights()) apply_users_to_sessions(engine, std::move(*rights));
    // Every table an open grid shows, once each, in the order of their names.
    std::map<std::string_view, catalog::TableRef> tables;
    for (const auto& [id, grid] : engine.open_grids)
        if (grid.table) tables.emplace(grid.table->name(), *grid.table);
    for (const auto& [name, table] : tables) notify_table_changed(engine, table);
}

}  // namespace

}  // namespace backup_restore

std::optional<fs::path> backup_file_of(const fs::path& folder, std::string_view schema) {
    return config::join_under(folder, {std::string(schema) + ".sql"});
}

std::optional<fs::path> safety_dump_of(const fs::path& folder, std::string_view schema) {
    return config::join_under(folder, {std::string(schema) + ".prima-del-ripristino.sql"});
}

ScratchLoad load_unread_into_scratch_schema(const DatabaseJobData& job, const std::string& scratch) {
    auto backup = backup_restore::backup_of(job);
    if (!backup) return ScratchLoad{backup_restore::not_touched(backup.error()), std::nullopt, false};
    return backup_restore::load_into_scratch(job, scratch, **backup, nullptr);
}

RestoreEnd restore_through_scratch_schema(const DatabaseJobData& job, const config::OpenedFile& file,
                                          const backup_restore::LoadCheck& check) {
    using namespace backup_restore;
    catalog::SchemaSwap& sql = statements(job);
    const std::string& live = job.settings.schema;
    std::optional<ScratchSchema> scratch;
    scratch.emplace(job, catalog::scratch_schema_name(live, random_hex_id().substr(0, 8)));
    if (auto made = sql.create_scratch_schema(job.settings, live, scratch->name()); !made)
        return RestoreEnd{not_touched(made.error().message()), std::nullopt};
    // The load may take long: no connection of ours waits meanwhile.
    const ScratchLoad load = load_into_scratch(job, scratch->name(), file, &check);
    // A login left behind goes at the next start, with the scratch schema it is named after.
    if (load.login_left) scratch->keep();
    const auto ended = [&](std::optional<std::string> failure) { return RestoreEnd{std::move(failure), load.not_confined}; };
    if (load.failure) return ended(load.failure);

    auto in_scratch = sql.base_tables(job.settings, scratch->name());
    if (!in_scratch) return ended(not_touched(in_scratch.error().message()));
    const std::vector<std::string> loaded = tables_to_put_in_place(std::move(*in_scratch));
    if (loaded.empty()) return ended(not_touched("il backup non contiene tabelle"));
    auto extra = sql.unmovable_objects(job.settings, scratch->name());
    if (!extra) return ended(not_touched(extra.error().message()));
    if (!extra->empty())
        return ended(not_touched(fmt::format("il backup contiene oggetti che non si possono spostare ({})", names(*extra))));
    std::set<std::string> loaded_names;
    for (const std::string& table : loaded) loaded_names.insert(ascii_lower(table));
    auto in_the_way = sql.live_objects_in_the_way(job.settings, live, loaded_names);
    if (!in_the_way) return ended(not_touched(in_the_way.error().message()));
    if (!in_the_way->empty())
        return ended(not_touched(fmt::format("il database ha oggetti che non si possono spostare ({})", names(*in_the_way))));
    auto live_list = sql.base_tables(job.settings, live);
    if (!live_list) return ended(not_touched(live_list.error().message()));
    std::set<std::string> live_tables;
    for (const std::string& table : *live_list) live_tables.insert(ascii_lower(table));
    auto swapped = sql.swap_tables(job.settings, live, scratch->name(), loaded, live_tables);
    if (!swapped) return ended(not_touched(swapped.error().message()));
    if (swapped->failure) {
        std::optional<std::string> failed = failed_swap_message(job, scratch->name(), swapped->moved, *swapped->failure);
        // What the swap moved aside stays in the scratch schema until the next start.
        if (failed && !failed->starts_with(not_touched(""))) scratch->keep();
        if (failed) return ended(failed);
    }
    // The old tables go with the scratch schema; a failed drop leaves them there, which the
    // log says, but the restore is done.
    if (auto left = scratch->drop())
        append_log_entry(job.site, domain::local_now(), job.user,
                         catalog::LogEntry{"", fmt::format("Scratch schema {} was not dropped: {}", scratch->name(), *left),
                                           catalog::kLogKindFailure});
    return ended(std::nullopt);
}

std::optional<std::string> failed_swap_message(const DatabaseJobData& job, std::string_view scratch,
                                               const std::vector<std::string>& moved, std::string_view error) {
    using namespace backup_restore;
    const std::optional<fs::path> safety = safety_dump_of(job.backup_folder, job.settings.schema);
    const std::string before = safety ? safety->string() : std::string();
    if (auto left = statements(job).all_tables(job.settings, scratch)) {
        std::set<std::string> in_scratch;
        for (const std::string& table : *left) in_scratch.insert(ascii_lower(table));
        const auto still = static_cast<std::size_t>(std::count_if(
            moved.begin(), moved.end(), [&](const std::string& table) { return in_scratch.contains(ascii_lower(table)); }));
        if (still == moved.size()) return not_touched(error);
        if (still == 0) return std::nullopt;
        return fmt::format("ripristino interrotto a metà dello scambio delle tabelle ({}): il database è cambiato "
                           "in parte; lo stato di prima è in {}",
                           error, before);
    }
    return fmt::format("ripristino interrotto durante lo scambio delle tabelle ({}): il database può essere cambiato; "
                       "lo stato di prima è in {}",
                       error, before);
}

void run_database_job(DatabaseJobData job) {
    using namespace backup_restore;
    // A program passed over is said after whatever the job came to.
    const std::string tool_note = job.tool_note ? "; " + *job.tool_note : std::string();
    if (!is_restore(job)) {
        // Written beneath the backup folder's descriptor: a folder swapped for a link since the
        // job was started leads the dump nowhere else.
        auto folder = database::open_backup_folder(job.site.shared_folder, false);
        std::optional<std::string> failed;
        if (!folder) failed = folder.error();
        else failed = database::run_mysqldump(job.mysqldump, job.settings, *folder, job.backup_file.filename().string());
        if (failed) {
            const std::string text = fmt::format("Schema backup failed: {}", *failed);
            finish(job, false, *failed + tool_note, catalog::LogEntry{"", text, catalog::kLogKindFailure});
        } else {
            finish(job, true, "Backup eseguito" + tool_note, catalog::LogEntry{"", "Schema backup has been created", 0});
        }
        return;
    }
    RestoreEnd end = run_restore(job);
    // And so is a load the database did not confine.
    const std::string unconfined = (end.not_confined ? "; " + *end.not_confined : std::string()) + tool_note;
    if (end.failure) {
        const std::string text = fmt::format("Database schema restoration failed: {}", *end.failure);
        finish(job, false, *end.failure + unconfined, catalog::LogEntry{"", text, catalog::kLogKindFailure});
        return;
    }
    const std::optional<fs::path> safety = safety_dump_of(job.backup_folder, job.settings.schema);
    finish(job, true,
           fmt::format("Ripristino eseguito dal backup del {} (lo stato di prima è in {}){}", job.backup_time,
                       safety ? safety->string() : std::string(), unconfined),
           catalog::LogEntry{"", fmt::format("Schema was restored to {}'s backup.", job.backup_time), 0});
}

void drop_left_scratch_schemas(catalog::SchemaSwap& sql, const Site& site) {
    if (!site.db_settings) return;
    const db::DbSettings& settings = *site.db_settings;
    const auto log = [&](std::string text, std::uint8_t kind) {
        append_log_entry(site, domain::local_now(), std::nullopt, catalog::LogEntry{"", std::move(text), kind});
    };
    auto drops = sql.drop_left_scratch_schemas(settings);
    if (!drops) {
        log(fmt::format("Scratch schema {}_ripristino_* was not dropped: {}", settings.schema, drops.error().message()),
            catalog::kLogKindFailure);
        return;
    }
    for (const catalog::SchemaDrop& drop : *drops) {
        if (drop.login_dropped) log(fmt::format("Restore login {} of an interrupted restore was dropped", drop.name), 0);
        if (drop.failure)
            log(fmt::format("Scratch schema {} was not dropped: {}", drop.name, *drop.failure), catalog::kLogKindFailure);
        else
            log(fmt::format("Scratch schema {} of an interrupted restore was dropped", drop.name), 0);
    }
}

bool is_temporary_of(std::string_view name, const fs::path& target) {
    // The writer's own name for the number 0, whose digits stand where any other number's do.
    const std::string zero = config::temporary_path(target, 0).filename().string();
    const std::size_t digits = zero.size() - std::string_view(".tmp").size() - 16;
    if (name.size() != zero.size() || name.substr(0, digits) != std::string_view(zero).substr(0, digits) ||
        !name.ends_with(".tmp"))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(digits), name.end() - 4,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void remove_partial_backups(const Site& site) {
    if (!site.db_settings) return;
    const fs::path folder = database::database_backup_folder(site.shared_folder);
    const std::optional<fs::path> backup = backup_file_of(folder, site.db_settings->schema);
    const std::optional<fs::path> safety = safety_dump_of(folder, site.db_settings->schema);
    if (!backup || !safety) return;
    const auto log = [&](std::string text, std::uint8_t kind) {
        append_log_entry(site, domain::local_now(), std::nullopt, catalog::LogEntry{"", std::move(text), kind});
    };
    // A station that never made a backup has no folder: nothing to say. Asked beneath the
    // shared folder held open, so that a link planted on the way (whatever it points to, or
    // nothing) is reported below as the folder not read, never followed.
    const auto shared = config::OpenFolder::open_root(site.shared_folder);
    if (!shared) return;
    const auto relative = config::relative_beneath(site.shared_folder, folder);
    if (!relative) return;
    if (const auto status = shared->status(*relative); status && !*status) return;
    // The folder opened once, no link on the way: the names listed are removed beneath it.
    auto opened = database::open_backup_folder(site.shared_folder, false);
    if (!opened)
        return log(fmt::format("Backup folder {} was not read: {}", folder.string(), opened.error()),
                   catalog::kLogKindFailure);
    auto entries = opened->entries();
    if (!entries)
        return log(fmt::format("Backup folder {} was not read: {}", folder.string(), entries.error().message()),
                   catalog::kLogKindFailure);
    for (const config::FolderEntry& entry : *entries) {
        if (entry.kind != config::FolderEntry::Kind::File) continue;
        if (!is_temporary_of(entry.name, *backup) && !is_temporary_of(entry.name, *safety)) continue;
        if (auto removed = opened->remove(entry.name))
            log(fmt::format("Partial file {} of an interrupted backup was removed", (folder / entry.name).string()), 0);
        else
            log(fmt::format("Partial file {} was not removed: {}", (folder / entry.name).string(),
                            removed.error().message()),
                catalog::kLogKindFailure);
    }
}

bool may_back_up(const Engine& engine, const SessionContext& context) {
    if (!engine.start.site || !engine.start.site->db_settings) return false;
    // A restore replaces every table and a backup the last backup: read-only rights show the
    // database tools, only the full right runs them.
    return !context.user || user_access(engine, *context.user, context.channel, "MENU-TOOLS-DATABASE") == Access::Full;
}

std::variant<std::int64_t, std::string> check_database_export(Engine& engine, const SessionContext& context) {
    if (!engine.start.site) return std::string("nessuna cartella condivisa");
    // The export rewrites the files the playout system reads offline: a right made read-only
    // (through the schedule's or the channel's) is no right to export.
    if (context.user && user_access(engine, *context.user, context.channel, "MENU-SCHEDULE-DATABASE") != Access::Full)
        return std::string("esportazione non permessa");
    const std::string_view channel = context.channel;
    if (channel.empty() || domain::equals_ascii_ci(channel, "CMN") || domain::equals_ascii_ci(channel, "ALL"))
        return std::string("scegliere un canale");
    const int mode = setup(engine).hosmer_mode(channel);
    if (mode == 0) return std::string("esportazione del database non attiva nella configurazione del canale");
    return std::int64_t{mode};
}

EngineResult<protocol::DatabaseInfo> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::DatabaseInfo&) {
    if (!can_use_database_tools(engine, context)) return fail(CommandError::invalid("strumenti del database non permessi"));
    std::optional<DatabaseJobOutcome> ended;
    if (const DatabaseJobSlot* slot = engine.database_job.get()) {
        const std::lock_guard guard(slot->outcome->lock);
        ended = slot->outcome->outcome;
    }
    backup_restore::refresh_after_restore(engine, ended);
    protocol::DatabaseInfo info;
    info.database = tables(engine).database_name();
    auto mode = check_database_export(engine, context);
    info.export_allowed = std::holds_alternative<std::int64_t>(mode);
    if (auto* reason = std::get_if<std::string>(&mode)) info.export_reason = std::move(*reason);
    info.backup = may_back_up(engine, context);
    if (!info.backup) return info;
    const fs::path folder = database::database_backup_folder(engine.start.site->shared_folder);
    // The backup folder held open: its files are looked at beneath it, never through a link.
    const auto opened = database::open_backup_folder(engine.start.site->shared_folder, false);
    if (const auto file = backup_file_of(folder, info.database); file && opened) {
        if (const auto modified = database::modified_time_and_size(*opened, file->filename().string())) {
            info.last_backup = modified->first;
            info.last_backup_size = modified->second;
        }
    }
    if (auto tool = database::find_mysql_tool(opened ? &*opened : nullptr, engine.start.site->shared_folder).tool)
        info.dump_tool = tool->string();
    if (const DatabaseJobSlot* slot = engine.database_job.get()) {
        protocol::DatabaseJob job;
        job.kind = slot->kind;
        job.started = slot->started;
        job.running = !ended;
        if (ended) {
            job.ok = ended->ok;
            job.message = std::move(ended->message);
        }
        info.job = std::move(job);
    }
    return info;
}

namespace backup_restore {
namespace {

// A small file of the backup folder, written as the backups are.
config::ConfigResult<void> write_backup_folder_file(const config::OpenFolder& folder, std::string_view name,
                                                    std::string_view text) {
    auto writer = NUV_TRY(config::AtomicFileWriter::create(folder, name, database::kBackupFileMode));
    NUV_TRY(writer.write(text));
    return writer.commit();
}

EngineResult<protocol::DatabaseInfo> start_job(Engine& engine, const SessionContext& context, DatabaseJobKind kind,
                                               const std::optional<std::string>& dump_tool, std::string_view confirm) {
    if (!may_back_up(engine, context)) return fail(CommandError::invalid("backup del database non permesso"));
    if (const DatabaseJobSlot* slot = engine.database_job.get()) {
        const std::lock_guard guard(slot->outcome->lock);
        if (!slot->outcome->outcome) return fail(CommandError::invalid("c'è già un backup o un ripristino in corso"));
    }
    const Site& site = *engine.start.site;
    const db::DbSettings& settings = *site.db_settings;
    const fs::path folder = database::database_backup_folder(site.shared_folder);
    auto opened = database::open_backup_folder(site.shared_folder, true);
    if (!opened) return fail(CommandError::invalid(opened.error()));
    const std::string_view typed = dump_tool ? domain::trim_white_space(*dump_tool) : std::string_view();
    if (!typed.empty()) {
        // Before the system is asked about the path, which it reads only up to a NUL.
        if (auto control = program_path_refusal(typed)) return fail(CommandError::invalid(std::move(*control)));
        const fs::path tool(typed);
        if (!database::is_executable_file(tool) || !database::is_dump_program_name(tool.filename().string()))
            return fail(CommandError::invalid(fmt::format("{}: non è {}", typed, "mysqldump")));
        if (database::lies_in_shared_folder(tool, site.shared_folder))
            return fail(CommandError::invalid(
                fmt::format("{}: sta nella cartella condivisa, da cui il server non avvia programmi", typed)));
        if (auto safe = database::program_safe_to_run(tool); !safe) return fail(CommandError::invalid(safe.error()));
        if (auto written = write_backup_folder_file(*opened, "mySqlDumpPath.cfg", typed); !written)
            return fail(CommandError::invalid(written.error().message()));
    }
    database::ToolLookup lookup = database::find_mysql_tool(&*opened, site.shared_folder);
    if (lookup.refusal) return fail(CommandError::invalid(std::move(*lookup.refusal)));
    const std::optional<fs::path>& mysqldump = lookup.tool;
    if (!mysqldump) return fail(CommandError::invalid(fmt::format("{} non trovato: indicarne il percorso", "mysqldump")));
    const std::optional<fs::path> backup_file = backup_file_of(folder, settings.schema);
    if (!backup_file) return fail(CommandError::invalid("nome del database non valido: " + settings.schema));
    // What runs is what was checked: the programs' real paths.
    auto dump_program = database::program_safe_to_run(*mysqldump);
    if (!dump_program) return fail(CommandError::invalid(dump_program.error()));
    const fs::path client = database::mysql_client_for(*mysqldump);
    fs::path client_program = client;
    // A restore's backup, opened here once: what this command checks is what the job loads.
    std::shared_ptr<const config::OpenedFile> backup;
    if (kind == DatabaseJobKind::Restore) {
        if (domain::trim_white_space(confirm) != settings.schema)
            return fail(CommandError::invalid("per ripristinare scrivere il nome del database"));
        auto found = opened->open_file(backup_file->filename().string());
        if (!found || !*found) return fail(CommandError::invalid("nessun backup da ripristinare"));
        if (!database::is_executable_file(client))
            return fail(CommandError::invalid(fmt::format("{} non trovato", client.string())));
        if (database::lies_in_shared_folder(client, site.shared_folder))
            return fail(CommandError::invalid(
                fmt::format("{}: sta nella cartella condivisa, da cui il server non avvia programmi", client.string())));
        auto safe_client = database::program_safe_to_run(client);
        if (!safe_client) return fail(CommandError::invalid(safe_client.error()));
        client_program = *safe_client;
        // A cut backup would replace complete tables with missing ones: said here at once, and
        // checked again by the job on every byte it loads.
        if (!database::dump_completed(**found)) return fail(CommandError::invalid("il backup non è completo"));
        backup = std::make_shared<const config::OpenedFile>(std::move(**found));
    }
    const auto modified =
        backup ? database::modified_time_and_size(*backup)
               : database::modified_time_and_size(*opened, backup_file->filename().string());

    auto outcome = std::make_shared<SharedDatabaseOutcome>();
    DatabaseJobData data{kind,
                         *dump_program,
                         client_program,
                         settings,
                         *backup_file,
                         folder,
                         site,
                         modified ? domain::format_date_time_pattern(modified->first, kBackupTimeFormat) : "",
                         context.user,
                         outcome,
                         schema_swap(engine)};
    data.backup = std::move(backup);
    if (lookup.passed_over) {
        data.tool_note = fmt::format("{}; usato {}", *lookup.passed_over, mysqldump->string());
        append_log_entry(site, domain::local_now(), context.user,
                         catalog::LogEntry{"", fmt::format("Program not run: {}", *lookup.passed_over), catalog::kLogKindFailure});
    }
    const domain::DateTime started = domain::local_now();
    try {
        std::thread(run_database_job, std::move(data)).detach();
    } catch (const std::system_error& failure) {
        // No worker: the slot stays as it was rather than report a job that never ends.
        return fail(CommandError::invalid(fmt::format("il lavoro non è partito: {}", failure.what())));
    }
    engine.database_job = std::make_shared<DatabaseJobSlot>(DatabaseJobSlot{kind, std::move(outcome), started, false});
    return handle(engine, context, protocol::command::DatabaseInfo{});
}

}  // namespace

}  // namespace backup_restore

EngineResult<protocol::DatabaseInfo> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::DatabaseBackup& command) {
    return backup_restore::start_job(engine, context, DatabaseJobKind::Backup, command.dump_tool, {});
}

EngineResult<protocol::DatabaseInfo> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::DatabaseRestore& command) {
    return backup_restore::start_job(engine, context, DatabaseJobKind::Restore, std::nullopt, command.confirm);
}

}  // namespace nuv::engine
