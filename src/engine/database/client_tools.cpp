#include "engine/database/client_tools.hpp"

#include "config/files.hpp"
#include "domain/text.hpp"
#include "engine/site/media_on_disk.hpp"
#include "engine/site/process_runner.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <tuple>

namespace nuv::engine::database {

namespace fs = std::filesystem;

namespace client_tools {
namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int value) : fd(value) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A quoted value of the option file: backslashes doubled first, then quotes escaped.
std::string quoted(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else out += c;
    }
    return out + '"';
}

// The longest option text a pipe takes at once: far more than any user, password and host.
constexpr std::size_t kLongestOptionText = 4096;

// The end of a dump kept while it is read, for its closing line.
constexpr std::size_t kDumpEndKept = 4096;

// The backup folder's file that names the dump program to run.
constexpr std::string_view kChosenToolFile = "mySqlDumpPath.cfg";

// The greatest {entry}/bin/mysqldump of the first installation folder that holds one.
std::optional<fs::path> installed_tool(const Environment& environment) {
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        const std::optional<std::string> value = environment(variable);
        if (!value || value->empty()) continue;
        for (const char* vendor : {"MySQL", "MariaDB"}) {
            const fs::path folder = fs::path(*value) / vendor;
            std::error_code error;
            fs::directory_iterator entries(folder, error);
            if (error) continue;
            std::optional<fs::path> best;
            for (; entries != fs::directory_iterator(); entries.increment(error)) {
                if (error) break;
                fs::path tool = entries->path() / "bin" / "mysqldump";
                if (is_executable_file(tool) && (!best || *best < tool)) best = std::move(tool);
            }
            if (best) return best;
        }
    }
    return std::nullopt;
}

// The local date and time of a file's time stamp; none when the system cannot tell it.
std::optional<domain::DateTime> local_time(const timespec& stamp) {
    std::tm local{};
    const std::time_t seconds = stamp.tv_sec;
    if (!::localtime_r(&seconds, &local)) return std::nullopt;
    domain::DateTime time;
    time.year = local.tm_year + 1900;
    time.month = static_cast<std::uint8_t>(local.tm_mon + 1);
    time.day = static_cast<std::uint8_t>(local.tm_mday);
    time.hour = static_cast<std::uint8_t>(local.tm_hour);
    time.minute = static_cast<std::uint8_t>(local.tm_min);
    time.second = static_cast<std::uint8_t>(std::min(local.tm_sec, 59));
    time.nanosecond = static_cast<std::uint32_t>(stamp.tv_nsec);
    return time;
}

}  // namespace

}  // namespace client_tools

Result<config::OpenFolder, std::string> open_backup_folder(const fs::path& shared_folder, bool make) {
    if (make) {
        // The shared folder is the administrator's: made as its path says, links and all.
        std::error_code ignored;
        fs::create_directories(shared_folder, ignored);
    }
    auto shared = config::OpenFolder::open_root(shared_folder);
    if (shared) shared = make ? shared->make_folders("Data/Database/Backup") : shared->folder("Data/Database/Backup");
    if (shared) return std::move(*shared);
    if (shared.error().kind == config::ConfigError::Kind::Outside) return fail(shared.error().message());
    return fail(fmt::format("{}: {}", database_backup_folder(shared_folder).string(), shared.error().message()));
}

fs::path database_backup_folder(const fs::path& shared_folder) { return shared_folder / "Data" / "Database" / "Backup"; }

Environment process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

bool is_executable_file(const fs::path& path) {
    if (!path.is_absolute()) return false;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

bool is_dump_program_name(std::string_view name) {
    return domain::equals_ascii_ci(name, "mysqldump") || domain::equals_ascii_ci(name, "mariadb-dump");
}

bool lies_in_shared_folder(const fs::path& program, const fs::path& shared_folder) {
    const std::optional<fs::path> shared = real_path(shared_folder);
    const std::optional<fs::path> folder = real_path(program.parent_path());
    const std::optional<fs::path> file = real_path(program);
    // What cannot be looked at is taken for the shared folder's.
    if (!shared || !folder || !file) return true;
    return lies_within(*folder, *shared) || lies_within(*file, *shared);
}

Result<fs::path, std::string> program_safe_to_run(const fs::path& program) {
    // First, so that no other refusal shows the path's control characters as they are.
    if (auto control = program_path_refusal(program.native())) return fail(std::move(*control));
    const auto refused = [&](std::string why) {
        return fail(fmt::format("{}: il server non lo avvia, perché {}", program.string(), why));
    };
    std::error_code error;
    const fs::path real = fs::canonical(program, error);
    if (error) return refused(error.message());
    const uid_t self = ::geteuid();
    // The real path's every component, the file first, each as it is (a link put there since
    // shows as one, which anyone may write).
    for (fs::path at = real;; at = at.parent_path()) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0) return refused(fmt::format("{}: {}", at.string(), os_error_text(errno)));
        if (info.st_uid != 0 && info.st_uid != self)
            return refused(fmt::format("{} appartiene a un altro utente (uid {})", at.string(), info.st_uid));
        // A folder with the sticky bit (/tmp), itself root's or ours, lets others add entries
        // of their own but not rename or remove the one below it on this path, which is
        // root's or ours too: nobody else can put another program in its place.
        const bool sticky_folder = at != real && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
        if (((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky_folder) || S_ISLNK(info.st_mode))
            return refused(fmt::format("{} può essere scritto da altri utenti", at.string()));
        if (at == at.parent_path()) break;
    }
    return real;
}

