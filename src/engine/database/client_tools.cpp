#include "engine/database/client_tools.hpp"

#include "config/files.hpp"
#include "domain/text.hpp"
#include "engine/core/identifiers.hpp"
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

namespace nuv::engine::database {

namespace fs = std::filesystem;

namespace client_tools {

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

// Writes all of `bytes`, going on after interrupted and partial writes; the error number of
// a failure (EIO for a write that stores nothing), 0 when all went.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Puts a file's content, then its folder's entry, on disk; the error number of a failure.
int flush_to_disk(const fs::path& path) {
    const Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0 || ::fsync(file.fd) != 0) return errno;
    return 0;
}

void flush_folder(const fs::path& folder) {
    const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) (void)::fsync(dir.fd);
}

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

}  // namespace client_tools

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

bool is_mysqldump_name(std::string_view name) { return domain::equals_ascii_ci(name, "mysqldump"); }

std::vector<fs::path> mysql_tool_candidates(const fs::path& backup_folder, const Environment& environment) {
    std::vector<fs::path> candidates;
    const auto keep = [&](fs::path place) {
        if (place.is_absolute()) candidates.push_back(std::move(place));
    };
    auto chosen = config::read_whole_file(backup_folder / "mySqlDumpPath.cfg", 64 * 1024);
    if (chosen && *chosen && domain::is_valid_utf8(**chosen)) {
        const std::string_view path = domain::trim_white_space(**chosen);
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

std::optional<fs::path> find_mysql_tool(const fs::path& backup_folder, const Environment& environment) {
    for (fs::path& candidate : mysql_tool_candidates(backup_folder, environment))
        if (is_executable_file(candidate)) return std::move(candidate);
    return std::nullopt;
}

fs::path mysql_client_for(const fs::path& mysqldump) { return mysqldump.parent_path() / "mysql"; }

std::string mysql_option_text(const db::DbSettings& settings) {
    return fmt::format("[client]\nuser={}\npassword={}\nhost={}\nport={}\n", client_tools::quoted(settings.user),
                       client_tools::quoted(settings.password), client_tools::quoted(settings.host), settings.port);
}

OptionFile::~OptionFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

std::string OptionFile::argument() const { return "--defaults-extra-file=" + path_.string(); }

Result<OptionFile, std::string> write_mysql_defaults_file(const db::DbSettings& settings, const Environment& environment) {
    const std::optional<std::string> tmpdir = environment("TMPDIR");
    const fs::path folder = tmpdir && !tmpdir->empty() ? fs::path(*tmpdir) : fs::path("/tmp");
    const fs::path path = folder / fmt::format("nuv-db-{}-{}.cnf", ::getpid(), random_hex_id());
    const client_tools::Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.fd < 0) return fail(os_error_text(errno));
    // From here on the file exists and is removed on every way out but success.
    OptionFile written(path);
    if (const int error = client_tools::write_all(file.fd, mysql_option_text(settings)); error != 0)
        return fail(os_error_text(error));
    return written;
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

bool dump_completed(const fs::path& path) {
    auto end = config::read_file_end(path, 4096);
    if (!end || !*end) return false;
    std::string_view bytes = (*end)->bytes;
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r' || bytes.back() == ' ' || bytes.back() == '\t'))
        bytes.remove_suffix(1);
    const std::size_t line = bytes.rfind('\n');
    return bytes.substr(line == std::string_view::npos ? 0 : line + 1).starts_with(kDumpCompleted);
}

fs::path dump_part_path(const fs::path& target) {
    fs::path part = target;
    return part.replace_extension(".sql.part");
}

std::optional<std::string> run_mysqldump(const fs::path& mysqldump, const db::DbSettings& settings,
                                         const fs::path& target) {
    auto option = write_mysql_defaults_file(settings);
    if (!option) return fmt::format("file delle opzioni: {}", option.error());
    const fs::path part = dump_part_path(target);
    ProgramOptions options;
    options.limit = kClientToolLimit;
    const ProgramRun run = run_program(
        {mysqldump.string(), option->argument(), "-f", "--result-file=" + part.string(), settings.schema}, options);
    if (!run.started) return fmt::format("{}: {}", mysqldump.string(), run.start_error);
    std::error_code error;
    const bool written = run.succeeded() && fs::file_size(part, error) > 0 && !error && dump_completed(part);
    if (written) {
        if (const int flushed = client_tools::flush_to_disk(part); flushed != 0)
            return fmt::format("{}: {}", part.string(), os_error_text(flushed));
        if (::rename(part.c_str(), target.c_str()) != 0) return fmt::format("{}: {}", target.string(), os_error_text(errno));
        client_tools::flush_folder(target.parent_path());
        return std::nullopt;
    }
    fs::remove(part, error);
    const std::string status = run.wait_status ? exit_status_text(*run.wait_status) : std::string("senza stato");
    return fmt::format("mysqldump non è terminato bene ({}): {}", status, mask_password(run.err, settings.password));
}

std::optional<std::pair<domain::DateTime, std::uint64_t>> modified_time_and_size(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    std::tm local{};
    const std::time_t seconds = info.st_mtim.tv_sec;
    if (!::localtime_r(&seconds, &local)) return std::nullopt;
    domain::DateTime time;
    time.year = local.tm_year + 1900;
    time.month = static_cast<std::uint8_t>(local.tm_mon + 1);
    time.day = static_cast<std::uint8_t>(local.tm_mday);
    time.hour = static_cast<std::uint8_t>(local.tm_hour);
    time.minute = static_cast<std::uint8_t>(local.tm_min);
    time.second = static_cast<std::uint8_t>(std::min(local.tm_sec, 59));
    time.nanosecond = static_cast<std::uint32_t>(info.st_mtim.tv_nsec);
    return std::pair{time, static_cast<std::uint64_t>(info.st_size)};
}

std::optional<std::string> keep_older_file(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) return std::nullopt;
    const auto modified = modified_time_and_size(path);
    const std::string stamp =
        modified ? domain::format_date_time_pattern(modified->first, "%Y-%m-%d_%H-%M-%S") : std::string("senza-data");
    const std::string stem = path.stem().string();
    const std::string extension = path.extension().string();
    for (int copy = 1; copy < 1000; ++copy) {
        const std::string suffix = copy == 1 ? stamp : fmt::format("{}-{}", stamp, copy);
        const fs::path aside = path.parent_path() / fmt::format("{}.{}{}", stem, suffix, extension);
        if (fs::exists(fs::symlink_status(aside, error))) continue;
        if (::rename(path.c_str(), aside.c_str()) != 0) return fmt::format("{}: {}", path.string(), os_error_text(errno));
        return std::nullopt;
    }
    return fmt::format("{}: troppe copie con la stessa data", path.string());
}

}  // namespace nuv::engine::database
