// nuv-station: the demonstration station of scripts/serve, in a MariaDB schema and the
// folders of an installation.
//
//   nuv-station configure OPTIONS   writes the installation's configuration and language files
//   nuv-station fill OPTIONS        the same, then fills the empty schema and makes the media
//   nuv-station welcome             prints the users with their passwords and what to try
//
// OPTIONS: --root DIR --shared DIR --samples DIR --db-port N --db-schema NAME [--db-host HOST]
// [--db-user USER] [--db-password TEXT] [--computer NAME] [--seed N] [--songs N]
// [--today yyyy-mm-dd] [--short-media]
//
// The same seed, number of songs and day give the same station. Exit codes: 0 done, 1 a
// failure (its text on the error output), 2 a usage error.

#include "station_content.hpp"
#include "station_files.hpp"
#include "station_fill.hpp"

#include "domain/date_time.hpp"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace nuv::tools::station;

constexpr std::string_view kUsage =
    "uso: nuv-station configure|fill --root CARTELLA --shared CARTELLA --samples CARTELLA --db-port N --db-schema NOME\n"
    "         [--db-host HOST] [--db-user UTENTE] [--db-password TESTO] [--computer NOME] [--seed N] [--songs N]\n"
    "         [--today aaaa-mm-gg] [--short-media]\n"
    "     nuv-station welcome\n";