namespace client_tools {
namespace {

// What the backup folder's file names, read beneath the folder held open (a link there is
// no file); none without a folder, a file, or with bytes that are no UTF-8.
std::optional<std::string> chosen_tool_text(const config::OpenFolder* backup_folder) {
    if (!backup_folder) return std::nullopt;
    auto chosen = backup_folder->read_whole_file(kChosenToolFile, 64 * 1024);
    if (!chosen || !*chosen || !domain::is_valid_utf8(**chosen)) return std::nullopt;
    return std::move(**chosen);
}

}  // namespace
}  // namespace client_tools

std::vector<fs::path> mysql_tool_candidates(const config::OpenFolder* backup_folder, const Environment& environment) {
    std::vector<fs::path> candidates;
    const auto keep = [&](fs::path place) {
        if (place.is_absolute()) candidates.push_back(std::move(place));
    };
    if (const std::optional<std::string> chosen = client_tools::chosen_tool_text(backup_folder)) {
        const std::string_view path = domain::trim_white_space(*chosen);
        if (!path.empty()) keep(fs::path(path));
    }
    if (const std::optional<std::string> mysql = environment("mysql"); mysql && !mysql->empty()) {
        const fs::path named(*mysql);
        if (named.has_filename()) keep(named.parent_path() / "mysqldump");
    }
    if (const std::optional<std::string> path = environment("PATH")) {
        std::string_view entries = *path;
        while (true) {
            const std::size_t end = std::min(entries.find(':'), entries.size());
            // An empty entry would be the working folder: whatever lies there is not a tool
            // anyone installed.
            if (end > 0) keep(fs::path(entries.substr(0, end)) / "mysqldump");
            if (end == entries.size()) break;
            entries.remove_prefix(end + 1);
        }
    }
    if (std::optional<fs::path> installed = client_tools::installed_tool(environment)) keep(std::move(*installed));
    return candidates;
}

ToolLookup find_mysql_tool(const config::OpenFolder* backup_folder, const fs::path& shared_folder,
                           const Environment& environment) {
    // A program named by the shared folder's own file: anyone at the station may have written
    // it, so it runs only when it is a dump program installed on this computer.
    const fs::path chosen_file =
        backup_folder ? backup_folder->path() / client_tools::kChosenToolFile : fs::path(client_tools::kChosenToolFile);
    const std::vector<fs::path> candidates = mysql_tool_candidates(backup_folder, environment);
    const std::optional<std::string> chosen = client_tools::chosen_tool_text(backup_folder);
    const bool has_chosen =
        chosen && !candidates.empty() && candidates.front() == fs::path(domain::trim_white_space(*chosen));
    std::optional<std::string> passed_over;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const fs::path& candidate = candidates[i];
        // Looked at before anything asks the system about the path, which would read it only up
        // to a NUL: the file that named it is what to correct.
        if (auto control = program_path_refusal(candidate.native())) {
            if (i == 0 && has_chosen) return {std::nullopt, fmt::format("{}: {}", chosen_file.string(), *control)};
            continue;
        }
        if (!is_executable_file(candidate)) continue;
        const bool named = is_dump_program_name(candidate.filename().string());
        const bool shared = lies_in_shared_folder(candidate, shared_folder);
        if (named && !shared) {
            auto safe = program_safe_to_run(candidate);
            if (safe) return {candidate, std::nullopt, std::move(passed_over)};
            // The station's file that named it is said first: that is what to correct.
            if (!passed_over)
                passed_over = i == 0 && has_chosen ? fmt::format("{}: {}", chosen_file.string(), safe.error())
                                                   : std::move(safe).error();
            continue;
        }
        if (i > 0 || !has_chosen) continue;
        if (!named)
            return {std::nullopt, fmt::format("{}: {} non è mysqldump né mariadb-dump; indicare il percorso di mysqldump "
                                              "installato sul server",
                                              chosen_file.string(), candidate.string())};
        return {std::nullopt, fmt::format("{}: {} sta nella cartella condivisa, da cui il server non avvia programmi; "
                                          "indicare il percorso di mysqldump installato sul server",
                                          chosen_file.string(), candidate.string())};
    }
    return {std::nullopt, std::nullopt, std::move(passed_over)};
}

