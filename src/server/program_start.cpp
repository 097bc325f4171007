/*
 * Takes the server from its arguments to a running service or a finished generation run.
 * run_program prepares the process, reads the command line and has load_memory_catalog or
 * load_installation build a StartConfig. That is moved into generate, which works on the calling
 * thread, or into serve, which starts the engine thread and the web server and then waits. A fatal
 * problem while loading ends the process through exit_with_error, so the loaders return only with
 * a complete configuration. Findings are told on the standard output, errors on the standard
 * error.
 */
#include "server/program_start.hpp"

#include "catalog/channels/channel_scope.hpp"
#include "catalog/memory/catalog_file.hpp"
#include "catalog/memory/demo_catalog.hpp"
#include "catalog/mysql/core/mysql_catalog.hpp"
#include "config/broadcast_address.hpp"
#include "config/channel_kind.hpp"
#include "config/configuration.hpp"
#include "config/folders.hpp"
#include "config/language_table.hpp"
#include "domain/text.hpp"
#include "engine/host/engine_thread.hpp"
#include "engine/host/snapshot.hpp"
#include "engine/core/identifiers.hpp"
#include "engine/site/media_tools.hpp"
#include "engine/site/process_runner.hpp"
#include "server/run_generate.hpp"
#include "server/web_client.hpp"
#include "server/web_server.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace nuv::server {