// The whole text must be one number of type T. from_chars stops at the first foreign character, so
// "12x" fails on the end check; an empty text or a value too large for T, such as 70000 for a
// 16-bit port, fails on the error code.
template <class T>
std::optional<T> number_of(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The length and the two hyphens fix where the digits stand, so 2024-3-5 is refused. The calendar
// check runs on the ints, before the casts to eight bits, so that a number out of range can't wrap
// into a valid month or day.
std::optional<nuv::domain::Date> date_of(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = number_of<int>(text.substr(0, 4));
    const auto month = number_of<int>(text.substr(5, 2));
    const auto day = number_of<int>(text.substr(8, 2));
    if (!year || !month || !day || !nuv::domain::is_valid_date(*year, *month, *day)) return std::nullopt;
    return nuv::domain::Date{*year, static_cast<std::uint8_t>(*month), static_cast<std::uint8_t>(*day)};
}

// Returns the exit code for a usage error, so that main can report and leave in one statement.
int usage(std::string_view problem) {
    std::cerr << "nuv-station: " << problem << '\n' << kUsage;
    return 2;
}

// Needs neither options nor a database: it prints the fixed plans that plan_station also puts into
// the content.
void welcome() {
    std::cout << "Utenti della stazione (nome / password):\n";
    for (const UserPlan& user : station_users())
        std::cout << fmt::format("  {:<10} {:<8}  {}\n", user.name, user.password, user.role);
    std::cout << "Canali:";
    for (const ChannelPlan& channel : station_channels()) std::cout << ' ' << channel.acronym << " (" << channel.name << ')';
    std::cout << "\n"
                 "Da provare: entra come direttore; Palinsesto giornaliero apre il giorno di oggi, già generato con\n"
                 "il template \"" << kTemplateName << "\" (genera di nuovo un'ora o il giorno, esporta il giorno per la regia);\n"
                 "le canzoni (schede, cambio di più elementi, pacchetti, ascolto), i filtri e le regole, i Clock, i\n"
                 "template settimanali, le composizioni e le playlist manuali; l'importazione dei file della cartella\n"
                 "degli esempi; gli strumenti (log, database: backup e ripristino) e le impostazioni.\n"
                 "Entra come musica per vedere un giorno di cui si cambiano solo alcune ore, come ospite per la sola lettura.\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage("manca il comando");
    const std::string_view command = argv[1];
    // Answered before the options are read, because this command has none of the required ones.
    if (command == "welcome") {
        welcome();
        return 0;
    }
    if (command != "configure" && command != "fill") return usage(fmt::format("comando sconosciuto: {}", command));

    StationOptions options;
    options.database.host = "127.0.0.1";
    options.database.user = "root";
    options.database.prefix = "zn";
    options.database.timeout = 30;
    // The local day is only the default; --today replaces it, which is how a station can be made
    // again for the same day.
    const nuv::domain::DateTime now = nuv::domain::local_now();
    options.today = {now.year, now.month, now.day};
    // Remembers that a port was given, since the check after the loop has no other sign of it.
    bool port_given = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        // The one option without a value. It must be handled before the test below, which would
        // otherwise refuse it in last place or swallow the next option as its value.
        if (option == "--short-media") {
            options.short_media = true;
            continue;
        }
        // Checked before the index moves, so argv is never read past its end. The value is taken
        // as it stands, even if it begins with hyphens, and a repeated option keeps its last
        // value.
        if (i + 1 >= argc) return usage(fmt::format("{} senza valore", option));
        const std::string value = argv[++i];
        if (option == "--root") options.root = value;
        else if (option == "--shared") options.shared = value;
        else if (option == "--samples") options.samples = value;
        else if (option == "--db-host") options.database.host = value;
        else if (option == "--db-user") options.database.user = value;
        else if (option == "--db-password") options.database.password = value;
        else if (option == "--db-schema") options.database.schema = value;
        else if (option == "--computer") options.computer = value;
        else if (option == "--db-port") {
            // The 16-bit type already limits the port to 65535, so only 0 is left to refuse by
            // hand.
            const auto port = number_of<std::uint16_t>(value);
            if (!port || *port == 0) return usage(fmt::format("porta non valida: {}", value));
            options.database.port = *port;
            port_given = true;
        } else if (option == "--seed") {
            const auto seed = number_of<std::uint64_t>(value);
            if (!seed) return usage(fmt::format("seme non valido: {}", value));
            options.seed = *seed;
        } else if (option == "--songs") {
            // Both limits are allowed: 0 asks for no songs, 200000 is the most. The type is signed
            // so that a negative number is parsed and then refused by the range test.
            const auto songs = number_of<std::int64_t>(value);
            if (!songs || *songs < 0 || *songs > 200'000) return usage(fmt::format("canzoni: da 0 a 200000, non {}", value));
            options.songs = *songs;
        } else if (option == "--today") {
            const auto day = date_of(value);
            if (!day) return usage(fmt::format("giorno non valido: {}", value));
            options.today = *day;
        } else {
            return usage(fmt::format("opzione sconosciuta: {}", option));
        }
    }
    // An option given with an empty value counts as absent here. Host, user, password and computer
    // name are not required.
    if (options.root.empty() || options.shared.empty() || options.samples.empty() || options.database.schema.empty() ||
        !port_given)
        return usage("servono --root, --shared, --samples, --db-port e --db-schema");

    // Both commands write the files, and a failure here ends the run before fill_station is
    // called.
    if (auto written = write_station_files(options); !written) {
        std::cerr << "nuv-station: " << written.error().message() << '\n';
        return 1;
    }
    if (command == "configure") return 0;

    // A steady clock, so that a change of the system time during the run can't distort the
    // duration. The files written above are not counted.
    const auto started = std::chrono::steady_clock::now();
    // Each step's line is flushed with std::endl, so progress shows while the work is still going
    // on.
    auto filled = fill_station(options, [](std::string_view step) { std::cout << "  " << step << std::endl; });
    if (!filled) {
        std::cerr << "nuv-station: " << filled.error().message() << '\n';
        return 1;
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << fmt::format("Stazione riempita in {:.1f} s: {} canzoni, {} jingle, {} spot, {} programmi, {} passaggi "
                             "della settimana scorsa, {} filtri, {} regole, {} Clock, {} modelli\n",
                             seconds, filled->songs.size(), filled->clips.size(), filled->commercials.size(),
                             filled->programs.size(), filled->plays.size(), filled->filters.size(), filled->rules.size(),
                             filled->clocks.size(), filled->templates.size());
    return 0;
}