fs::path mysql_client_for(const fs::path& mysqldump) {
    const bool mariadb = domain::equals_ascii_ci(mysqldump.filename().string(), "mariadb-dump");
    return mysqldump.parent_path() / (mariadb ? "mariadb" : "mysql");
}

std::string mysql_option_text(const db::DbSettings& settings) {
    return fmt::format("[client]\nuser={}\npassword={}\nhost={}\nport={}\n", client_tools::quoted(settings.user),
                       client_tools::quoted(settings.password), client_tools::quoted(settings.host), settings.port);
}

OptionPipe::~OptionPipe() {
    if (read_end_ >= 0) ::close(read_end_);
}

std::string OptionPipe::argument() { return "--defaults-extra-file=/dev/fd/3"; }

Result<OptionPipe, std::string> mysql_option_pipe(const db::DbSettings& settings) {
    const std::string text = mysql_option_text(settings);
    if (text.size() > client_tools::kLongestOptionText) return fail(std::string("testo delle opzioni troppo lungo"));
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return fail(os_error_text(errno));
    OptionPipe pipe(ends[0]);
    const client_tools::Fd write_end(ends[1]);
    // The whole text fits in the pipe: written at once, and the write end closed, the client
    // reads it and then its end.
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t written = ::write(write_end.fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return fail(os_error_text(written < 0 ? errno : EIO));
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return pipe;
}

std::vector<std::string> mysql_load_arguments(const fs::path& client, std::string_view schema) {
    return {client.string(), OptionPipe::argument(), "--local-infile=0", "--sandbox", "--one-database",
            "--default-character-set=utf8mb4", std::string(schema)};
}

std::string mask_password(std::string_view bytes, std::string_view password) {
    const std::string text = domain::to_valid_utf8(bytes);
    std::string joined;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (domain::trim_white_space(line).empty()) continue;
        if (!joined.empty()) joined += " | ";
        joined += line;
    }
    if (password.empty()) return joined;
    std::string masked;
    std::size_t from = 0;
    for (std::size_t at = joined.find(password); at != std::string::npos; at = joined.find(password, from)) {
        masked.append(joined, from, at - from);
        masked += "***";
        from = at + password.size();
    }
    masked.append(joined, from);
    return masked;
}

bool dump_completed(std::string_view bytes) {
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r' || bytes.back() == ' ' || bytes.back() == '\t'))
        bytes.remove_suffix(1);
    const std::size_t line = bytes.rfind('\n');
    return bytes.substr(line == std::string_view::npos ? 0 : line + 1).starts_with(kDumpCompleted);
}

bool dump_completed(const config::OpenedFile& file) {
    auto end = file.read_end(client_tools::kDumpEndKept);
    return end && dump_completed(std::string_view(end->bytes));
}

std::optional<std::string> run_mysqldump(const fs::path& mysqldump, const db::DbSettings& settings,
                                         const config::OpenFolder& folder, std::string_view name) {
    const fs::path target = folder.path() / name;
    auto options_pipe = mysql_option_pipe(settings);
    if (!options_pipe) return fmt::format("file delle opzioni: {}", options_pipe.error());
    auto writer = config::AtomicFileWriter::create(folder, name, kBackupFileMode);
    if (!writer) return fmt::format("{}: {}", target.string(), writer.error().message());
    // The dump comes through a pipe into the writer: mysqldump's own --result-file would
    // follow a link planted at its name.
    std::optional<std::string> write_error;
    std::string end;
    ProgramOptions options;
    options.limit = kClientToolLimit;
    options.pass_fd = options_pipe->read_end();
    options.die_with_server = true;
    options.out_sink = [&](std::string_view piece) {
        if (write_error) return;
        if (auto written = writer->write(piece); !written) write_error = written.error().message();
        end.append(piece);
        if (end.size() > 2 * client_tools::kDumpEndKept) end.erase(0, end.size() - client_tools::kDumpEndKept);
    };
    const ProgramRun run = run_program({mysqldump.string(), OptionPipe::argument(), "-f", settings.schema}, options);
    if (!run.started) return fmt::format("{}: {}", mysqldump.string(), run.start_error);
    if (write_error) return fmt::format("{}: {}", target.string(), *write_error);
    if (run.succeeded() && writer->size() > 0 && dump_completed(std::string_view(end))) {
        if (auto committed = writer->commit(); !committed)
            return fmt::format("{}: {}", target.string(), committed.error().message());
        return std::nullopt;
    }
    const std::string status = run.wait_status ? exit_status_text(*run.wait_status) : std::string("senza stato");
    return fmt::format("mysqldump non è terminato bene ({}): {}", status, mask_password(run.err, settings.password));
}