namespace {

constexpr std::string_view kDefaultRoot = "/var/lib/corvessa";
// Songs in the demonstration catalog when the command line gives no number, which includes the
// fallback from load_installation.
constexpr std::uint64_t kDefaultDemoRows = 20'000;

// One summary line, on the standard output at once: scripts and services wait for the
// lines as they come. A closed standard output is no reason to stop (SIGPIPE is ignored).
void say(const std::string& line) {
    // The caller supplies the newline. Writing by length needs no terminator.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// Ends the process at once with `code`, after the outputs are flushed, without running the
// destructors of objects that running threads still use.
[[noreturn]] void end_now(int code) {
    // _Exit does not flush the C streams, so anything still buffered would be lost without these
    // two calls.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

// Code 2 stands for a start that could not be configured; serve uses 1 for a failure while
// starting or running the service. As this never returns, callers may use a result right after
// testing it.
[[noreturn]] void exit_with_error(const std::string& message) {
    std::fputs((message + "\n").c_str(), stderr);
    end_now(2);
}

std::optional<std::string> environment_text(const char* name) {
    const char* value = std::getenv(name);
    // Unset, empty and non-UTF-8 values are all treated as absent, without a message.
    if (value == nullptr || *value == '\0' || !domain::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

std::string_view length_format_name(domain::LengthFormat format) {
    switch (format) {
    case domain::LengthFormat::Millisecond: return "Millisecond";
    case domain::LengthFormat::FramePal: return "FramePal";
    case domain::LengthFormat::FrameNtsc: return "FrameNtsc";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new format is not handled.
    return "Millisecond";
}

// The whole content of a file, or the system's reason ("No such file or directory (os
// error 2)"). Only a regular file is read: a FIFO named by mistake would never end.
Result<std::string, std::string> read_file_text(const std::string& path) {
    // With O_NONBLOCK, opening a FIFO that has no writer returns at once instead of hanging, and
    // the check below can then refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(engine::os_error_text(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // info starts zeroed, so after a failed fstat the folder test is false and errno gives the
        // reason. The value is taken before close, which may change errno.
        const int error = S_ISDIR(info.st_mode) ? EISDIR : (errno != 0 ? errno : EINVAL);
        ::close(fd);
        return fail(engine::os_error_text(error));
    }
    std::string text;
    // The size only saves reallocations. The loop reads until the end of the file, so one that
    // grows meanwhile is still read to its end.
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any byte arrived; nothing is lost by trying again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int error = errno;
            ::close(fd);
            return fail(engine::os_error_text(error));
        }
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
}

// The summary line of the media tools.
std::string media_tools_line(const engine::MediaTools& tools) {
    if (tools.ffmpeg && tools.ffprobe) return "Importazione: " + *tools.ffmpeg + " e " + *tools.ffprobe + "\n";
    // Both tools together were handled above, so from here on finding one means that the other is
    // missing.
    if (tools.ffprobe)
        return "Importazione: " + *tools.ffprobe + " (ffmpeg non trovato: niente conversioni né copertine)\n";
    if (tools.ffmpeg)
        return "Importazione: " + *tools.ffmpeg + " (ffprobe non trovato: dati dei media letti con ffmpeg -i)\n";
    return "Importazione: ffmpeg non trovato (--ffmpeg): i file si importano senza durata né dati del video\n";
}

// Steps 5 to 20 of the start on the station's installation: the configuration, the
// database, and the summary lines of what was found. Falls back to the demonstration
// catalog when no installation is configured.
engine::StartConfig load_installation(const CommandLine& line, const std::string& computer) {
    config::Folders folders;
    folders.root = line.root.value_or(std::string(kDefaultRoot));
    folders.computer = computer;
    // The shared folder comes from the option first, then from the common configuration under the
    // root. With neither, the demonstration catalog is loaded and its summary line says why.
    if (line.shared) {
        folders.shared = *line.shared;
    } else if (auto shared = config::shared_folder_from_common(folders.root)) {
        folders.shared = std::move(*shared);
    } else {
        const std::string common = (std::filesystem::path(folders.root) / "Common_Configuration.xml").string();
        return load_memory_catalog(line, computer, " (cartella condivisa non indicata in " + common + ")");
    }

    const std::string main_path = config::main_config_path(folders).string();
    auto loaded = config::Configuration::load(folders);
    // Loading has three outcomes. An error ends the process, so a broken configuration is not
    // hidden behind demonstration data; an empty optional means there is no file and leads to the
    // demonstration; otherwise the configuration is inside both wrappers.
    if (!loaded) exit_with_error(main_path + ": " + loaded.error().message());
    if (!*loaded) return load_memory_catalog(line, computer, " (" + main_path + " non esiste)");
    config::Configuration configuration = std::move(**loaded);
    // The option wins over the file. It must be applied before the settings and the summary line
    // are made from the configuration.
    if (line.db_server) configuration.db_server = *line.db_server;

    const auto language_file = config::language_file_path(folders, configuration.selected_language);
    // Shared ownership, because the translator given to the catalog below keeps using the table
    // after this function has returned.
    auto language = std::make_shared<config::LanguageTable>(
        config::LanguageTable::load(language_file, config::language_selector_path(folders)));
    if (language->empty())
        say("Lingua " + configuration.selected_language + ": " + language_file.string() +
            " non trovato, intestazioni con i nomi dei campi\n");

    db::DbSettings settings;
    settings.host = configuration.db_server;
    settings.user = configuration.db_username;
    settings.password = configuration.db_password;
    settings.schema = configuration.db_schema;
    settings.prefix = configuration.db_prefix;
    settings.timeout = configuration.db_timeout;
    settings.max_connections = 2;
    settings.port = configuration.db_port;
    // The line names server, port, schema and prefix; user and password are left out.
    say("Database: " + settings.host + ":" + std::to_string(settings.port) + " " + settings.schema + " (prefisso " +
        settings.prefix + ")\n");

    // Without the channel option the scope is ALL, and the catalog then settles the default
    // channel in resolve_channel.
    const catalog::ChannelScope scope = catalog::ChannelScope::parse(line.channel.value_or("ALL"));
    catalog::mysql::CatalogOptions options;
    // With an empty table no translator is set, which goes with the message above that headings
    // show the field names.
    if (!language->empty())
        options.translator = [language](std::string_view text) { return language->text(text); };
    options.length_zeroes = configuration.length_unnecessaryzeroes;
    auto connected = catalog::mysql::connect(settings, scope, std::move(options));
    if (!connected) exit_with_error("Database: " + connected.error().message());
    // Warnings do not stop the start; they go to the standard error, apart from the summary lines.
    for (const std::string& warning : connected->warnings) std::fputs((warning + "\n").c_str(), stderr);
    std::unique_ptr<catalog::mysql::MysqlCatalog> database = std::move(connected->catalog);

    const auto channel = database->tables().resolve_channel(scope.code());
    if (!channel) exit_with_error("canale " + scope.code() + " non trovato");
    std::vector<std::string> codes;
    for (const catalog::ChannelChoice& choice : database->tables().channel_choices()) codes.push_back(choice.code);
    say("Canale predefinito: " + channel->code + " (" + std::string(config::channel_kind_name(channel->kind)) +
        ", durate " + std::string(length_format_name(channel->length_format)) +
        "); canali: " + domain::join_all(codes, ", ") + "\n");

    config::ViewStore views(folders, channel->code, channel->kind, database->backend().prefix());
    say("Viste: " + (views.views ? views.views->string() : std::string()) + "\n");

    // Serves the summary only: when the users cannot be read, the reason is printed and the start
    // goes on.
    if (auto rights = database->users().users_and_rights(); !rights) {
        say("Utenti: " + rights.error().message() + "\n");
    } else if (rights->users.empty()) {
        say("Utenti: nessuno, si entra senza login\n");
    } else {
        say("Utenti: " + std::to_string(rights->users.size()) + ", si entra con il login\n");
    }

    engine::Site site;
    site.shared_folder = folders.shared;
    site.computer_name = folders.computer;
    const std::optional<std::string> local_address = engine::local_ipv4();
    site.broadcast_address = config::resolve_broadcast_address(configuration.broadcast_address, local_address.value_or(""));
    // Drawn afresh at each start.
    site.site_id = engine::random_hex_id();
    if (line.vb) site.desktop_folder = std::filesystem::path(*line.vb);
    site.db_settings = settings;

    engine::MediaTools tools = engine::media::find_ffmpeg_tools(line.ffmpeg, line.vb);
    say(media_tools_line(tools));
    if (line.vb) {
        say("Programma VB: " + *line.vb + " (Hosmer e impronte)\n");
    } else {
        say("Programma VB non indicato (--vb): Hosmer e impronte non partono\n");
    }
    const std::string required = configuration.requiredfield.empty()
                                     ? std::string("codice e titolo")
                                     : "codice, titolo, " + domain::join_all(configuration.requiredfield, ", ");
    // A negative setting becomes 0 before the cast; -1 would otherwise turn into
    // 18,446,744,073,709,551,615 characters.
    const auto code_chars = static_cast<std::uint64_t>(std::max<std::int64_t>(configuration.code_charsnumber, 0));
    say("Codici nuovi: modo " + std::to_string(configuration.code_mode) + " (" + std::to_string(code_chars) +
        " caratteri); campi obbligatori: " + required + "\n");

    engine::StartConfig start;
    // Copied before the next line moves the database away, after which the pointer is null. The
    // copy also serves the lambda below.
    const std::string prefix = database->backend().prefix();
    start.catalog = std::move(database);
    start.site = std::move(site);
    start.media_tools = std::move(tools);
    start.import_folders.assign(line.import_folders.begin(), line.import_folders.end());
    start.default_view_store = std::move(views);
    // Folders and prefix are captured by value, since the engine calls this after the function has
    // returned. Each call builds a new store for the channel asked for.
    start.view_store_source = [folders, prefix](std::string_view code, config::ChannelKind kind) {
        return std::optional<config::ViewStore>(config::ViewStore(folders, code, kind, prefix));
    };
    start.length_format = channel->length_format;
    start.general.required_fields = configuration.requiredfield;
    start.general.code_mode = configuration.code_mode;
    start.general.log_creation_days = configuration.sched_logcreationdays;
    start.general.import_adv_to_db = configuration.sched_importadvtodb;
    start.general.code_chars = code_chars;
    start.language = configuration.selected_language;
    start.language_file = language_file.string();
    start.user_language_file = config::language_selector_path(folders).string();
    start.general.voice_over_extension = configuration.voiceover_extension;
    start.general.string_type = configuration.string_type;
    return start;
}

// Step 22: the engine thread, the web server, the wait.
int serve(engine::StartConfig start, const CommandLine& line, std::optional<std::string> token) {
    // Checked before anything starts, so a refused address or token ends the process with no
    // engine thread running.
    auto checked = check_web_address(line.web, token);
    if (!checked) exit_with_error(checked.error());

    WebServerConfig config;
    config.address = checked->address;
    config.token = checked->token;
    // Must be copied here: start is moved into the engine thread two lines below.
    config.ffmpeg = start.media_tools.ffmpeg;
    config.files = web_client_files();
    engine::EngineThread host = engine::start_engine_thread(std::move(start));

    auto server = start_web_server(host.handle, std::move(config));
    if (!server) {
        std::fputs((server.error() + "\n").c_str(), stderr);
        // The engine is told to stop, then the process ends without joining its thread. end_now
        // skips destructors, so `host` is not torn down here.
        host.handle.stop();
        end_now(1);
    }
    say("Interfaccia web su http://" + server->local_address() + "/" + (checked->token ? " (con token)" : "") + "\n");

    // main keeps its handle, so the engine runs until the process is ended from outside;
    // an engine thread that ends anyway is a failure, never a clean exit.
    host.thread.join();
    std::fputs("il motore si è fermato: il server non può continuare\n", stderr);
    end_now(1);
}

// Generation mode: the engine on this thread, the days made for the channel of the option (the
// catalog's default channel for none, ALL or COMMON), and the run's exit code.
int generate(engine::StartConfig start, const CommandLine& line) {
    // No engine thread is started in this mode; the engine lives on this stack and ends with the
    // function.
    engine::Engine engine(std::move(start), engine::Clock::now());
    std::string channel;
    // Case is ignored, so "all" and "Common" also choose the default channel.
    if (line.channel && !domain::equals_ascii_ci(*line.channel, "ALL") &&
        !domain::equals_ascii_ci(*line.channel, "COMMON")) {
        channel = *line.channel;
    } else {
        channel = engine::snapshot(engine).default_channel;
    }
    // line.generate must be set; run_program calls this function only when it is.
    return run_generate(engine, channel, *line.generate);
}

}  // namespace

// A catalog file wins over the demonstration when the command line names both. `note` tells why
// the demonstration replaces an installation and is printed only with it. A file that cannot be
// read or parsed ends the process instead of falling back.
engine::StartConfig load_memory_catalog(const CommandLine& line, const std::string& computer, std::string_view note) {
    engine::StartConfig start;
    if (line.catalog) {
        const std::string& path = *line.catalog;
        auto text = read_file_text(path);
        if (!text) exit_with_error(path + ": " + text.error());
        auto catalog = catalog::memory::read_catalog_file(*text);
        if (!catalog) exit_with_error(path + ": " + catalog.error());
        start.catalog = std::make_unique<catalog::memory::MemoryCatalog>(std::move(*catalog));
        say("Catalogo: " + path + "\n");
    } else {
        const std::uint64_t rows = line.demo.value_or(kDefaultDemoRows);
        say("Catalogo: dimostrazione con " + std::to_string(rows) + " canzoni" + std::string(note) + "\n");
        // The limit is applied before the cast to a signed type, so a huge number cannot turn
        // negative.
        auto demo = catalog::memory::build_demo_catalog(static_cast<std::int64_t>(std::min(rows, kMaxDemoRows)));
        if (!demo) exit_with_error(demo.error().message());
        start.catalog = std::make_unique<catalog::memory::MemoryCatalog>(std::move(*demo));
    }

    if (line.views) {
        // When line.corvessa is missing, the views folder stands in for it.
        config::Folders folders{line.corvessa.value_or(*line.views), {}, computer};
        config::ViewStore views(folders, "", line.kind.value_or(config::ChannelKind::Radio), "");
        views.keep_in_folder(*line.views);
        say("Viste: " + *line.views + "\n");
        start.default_view_store = std::move(views);
    } else {
        say("Viste: in memoria (--views per salvarle in una cartella)\n");
    }
    // No channel configuration is read on this path, so the length format comes from the option,
    // else milliseconds.
    start.length_format = line.frames.value_or(domain::LengthFormat::Millisecond);
    return start;
}

// Process-wide settings come first, before the large allocations and before any output. The result
// is 2 for an argument that is not UTF-8, the reading's own code when the command line ends the
// run, or the code of generate. serve does not return: it ends the process itself.
int run_program(std::span<const std::string> arguments) {
    // The heap keeps its pages. As glibc comes, a reply of a megabyte (or a reloaded grid) is
    // mapped afresh or trimmed back to the kernel after use, and the next one faults every
    // page in again: writing a 2,000-row reply took nine times the CPU it takes with the
    // pages kept (bench/write_rows). Allocations up to 32 MiB come from the heap, and free
    // memory at its top is given back only beyond 64 MiB.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Setting these values also turns off glibc's own adjustment of the mmap threshold, so both
    // stay as given here.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // A reader that closed the standard output must not kill the server.
    std::signal(SIGPIPE, SIG_IGN);

    // Only a first value: the token option, read further down, can replace or remove it.
    std::optional<std::string> token = environment_text("NUV_TOKEN");
    for (const std::string& argument : arguments) {
        // Every argument is checked before parsing, so the command line reader gets valid text
        // only. The message carries a repaired form of the argument, as the raw bytes would spoil
        // the output.
        if (!domain::is_valid_utf8(argument)) {
            std::fputs(("argomento non valido (non UTF-8): " + domain::to_valid_utf8(argument) + "\n").c_str(), stderr);
            return 2;
        }
    }
    CommandLineReading reading = read_command_line(arguments);
    // The reading may end the run here, with its own texts for both outputs and its own code.
    if (auto* exit = std::get_if<CommandLineExit>(&reading)) {
        std::fwrite(exit->out.data(), 1, exit->out.size(), stdout);
        std::fwrite(exit->err.data(), 1, exit->err.size(), stderr);
        std::fflush(stdout);
        return exit->code;
    }
    // Refers into `reading`, which must therefore stay unchanged for the rest of the function.
    const CommandLine& line = std::get<CommandLine>(reading);
    // Three cases: no option keeps the environment's token, an empty option removes it, and other
    // text replaces it.
    if (line.token) token = line.token->empty() ? std::nullopt : line.token;
    const std::string computer = line.computer.value_or(config::computer_name());

    // Either option bypasses the installation entirely; its configuration and database are not
    // touched.
    engine::StartConfig start = line.catalog || line.demo ? load_memory_catalog(line, computer, "")
                                                          : load_installation(line, computer);
    // Generation needs neither the web address nor the token, so both go unchecked in this mode.
    if (line.generate) return generate(std::move(start), line);
    return serve(std::move(start), line, std::move(token));
}

}  // namespace nuv::server