std::optional<std::pair<domain::DateTime, std::uint64_t>> modified_time_and_size(const config::OpenedFile& file) {
    auto info = file.status();
    if (!info) return std::nullopt;
    const std::optional<domain::DateTime> time = client_tools::local_time(info->st_mtim);
    if (!time) return std::nullopt;
    return std::pair{*time, static_cast<std::uint64_t>(info->st_size)};
}

std::optional<std::pair<domain::DateTime, std::uint64_t>> modified_time_and_size(const config::OpenFolder& folder,
                                                                           std::string_view name) {
    auto file = folder.open_file(name);
    if (!file || !*file) return std::nullopt;
    return modified_time_and_size(**file);
}

std::optional<std::string> keep_older_file(const config::OpenFolder& folder, std::string_view name) {
    const fs::path path = folder.path() / name;
    auto status = folder.status(name);
    if (!status) return fmt::format("{}: {}", path.string(), status.error().message());
    if (!*status) return std::nullopt;
    const std::optional<domain::DateTime> modified = client_tools::local_time((*status)->st_mtim);
    const std::string stamp =
        modified ? domain::format_date_time_pattern(*modified, "%Y-%m-%d_%H-%M-%S") : std::string("senza-data");
    const std::string stem = path.stem().string();
    const std::string extension = path.extension().string();
    for (int copy = 1; copy < 1000; ++copy) {
        const std::string suffix = copy == 1 ? stamp : fmt::format("{}-{}", stamp, copy);
        auto moved = folder.rename(name, folder, fmt::format("{}.{}{}", stem, suffix, extension), false);
        if (moved) return std::nullopt;
        if (moved.error().error_number != EEXIST) return fmt::format("{}: {}", path.string(), moved.error().message());
    }
    return fmt::format("{}: troppe copie con la stessa data", path.string());
}

Result<std::vector<std::string>, std::string> older_copies(const config::OpenFolder& folder, std::string_view name) {
    const fs::path path = folder.path() / name;
    const std::string prefix = path.stem().string() + ".";
    const std::string extension = path.extension().string();
    auto entries = folder.entries();
    if (!entries) return fail(fmt::format("{}: {}", folder.path().string(), entries.error().message()));
    // (dated, the date as written, the copy's number, its name): the date's fields are written
    // with their leading zeros, so its text sorts as the date does.
    using Copy = std::tuple<bool, std::string, std::uint64_t, std::string>;
    std::vector<Copy> copies;
    for (const config::FolderEntry& entry : *entries) {
        const std::string_view entry_name = entry.name;
        if (entry.kind != config::FolderEntry::Kind::File || entry_name.size() <= prefix.size() + extension.size() ||
            !entry_name.starts_with(prefix) || !entry_name.ends_with(extension))
            continue;
        std::string_view suffix = entry_name.substr(prefix.size(), entry_name.size() - prefix.size() - extension.size());
        constexpr std::string_view kPattern = "0000-00-00_00-00-00";
        constexpr std::string_view kUndated = "senza-data";
        std::string_view stamp;
        if (suffix.starts_with(kUndated)) {
            stamp = suffix.substr(0, kUndated.size());
        } else if (suffix.size() >= kPattern.size() &&
                   std::equal(kPattern.begin(), kPattern.end(), suffix.begin(), [](char pattern, char c) {
                       return pattern == '0' ? c >= '0' && c <= '9' : c == pattern;
                   })) {
            stamp = suffix.substr(0, kPattern.size());
        } else {
            continue;
        }
        const std::string_view rest = suffix.substr(stamp.size());
        std::uint64_t number = 1;
        if (!rest.empty()) {
            const std::string_view digits = rest.substr(1);
            if (rest.front() != '-' || digits.empty() || digits.size() > 9 ||
                !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            number = std::stoull(std::string(digits));
        }
        copies.emplace_back(stamp != kUndated, std::string(stamp), number, entry.name);
    }
    std::sort(copies.begin(), copies.end(), std::greater<>());
    std::vector<std::string> names;
    for (Copy& copy : copies) names.push_back(std::move(std::get<3>(copy)));
    return names;
}

}  // namespace nuv::engine::database
