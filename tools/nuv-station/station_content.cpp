/*
 * Plans the whole demonstration station in memory: channels, users, songs, other elements, media
 * files, past plays, rules, filters, clocks and templates. plan_station fills one StationContent
 * through a fixed series of functions that share one Draws and one Numbering, so their order
 * decides both the random choices and the element codes. Songs must come before the history, which
 * plays them, and the last code is read after all elements have theirs. Clocks, filters, clips,
 * programs and templates refer to each other by plain text names within a channel, and nothing
 * here checks that a name exists.
 */
#include "station_content.hpp"

#include "catalog/memory/demo_catalog.hpp"
#include "catalog/setup/menu_keys.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string_view>

namespace nuv::tools::station {

namespace {

using domain::Date;
using domain::DateTime;

constexpr std::int64_t kMinute = 60'000;

// The radio channels' songs, the TV's music videos: how many distinct media files they play
// (every song has its own file, a link to one of these).
constexpr std::int64_t kAudioTones = 8;
constexpr std::int64_t kVideoTones = 4;

// Names are picked by index from these lists, so adding, removing or reordering entries changes
// the artists made from a given seed.
constexpr std::array<std::string_view, 40> kFirstNames = {
    "Marco",   "Giulia",  "Luca",    "Sara",    "Paolo",  "Elena",   "Davide",  "Chiara", "Tommaso", "Francesca",
    "Andrea",  "Silvia",  "Matteo",  "Laura",   "Stefano", "Valeria", "Giorgio", "Anna",   "Riccardo", "Marta",
    "Alberto", "Irene",   "Simone",  "Beatrice", "Fabio", "Lucia",   "Nicola",  "Sofia",  "Pietro",  "Alessia",
    "Enrico",  "Camilla", "Filippo", "Greta",   "Lorenzo", "Noemi",  "Michele", "Viola",  "Carlo",   "Ilaria"};
constexpr std::array<std::string_view, 40> kSurnames = {
    "Rossi",   "Ferrari", "Esposito", "Bianchi", "Romano", "Colombo",  "Ricci",   "Marino",  "Greco",  "Bruno",
    "Gallo",   "Conti",   "De Luca",  "Mancini", "Costa",  "Giordano", "Rizzo",   "Lombardi", "Moretti", "Barbieri",
    "Fontana", "Santoro", "Mariani",  "Rinaldi", "Caruso", "Ferrara",  "Galli",   "Martini", "Leone",  "Longo",
    "Gentile", "Martinelli", "Vitale", "Serra",  "Coppola", "De Santis", "Marchetti", "Villa", "Parisi", "Cattaneo"};
constexpr std::array<std::string_view, 24> kBandNouns = {
    "Girasoli", "Fari",     "Gabbiani", "Lampioni", "Viandanti", "Comete", "Naviganti", "Sognatori",
    "Cantieri", "Aquiloni", "Orizzonti", "Ribelli", "Pianeti",   "Tramonti", "Satelliti", "Vagabondi",
    "Corsari",  "Fiumi",    "Lupi",     "Sentieri", "Nomadi",    "Venti",  "Poeti",     "Semafori"};

// As many customers as a radio channel has spots, so within one channel no customer comes up
// twice.
constexpr std::array<std::string_view, 12> kCustomers = {
    "Pasticceria Rossi", "Auto Bianchi",      "Ottica Verdi",    "Banca Locale",     "Gelateria Polare",
    "Ferramenta Gatti",  "Supermercato Sole", "Palestra Forma",  "Libreria Pagina",  "Viaggi Orizzonte",
    "Pizzeria Vesuvio",  "Mobilificio Quercia"};

Date days_after(const Date& day, std::int64_t days) { return domain::add_days(day, days); }

// The milliseconds count from midnight and are cut to whole seconds: 20'500 gives 00:00:20.
DateTime at(const Date& day, std::int64_t ms) {
    return domain::add_seconds(DateTime{day.year, day.month, day.day, 0, 0, 0, 0}, ms / 1000);
}

// The station's artists: the --demo catalog's first, then names and bands made up from the
// draws, each once.
std::vector<std::string> make_artists(std::size_t count, const std::vector<std::string>& demo, Draws& draws) {
    std::vector<std::string> artists;
    std::set<std::string> taken;
    // The demo names keep their order and lose their duplicates; if there are more than count, the
    // rest are left out.
    for (const std::string& name : demo)
        if (artists.size() < count && taken.insert(name).second) artists.push_back(name);
    // Counts failures in a row. After 51 names already taken, the next one is numbered instead of
    // drawn, so the loop can go on once the combinations run short. A success sets the counter
    // back to 0, so drawing is tried again after each numbered name.
    int misses = 0;
    while (artists.size() < count) {
        std::string name;
        if (misses > 50)
            // Every name made up is taken: the rest are numbered.
            name = fmt::format("Artista {}", artists.size() + 1);
        else if (draws.chance(15))
            name = fmt::format("{} {}", draws.chance(50) ? "I" : "Gli", kBandNouns[draws.below(kBandNouns.size())]);
        else
            name = fmt::format("{} {}", kFirstNames[draws.below(kFirstNames.size())], kSurnames[draws.below(kSurnames.size())]);
        // Gli goes before a vowel only.
        if (name.starts_with("Gli ") && std::string_view("AEIOU").find(name[4]) == std::string_view::npos)
            name = "I " + name.substr(4);
        if (taken.insert(name).second) {
            artists.push_back(name);
            misses = 0;
        } else {
            ++misses;
        }
    }
    return artists;
}

// The first matching limit wins, so the order must stay from newest to oldest: 2014 gives
// "Recenti", 1999 gives "Anni 90". Anything before 1970, also a year of 0, falls into "Anni 60".
// The filters compare with these exact words, so a renamed category must be renamed there too.
std::string category_of_year(std::int64_t year) {
    if (year >= 2015) return "Successi";
    if (year >= 2000) return "Recenti";
    if (year >= 1990) return "Anni 90";
    if (year >= 1980) return "Anni 80";
    if (year >= 1970) return "Anni 70";
    return "Anni 60";
}

// Each tone has its own length. Tones 0 to 7 last 150 to 290 seconds, or 10 to 24 with short
// media.
std::int64_t audio_tone_seconds(std::int64_t tone, bool short_media) {
    return short_media ? 10 + 2 * tone : 150 + 20 * tone;
}
// Tones 0 to 3 last 180 to 240 seconds, or 12 to 21 with short media.
std::int64_t video_tone_seconds(std::int64_t tone, bool short_media) {
    return short_media ? 12 + 3 * tone : 180 + 20 * tone;
}

// The demo catalog's songs: title, year, nationality, marks and whether the song is enabled.
struct DemoSong {
    std::string title;
    std::string artist;
    std::int64_t year = 0;
    // A value of 1 puts the song into the group "Italiana", any other into "Straniera".
    std::int64_t national = 0;
    std::int64_t intro = 0;
    std::int64_t mark_in = 0;
    std::int64_t tail = 0;  // the length after the mark-out
    bool enabled = true;
};

// Reads the songs back from the generated demo catalog. If the catalog or its table can't be had,
// the list is empty and no error is raised: the station is then planned without songs.
std::vector<DemoSong> demo_songs(std::int64_t count) {
    std::vector<DemoSong> songs;
    auto demo = catalog::memory::build_demo_catalog(count);
    if (!demo) return songs;
    auto table = demo->tables().read_table("songs", "");
    if (!table) return songs;
    const grid::GridData& data = *table;
    const auto column = [&](std::string_view name) { return data.column_index(name).value_or(0); };
    const std::size_t title = column("Title"), artist = column("Artist"), year = column("Year"),
                      national = column("National"), length = column("Length"), intro = column("Intro"),
                      mark_in = column("MarkIn"), mark_out = column("MarkOut"), enabled = column("Enabled");
    // A cell that holds no integer counts as 0, so missing years and marks need no special case
    // later.
    const auto number = [](const domain::Value& cell) { return cell.if_int() ? *cell.if_int() : 0; };
    songs.reserve(data.rows.size());
    for (const grid::Row& row : data.rows) {
        DemoSong song;
        song.title = row.cells[title].if_text() ? *row.cells[title].if_text() : "";
        song.artist = row.cells[artist].if_text() ? *row.cells[artist].if_text() : "";
        song.year = number(row.cells[year]);
        song.national = number(row.cells[national]);
        song.intro = number(row.cells[intro]);
        song.mark_in = number(row.cells[mark_in]);
        // Only the distance from the mark-out to the end is kept, because add_songs gives the song
        // a new length and must place the mark-out again from that end.
        song.tail = number(row.cells[length]) - number(row.cells[mark_out]);
        // Only an explicit false disables a song; a cell without a boolean leaves it enabled.
        song.enabled = !row.cells[enabled].if_bool() || *row.cells[enabled].if_bool();
        songs.push_back(std::move(song));
    }
    return songs;
}

// The ids are written as plain numbers where the elements are made: songs use 1, clips 2,
// commercials 3, programs 4, and everything of the TV channel 5. The last text of each row is the
// folder that the media paths begin with, which is why it is "Pubblicita" without the accent.
std::vector<SourcePlan> sources() {
    return {{1, "Musica", "Musica"},
            {2, "Jingle", "Jingle"},
            {3, "Pubblicità", "Pubblicita"},
            {4, "Programmi", "Programmi"},
            {5, "Video", "Video"}};
}

// Ids of every table's rows and the element codes, one sequence for all element tables.
struct Numbering {
    // Always the last code given, so plan_station can read it at the end as the station's highest.
    std::int64_t code = 0;
    // Counts up before formatting, so the first code is "000001". The zeros keep the text order
    // equal to the number order up to 999999.
    std::string next_code() { return fmt::format("{:06}", ++code); }
};

// Makes one song for each row of the demo catalog. Title, year, nationality and marks come from
// there; channel, artist, length, validity and file are decided here. Every song also adds one
// media entry, either a file to make or a link to an earlier one.
void add_songs(StationContent& content, const StationOptions& options, Numbering& numbering, Draws& draws) {
    const std::int64_t count = std::max<std::int64_t>(options.songs, 0);
    const std::vector<DemoSong> demo = demo_songs(count);
    std::vector<std::string> demo_artists;
    // Collects each artist once, in order of first appearance. A set would sort the names and so
    // change which artist an index draws.
    for (const DemoSong& song : demo)
        if (std::find(demo_artists.begin(), demo_artists.end(), song.artist) == demo_artists.end())
            demo_artists.push_back(song.artist);
    // About one artist for every twelve songs, within limits: 120 songs would give 10 and get 24,
    // 1200 give 100, and 200000 would give 16666 and get 1500.
    const auto artist_count = static_cast<std::size_t>(std::clamp<std::int64_t>(count / 12, 24, 1500));
    const std::vector<std::string> artists = make_artists(artist_count, demo_artists, draws);
    // The first song of each tone makes its file; the others link to it.
    std::map<std::pair<bool, std::int64_t>, std::string> tone_files;
    for (std::size_t i = 0; i < demo.size(); ++i) {
        const DemoSong& base = demo[i];
        SongPlan song;
        song.id = static_cast<std::int64_t>(i) + 1;
        // Splits each run of twenty ids in fixed shares: remainders 0 to 8 go to R1, 9 to 16 to R2
        // and 17 to 19 to TV, that is nine, eight and three songs. Id 20 has remainder 0 and goes
        // to R1.
        const std::int64_t share = song.id % 20;
        song.channel = share < 9 ? "R1" : share < 17 ? "R2" : "TV";
        const bool video = song.channel == "TV";
        song.code = numbering.next_code();
        song.title = base.title;
        song.artist = artists[draws.below(artists.size())];
        // Set before a guest is added, so the list holds single names while song.artist may become
        // "A feat. B".
        song.artists = {song.artist};
        // A few duets: the guest is an artist of the song for the separation rules too.
        if (draws.chance(3)) {
            const std::string& guest = artists[draws.below(artists.size())];
            // If the guest drawn is the artist already chosen, the song stays a solo; the draw is
            // spent all the same.
            if (guest != song.artist) {
                song.artists.push_back(guest);
                song.artist += " feat. " + guest;
            }
        }
        song.year = base.year;
        song.category = video ? "Videoclip" : category_of_year(base.year);
        song.group = base.national == 1 ? "Italiana" : "Straniera";
        // The title's first word and the year. In a title of one word find gives npos, and substr
        // then takes the whole title.
        song.album = fmt::format("{} ({})", song.title.substr(0, song.title.find(' ')), song.year);
        const std::int64_t tone = video ? song.id % kVideoTones : song.id % kAudioTones;
        const std::int64_t seconds =
            video ? video_tone_seconds(tone, options.short_media) : audio_tone_seconds(tone, options.short_media);
        song.duration = seconds * 1000;
        song.mark_in = base.mark_in;
        // The mark-out stands at most three seconds before the new end: a tail of 5000 is cut to
        // 3000, a negative one to 0, so the mark never passes the end.
        song.mark_out = song.duration - std::clamp<std::int64_t>(base.tail, 0, 3000);
        // The demo song may have been much longer than this one, so the intro is held to half the
        // length: with a file of 10 seconds, an intro of 12'000 becomes 5'000.
        song.intro = std::min(base.intro, song.duration / 2);
        // A disabled song is shown as one that expired 30 to 329 days ago. Of the enabled ones, a
        // few start only in 14 to 73 days. Either date keeps the song out of the planned history.
        if (!base.enabled) song.valid_to = days_after(options.today, -30 - static_cast<std::int64_t>(draws.below(300)));
        else if (draws.chance(4)) song.valid_from = days_after(options.today, 14 + static_cast<std::int64_t>(draws.below(60)));
        // Between 400 and 11 days before today, at ten in the morning.
        song.created = at(days_after(options.today, -400 + static_cast<std::int64_t>(draws.below(390))), 10 * 3'600'000);
        song.source = video ? 5 : 1;
        // The code makes the name unique even when two songs share artist and title.
        song.file = fmt::format("{} {} - {}.{}", song.code, song.artist, song.title, video ? "mp4" : "mp3");
        MediaPlan file{(video ? "Video/" : "Musica/") + song.file, static_cast<double>(seconds), video,
                       static_cast<int>(tone), std::nullopt, song.title, song.artist};
        // The key holds the video flag because tone numbers overlap: tone 2 exists as audio and as
        // video. The path is stored before the entry is moved into the media list, which would
        // leave it empty.
        const auto made = tone_files.find({video, tone});
        if (made == tone_files.end()) tone_files.emplace(std::pair{video, tone}, file.path);
        else file.same_as = made->second;
        content.media.push_back(std::move(file));
        content.songs.push_back(std::move(song));
    }
}

// Finishes an element of any kind but songs: gives it the next code, names its files after that
// code, plans them as media and appends it to the list. An element without segments gets a single
// file. One with segments gets a file for each of them, keeps its own file name empty and ignores
// same_as.
void add_element(std::vector<ElementPlan>& list, StationContent& content, Numbering& numbering, ElementPlan element,
                 const std::string& folder, int voice, bool video, const std::optional<std::string>& same_as = {}) {
    element.code = numbering.next_code();
    if (element.segments.empty()) {
        element.file = fmt::format("{} {}.{}", element.code, element.title, video ? "mp4" : "mp3");
        // Plans hold milliseconds, media entries seconds: a clip of 6000 becomes 6.0.
        content.media.push_back({folder + "/" + element.file, static_cast<double>(element.duration) / 1000, video, voice,
                                 same_as, element.title, element.artist});
    }
    for (std::size_t k = 0; k < element.segments.size(); ++k) {
        auto& segment = element.segments[k];
        // Numbered from 1, so the parts of one program end in "1" and "2". Each part takes its own
        // voice number, counted up from the one passed in.
        segment.file = fmt::format("{} {} {}.{}", element.code, element.title, k + 1, video ? "mp4" : "mp3");
        content.media.push_back({folder + "/" + segment.file, static_cast<double>(segment.duration) / 1000, video,
                                 voice + static_cast<int>(k), std::nullopt, segment.title, ""});
    }
    list.push_back(std::move(element));
}

// The clips of each channel, with ids from 1 in table order. The clocks name them by title, so a
// changed title must be changed in add_clocks too. ClockWriter::stop_set uses "Apertura
// pubblicità" and "Chiusura pubblicità" on any channel, so every channel with a commercial break
// needs both.
void add_clips(StationContent& content, Numbering& numbering) {
    struct Clip {
        std::string_view channel, title, group;
        std::int64_t seconds;
    };
    static constexpr std::array<Clip, 15> kClips = {{
        {"R1", "Jingle Radio Aurora", "Identità", 6},
        {"R1", "Jingle Buongiorno", "Identità", 8},
        {"R1", "Jingle Notte", "Identità", 7},
        {"R1", "Sigla notiziario", "Notiziario", 5},
        {"R1", "Apertura pubblicità", "Pubblicità", 4},
        {"R1", "Chiusura pubblicità", "Pubblicità", 4},
        {"R2", "Jingle Radio Onda", "Identità", 6},
        {"R2", "Jingle Onda sera", "Identità", 8},
        {"R2", "Sigla notiziario", "Notiziario", 5},
        {"R2", "Apertura pubblicità", "Pubblicità", 4},
        {"R2", "Chiusura pubblicità", "Pubblicità", 4},
        {"TV", "Sigla Aurora TV", "Identità", 8},
        {"TV", "Sigla telegiornale", "Notiziario", 6},
        {"TV", "Apertura pubblicità", "Pubblicità", 4},
        {"TV", "Chiusura pubblicità", "Pubblicità", 4},
    }};
    std::int64_t id = 0;
    for (const Clip& clip : kClips) {
        const bool video = clip.channel == "TV";
        ElementPlan element;
        element.id = ++id;
        element.channel = std::string(clip.channel);
        element.title = std::string(clip.title);
        element.category = "Jingle";
        element.group = std::string(clip.group);
        element.duration = clip.seconds * 1000;
        element.source = video ? 5 : 2;
        add_element(content.clips, content, numbering, std::move(element), video ? "Video" : "Jingle",
                    20 + static_cast<int>(id), video);
    }
}

// These words are the spots' group, the value the spot filters compare with and, in lower case,
// the end of those filters' names. ClockWriter::stop_set writes the names out in full, so a change
// here must be made there as well.
constexpr std::array<const char*, 3> kBreakPlaces = {"Testa", "Centro", "Coda"};

// Plans twelve spots for a radio channel and six for a video one, spread evenly over the places of
// a break. Spots of equal length and kind share one media file.
void add_commercials(StationContent& content, const StationOptions& options, Numbering& numbering, Draws& draws) {
    constexpr std::array<std::int64_t, 3> kLengths = {15, 20, 30};
    std::map<std::pair<bool, std::int64_t>, std::string> made;
    std::int64_t id = 0;
    for (const ChannelPlan& channel : content.channels) {
        const int spots = channel.video ? 6 : 12;
        for (int k = 0; k < spots; ++k) {
            ElementPlan element;
            element.id = ++id;
            element.channel = channel.acronym;
            // The channel id shifts the start, so the channels don't open with the same customer:
            // R1 begins at index 1, "Auto Bianchi", and R2 at index 2, "Ottica Verdi".
            element.artist = std::string(kCustomers[static_cast<std::size_t>(k + static_cast<int>(channel.id)) % kCustomers.size()]);
            element.title = fmt::format("{} - spot {}", element.artist, k / static_cast<int>(kCustomers.size()) + 1);
            element.category = "Spot";
            // Its place in the break: each break takes one spot of each place, so that no spot
            // plays twice in one break.
            element.group = kBreakPlaces[static_cast<std::size_t>(k) % kBreakPlaces.size()];
            // On radio the length follows the same remainder as the place: opening spots last 15
            // seconds, middle ones 20, closing ones 30. A break of three is thus 65 seconds, or 73
            // with its two jingles of 4.
            const std::int64_t seconds = channel.video ? 15 : kLengths[static_cast<std::size_t>(k) % kLengths.size()];
            element.duration = seconds * 1000;
            element.source = channel.video ? 5 : 3;
            element.valid_from = days_after(options.today, -60 - static_cast<std::int64_t>(draws.below(30)));
            // Two spots of each radio channel ran out last week: the scheduler can see them go.
            element.valid_to = k >= spots - 2 && !channel.video
                                   ? days_after(options.today, -3)
                                   : days_after(options.today, 30 + static_cast<std::int64_t>(draws.below(150)));
            const std::pair key{channel.video, seconds};
            const auto found = made.find(key);
            const std::optional<std::string> same_as =
                found == made.end() ? std::nullopt : std::optional<std::string>(found->second);
            const std::string folder = channel.video ? "Video" : "Pubblicita";
            add_element(content.commercials, content, numbering, std::move(element), folder, 40 + static_cast<int>(seconds),
                        channel.video, same_as);
            // The path exists only after add_element has given the code. The last media entry is
            // surely this spot's, because an element without segments adds exactly one.
            if (!same_as) made.emplace(key, content.media.back().path);
        }
    }
}

void add_programs(StationContent& content, const StationOptions& options, Numbering& numbering) {
    // Takes both lengths in seconds, picks one and returns milliseconds.
    const auto length = [&](std::int64_t seconds, std::int64_t short_seconds) {
        return (options.short_media ? short_seconds : seconds) * 1000;
    };
    // Runs on across the programs, so a segment id is unique in the whole station and not just
    // within its program.
    std::int64_t segment_id = 0;
    const auto program = [&](std::int64_t id, std::string channel, std::string title, std::string category,
                             std::vector<std::pair<std::string, std::int64_t>> parts) {
        ElementPlan element;
        element.id = id;
        element.channel = std::move(channel);
        element.title = std::move(title);
        element.category = std::move(category);
        // Looks at element.channel because the parameter was moved from above and can't be relied
        // on any more.
        element.source = element.channel == "TV" ? 5 : 4;
        for (auto& [name, ms] : parts) {
            element.segments.push_back({++segment_id, std::move(name), ms, ""});
            // The program's length is the sum of its parts: two of 150'000 make the Telegiornale
            // 300'000.
            element.duration += ms;
        }
        const bool video = element.channel == "TV";
        // Steps of three leave room for three parts before the next program's number: program 4
        // uses 72 and 73, program 5 starts at 75.
        add_element(content.programs, content, numbering, std::move(element), video ? "Video" : "Programmi",
                    60 + static_cast<int>(id) * 3, video);
    };
    program(1, "R1", "Notiziario Aurora", "Notizie", {{"Notiziario", length(180, 12)}});
    program(2, "R1", "Meteo", "Notizie", {{"Previsioni del tempo", length(60, 8)}});
    program(3, "R2", "Notiziario Onda", "Notizie", {{"Notiziario", length(120, 10)}});
    program(4, "TV", "Telegiornale", "Notizie", {{"Prima parte", length(150, 10)}, {"Seconda parte", length(150, 10)}});
    program(5, "TV", "Rubrica musicale", "Rubriche", {{"Rubrica", length(240, 12)}});
}

// The week of plays before the week of `today`: each hour of each day filled with songs
// of the channel that were valid then, the last play of each song kept as its LastPlay.
void add_history(StationContent& content, const StationOptions& options, Draws& draws) {
    // The Monday of the week before. For a Wednesday the 17th, week_start gives the 15th, and the
    // history runs from the 8th to the 14th.
    const Date first = days_after(week_start(options.today), -7);
    std::map<std::int64_t, DateTime> last;
    for (const ChannelPlan& channel : content.channels) {
        std::vector<const SongPlan*> songs;
        // A song with either date set is left out without comparing the dates. The pointers stay
        // good because nothing is added to content.songs while they are in use.
        for (const SongPlan& song : content.songs)
            if (song.channel == channel.acronym && !song.valid_from && !song.valid_to) songs.push_back(&song);
        // With few songs a channel may have none; drawing an index from an empty list must be
        // avoided.
        if (songs.empty()) continue;
        for (std::int64_t d = 0; d < 7; ++d) {
            const Date day = days_after(first, d);
            for (std::int64_t hour = 0; hour < 24; ++hour) {
                // Each hour starts afresh at 20 seconds past, so songs that ran over don't shift
                // the following hours.
                std::int64_t time = hour * 3'600'000 + 20'000;
                // No song starts in the last four minutes of an hour: in hour 0 the last possible
                // start lies before 00:56:00.
                while (time < (hour + 1) * 3'600'000 - 240'000) {
                    const SongPlan& song = *songs[draws.below(songs.size())];
                    // Only the part between the marks is heard, and the next song starts right
                    // after it. A song of 150 seconds with a mark-in of 0 and its mark-out 2
                    // seconds before the end moves the time on by 148'000.
                    const std::int64_t played = song.mark_out - song.mark_in;
                    content.plays.push_back({channel.acronym, day, time, played, song.id});
                    // Overwrites the earlier play. As a song belongs to one channel and the hours
                    // run forward, the value left at the end is the latest.
                    last[song.id] = at(day, time);
                    time += played;
                }
            }
        }
    }
    for (SongPlan& song : content.songs) {
        // Songs not heard in that week may get an older last play, 1 to 300 days before its first
        // day. It is set on the song alone, without a row in content.plays; the others stay
        // without one.
        if (const auto found = last.find(song.id); found != last.end()) song.last_play = found->second;
        else if (draws.chance(50))
            song.last_play = at(days_after(first, -1 - static_cast<std::int64_t>(draws.below(300))),
                                static_cast<std::int64_t>(draws.below(24 * 60)) * kMinute);
    }
}

// The spots of each place of a break: "Spot di testa", "Spot di centro", "Spot di coda".
void add_spot_filters(std::vector<FilterPlan>& filters, const std::string& channel) {
    // The name takes the lower case, the condition keeps the word as the spots carry it: "Spot di
    // testa" looks for the group "Testa".
    for (const char* place : kBreakPlaces)
        filters.push_back({channel, fmt::format("Spot di {}", domain::ascii_lower(place)), "commercials",
                           {{"groupname", place, ""}}, {}, {}, 100});
}

// Every channel gets both rules under the same names, so one list of rule names serves all the
// song filters. A filter is known by channel and name together: "Italiane" exists on R1 and on R2
// with different conditions.
void add_rules_and_filters(StationContent& content) {
    for (const ChannelPlan& channel : content.channels) {
        const std::string& ch = channel.acronym;
        content.rules.push_back({ch, "Separazione artista", "songs", true, "ARTIST", channel.video ? 45 : 60});
        content.rules.push_back({ch, "Separazione titolo", "songs", false, "TITLE", 180});
    }
    const std::vector<std::string> music = {"Separazione artista", "Separazione titolo"};
    const auto category = [](std::string value) { return FilterPlan::Condition{"category", std::move(value), ""}; };
    const auto group = [](std::string value) { return FilterPlan::Condition{"groupname", std::move(value), ""}; };
    // The two values are the ends of a range; the conditions with a single value leave the second
    // one empty.
    const auto years = [](int from, int to) {
        return FilterPlan::Condition{"year", std::to_string(from), std::to_string(to)};
    };
    auto& f = content.filters;
    f.push_back({"R1", "Successi", "songs", {category("Successi")}, {}, music, 20});
    f.push_back({"R1", "Recenti", "songs", {category("Recenti")}, {}, music, 20});
    f.push_back({"R1", "Anni 80 e 90", "songs", {years(1980, 1999)}, {}, music, 30});
    f.push_back({"R1", "Classici", "songs", {years(1960, 1979)}, {}, music, 30});
    f.push_back({"R1", "Italiane", "songs", {group("Italiana"), years(2000, 2099)}, {}, music, 20});
    // Has no conditions of its own and names two other filters of its channel instead, so those
    // must keep their names.
    f.push_back({"R1", "Successi e recenti", "songs", {}, {"Successi", "Recenti"}, music, 40});
    add_spot_filters(f, "R1");
    f.push_back({"R2", "Anni 60 e 70", "songs", {years(1960, 1979)}, {}, music, 30});
    f.push_back({"R2", "Anni 80", "songs", {category("Anni 80")}, {}, music, 30});
    f.push_back({"R2", "Anni 90", "songs", {category("Anni 90")}, {}, music, 30});
    f.push_back({"R2", "Italiane", "songs", {group("Italiana")}, {}, music, 30});
    f.push_back({"R2", "Straniere", "songs", {group("Straniera")}, {}, music, 30});
    add_spot_filters(f, "R2");
    f.push_back({"TV", "Videoclip", "songs", {category("Videoclip")}, {}, music, 30});
    f.push_back({"TV", "Videoclip italiani", "songs", {category("Videoclip"), group("Italiana")}, {}, music, 30});
    add_spot_filters(f, "TV");
}

// The rows of a clock, written as the hour runs.
class ClockWriter {
public:
    // Every clock starts with a time set at its hour: an hour that ran short or long does not
    // move the next one, nor the stop sets that keep the breaks in their place.
    ClockWriter(std::string channel, std::string name, std::string note) {
        clock_.channel = std::move(channel);
        clock_.name = std::move(name);
        clock_.note = std::move(note);
        // Puts the time set in first place, before any call of the chain can add a row.
        add({ClockRowPlan::Kind::TimeSet, "", 0, 0, 0});
    }
    // The title must be that of a clip planned for the same channel in add_clips; likewise program
    // takes a title from add_programs.
    ClockWriter& clip(std::string title) { return add({ClockRowPlan::Kind::Clip, std::move(title), 0, 0, 0}); }
    ClockWriter& program(std::string title) { return add({ClockRowPlan::Kind::Program, std::move(title), 0, 0, 0}); }
    ClockWriter& note(std::string text, std::int64_t seconds) {
        return add({ClockRowPlan::Kind::Note, std::move(text), 0, 0, seconds * 1000});
    }
    // Adds one row per name, in order. A name given twice makes two rows, and two calls in a row
    // are the same as one longer call.
    ClockWriter& songs(std::initializer_list<std::string_view> filters) {
        for (std::string_view filter : filters) add({ClockRowPlan::Kind::Filter, std::string(filter), 0, 0, 0});
        return *this;
    }
    // A stop set between the minutes of the hour, then the commercial break: the opening
    // jingle, two or three spots (one of each place of the break), the closing jingle.
    ClockWriter& stop_set(std::int64_t from_minute, std::int64_t to_minute, int count) {
        // The minutes become milliseconds from the start of the hour: 18 and 26 give 1'080'000 and
        // 1'560'000. The middle spot is added only for a count above 2; the opening and closing
        // spots are there in any case.
        add({ClockRowPlan::Kind::StopSet, "", from_minute * kMinute, to_minute * kMinute, 0});
        clip("Apertura pubblicità");
        add({ClockRowPlan::Kind::Filter, "Spot di testa", 0, 0, 0});
        if (count > 2) add({ClockRowPlan::Kind::Filter, "Spot di centro", 0, 0, 0});
        add({ClockRowPlan::Kind::Filter, "Spot di coda", 0, 0, 0});
        return clip("Chiusura pubblicità");
    }
    // Moves the finished clock out, so it must be the last call of the chain.
    ClockPlan done() { return std::move(clock_); }

private:
    ClockWriter& add(ClockRowPlan row) {
        clock_.rows.push_back(std::move(row));
        return *this;
    }
    ClockPlan clock_;
};

// The clocks of the three channels. Their names are used again in add_templates and, for some, in
// the list of clocks given to the user "musica", so a renamed clock must be changed there too.
void add_clocks(StationContent& content) {
    auto& c = content.clocks;
    // Radio Aurora: hits by day, the news at the top of the morning and midday hours.
    c.push_back(ClockWriter("R1", "Mattino", "Risveglio: notiziario, meteo, successi e una pausa pubblicitaria")
                    .clip("Jingle Buongiorno").clip("Sigla notiziario").program("Notiziario Aurora").program("Meteo")
                    .note("Saluto dello speaker e titoli del mattino", 30)
                    .songs({"Successi", "Italiane", "Recenti", "Successi", "Anni 80 e 90"})
                    .stop_set(18, 26, 3).clip("Jingle Radio Aurora")
                    .songs({"Successi", "Recenti", "Italiane", "Successi"})
                    .note("Viabilità e oroscopo", 60)
                    .songs({"Anni 80 e 90", "Successi", "Recenti", "Italiane", "Successi", "Anni 80 e 90"})
                    .done());
    c.push_back(ClockWriter("R1", "Giorno", "Il giorno: notiziario in testa, successi e pubblicità alla mezz'ora")
                    .clip("Jingle Radio Aurora").clip("Sigla notiziario").program("Notiziario Aurora")
                    .songs({"Successi", "Recenti", "Italiane", "Anni 80 e 90", "Successi"})
                    .stop_set(18, 26, 3).clip("Jingle Radio Aurora")
                    .songs({"Recenti", "Successi", "Classici", "Italiane", "Successi"})
                    .note("Lancio del programma della prossima ora", 20)
                    .songs({"Recenti", "Successi", "Anni 80 e 90", "Italiane", "Successi"})
                    .done());
    c.push_back(ClockWriter("R1", "Pomeriggio", "Il pomeriggio: più musica, una pausa pubblicitaria")
                    .clip("Jingle Radio Aurora")
                    .songs({"Successi", "Recenti", "Italiane", "Successi", "Anni 80 e 90"})
                    .stop_set(14, 22, 3).clip("Jingle Radio Aurora")
                    .songs({"Successi", "Classici", "Recenti", "Italiane", "Successi"})
                    .note("Dediche degli ascoltatori", 20)
                    .songs({"Recenti", "Successi", "Anni 80 e 90", "Italiane", "Successi", "Classici"})
                    .done());
    // The break comes later than by day because nine songs stand before it, and with a count of 2
    // it has no middle spot.
    c.push_back(ClockWriter("R1", "Sera", "La sera: classici e successi")
                    .clip("Jingle Radio Aurora")
                    .songs({"Classici", "Successi", "Anni 80 e 90", "Recenti", "Italiane"})
                    .note("Appuntamenti della serata", 30)
                    .songs({"Classici", "Successi", "Anni 80 e 90", "Recenti"})
                    .stop_set(28, 36, 2).clip("Jingle Radio Aurora")
                    .songs({"Successi", "Classici", "Italiane", "Anni 80 e 90", "Recenti", "Successi", "Classici"})
                    .done());
    // Without a stop set no row asks for spots, so the hour carries no commercials.
    c.push_back(ClockWriter("R1", "Notte", "La notte: solo musica, senza pubblicità")
                    .clip("Jingle Notte")
                    .songs({"Successi e recenti", "Classici", "Anni 80 e 90", "Italiane", "Successi e recenti"})
                    .songs({"Classici", "Anni 80 e 90", "Successi e recenti", "Italiane", "Classici"})
                    .clip("Jingle Radio Aurora")
                    .songs({"Successi e recenti", "Anni 80 e 90", "Classici", "Italiane", "Successi e recenti", "Classici"})
                    .done());
    // Radio Onda: the decades.
    c.push_back(ClockWriter("R2", "Onda Giorno", "Il giorno: notiziario, decenni e pubblicità")
                    .clip("Jingle Radio Onda").clip("Sigla notiziario").program("Notiziario Onda")
                    .songs({"Anni 80", "Anni 60 e 70", "Italiane", "Anni 90", "Straniere"})
                    .stop_set(16, 24, 3).clip("Jingle Radio Onda")
                    .songs({"Anni 90", "Anni 80", "Italiane", "Anni 60 e 70", "Straniere"})
                    .songs({"Anni 80", "Italiane", "Anni 90", "Anni 60 e 70", "Straniere"})
                    .done());
    c.push_back(ClockWriter("R2", "Onda Sera", "La sera: i classici degli anni 60 e 70")
                    .clip("Jingle Onda sera")
                    .songs({"Anni 60 e 70", "Italiane", "Anni 60 e 70", "Straniere", "Anni 80"})
                    .stop_set(14, 22, 2).clip("Jingle Radio Onda")
                    .note("Storie di canzoni", 120)
                    .songs({"Anni 60 e 70", "Anni 90", "Italiane", "Anni 60 e 70", "Straniere", "Anni 80", "Italiane"})
                    .songs({"Anni 60 e 70", "Straniere", "Anni 60 e 70"})
                    .done());
    c.push_back(ClockWriter("R2", "Onda Notte", "La notte: solo musica")
                    .clip("Jingle Radio Onda")
                    .songs({"Straniere", "Anni 80", "Anni 90", "Italiane", "Anni 60 e 70"})
                    .songs({"Straniere", "Anni 80", "Anni 90", "Italiane", "Anni 60 e 70"})
                    .songs({"Straniere", "Anni 80", "Anni 90", "Italiane", "Anni 60 e 70", "Straniere"})
                    .done());
    c.push_back(ClockWriter("R2", "Onda Weekend", "Il fine settimana: musica italiana e una pausa pubblicitaria")
                    .clip("Jingle Radio Onda")
                    .songs({"Italiane", "Anni 80", "Italiane", "Anni 90", "Italiane"})
                    .stop_set(14, 22, 2).clip("Jingle Radio Onda")
                    .songs({"Italiane", "Anni 60 e 70", "Italiane", "Straniere", "Italiane"})
                    .note("I vostri messaggi", 30)
                    .songs({"Anni 80", "Italiane", "Anni 90", "Italiane", "Anni 60 e 70", "Italiane"})
                    .done());
    // Aurora TV: music videos, the news and a magazine.
    c.push_back(ClockWriter("TV", "TV Giorno", "Il giorno: telegiornale, videoclip e pubblicità")
                    .clip("Sigla Aurora TV").clip("Sigla telegiornale").program("Telegiornale")
                    .songs({"Videoclip", "Videoclip italiani", "Videoclip", "Videoclip"})
                    .stop_set(15, 23, 3).clip("Sigla Aurora TV")
                    .songs({"Videoclip italiani", "Videoclip", "Videoclip", "Videoclip italiani", "Videoclip"})
                    .songs({"Videoclip", "Videoclip italiani", "Videoclip", "Videoclip", "Videoclip italiani"})
                    .done());
    c.push_back(ClockWriter("TV", "TV Sera", "La sera: la rubrica musicale e i videoclip")
                    .clip("Sigla Aurora TV").program("Rubrica musicale")
                    .songs({"Videoclip", "Videoclip italiani", "Videoclip", "Videoclip", "Videoclip italiani"})
                    .stop_set(17, 25, 3).clip("Sigla Aurora TV")
                    .songs({"Videoclip", "Videoclip", "Videoclip italiani", "Videoclip", "Videoclip"})
                    .songs({"Videoclip italiani", "Videoclip", "Videoclip", "Videoclip italiani", "Videoclip"})
                    .done());
    c.push_back(ClockWriter("TV", "TV Notte", "La notte: videoclip senza pubblicità")
                    .clip("Sigla Aurora TV")
                    .songs({"Videoclip", "Videoclip", "Videoclip italiani", "Videoclip", "Videoclip"})
                    .songs({"Videoclip italiani", "Videoclip", "Videoclip", "Videoclip", "Videoclip italiani"})
                    .songs({"Videoclip", "Videoclip", "Videoclip italiani", "Videoclip", "Videoclip", "Videoclip italiani"})
                    .done());
}

// The clock of each hour, by hour ranges [from, to).
std::vector<std::string> day_of(std::initializer_list<std::tuple<int, int, std::string_view>> ranges) {
    std::vector<std::string> hours(24);
    for (const auto& [from, to, clock] : ranges)
        for (int h = from; h < to; ++h) hours[static_cast<std::size_t>(h)] = std::string(clock);
    return hours;
}

void add_templates(StationContent& content) {
    // Seven days from Monday: the first five take the weekday plan, the last two the weekend plan.
    const auto week = [](const std::vector<std::string>& weekday, const std::vector<std::string>& weekend) {
        std::vector<std::vector<std::string>> days;
        for (int d = 1; d <= 7; ++d) days.push_back(d <= 5 ? weekday : weekend);
        return days;
    };
    const std::string name(kTemplateName);
    // Each clock named here must exist among those of the same channel in add_clocks.
    content.templates.push_back(
        {"R1", name, "La settimana di Radio Aurora: dal lunedì al venerdì il Mattino, il fine settimana si dorme",
         week(day_of({{0, 6, "Notte"}, {6, 10, "Mattino"}, {10, 14, "Giorno"}, {14, 19, "Pomeriggio"}, {19, 24, "Sera"}}),
              day_of({{0, 8, "Notte"}, {8, 13, "Giorno"}, {13, 19, "Pomeriggio"}, {19, 24, "Sera"}}))});
    content.templates.push_back(
        {"R2", name, "La settimana di Radio Onda",
         week(day_of({{0, 6, "Onda Notte"}, {6, 20, "Onda Giorno"}, {20, 24, "Onda Sera"}}),
              day_of({{0, 8, "Onda Notte"}, {8, 20, "Onda Weekend"}, {20, 24, "Onda Sera"}}))});
    const std::vector<std::string> tv = day_of({{0, 7, "TV Notte"}, {7, 20, "TV Giorno"}, {20, 24, "TV Sera"}});
    content.templates.push_back({"TV", name, "La settimana di Aurora TV", week(tv, tv)});
}

// Files for trying the import. They go into their own list, apart from the media, and get no code
// or id, as they are not elements of the station.
void add_samples(StationContent& content) {
    struct Sample {
        std::string_view artist, title;
        double seconds;
    };
    static constexpr std::array<Sample, 6> kSamples = {{
        {"Lucia Serra", "Primavera", 24},
        {"I Fari", "Onde lunghe", 28},
        {"Marco Bellini", "Nuovo giorno", 22},
        {"Giulia Ferri", "Strade di città", 26},
        {"Gli Aquiloni", "Vento del nord", 30},
        {"Tommaso Greco", "Ultima estate", 20},
    }};
    // Counted up before use, so the samples take 81 to 86, above the numbers of the songs, clips,
    // spots and programs.
    int voice = 80;
    for (const Sample& sample : kSamples)
        content.samples.push_back({fmt::format("{} - {}.mp3", sample.artist, sample.title), sample.seconds, false, ++voice,
                                   std::nullopt, std::string(sample.title), std::string(sample.artist)});
}

}  // namespace

// The SplitMix64 generator: the state moves by a fixed step and the result is a mixed copy of it.
// Unsigned arithmetic wraps by definition, so the overflow is intended. Any change to these
// constants or shifts changes every station made from a seed.
std::uint64_t Draws::next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The numbers 1 to 4 and the repeated 5 match the ids given in sources(). Several functions
// compare the acronym with the text "TV" instead of asking the channel, so renaming it takes more
// than a change here.
std::vector<ChannelPlan> station_channels() {
    return {
        {1, "R1", "Radio Aurora", 0, 0, 1, 2, 3, 4, false},
        {2, "R2", "Radio Onda", 0, 0, 1, 2, 3, 4, false},
        {3, "TV", "Aurora TV", 1, 1, 5, 5, 5, 5, true},
    };
}

namespace {

// Setup closed: a row for each setup entry the rights sheet offers, as it writes them (the
// sheet offers no row for the whole setup menu).
std::vector<RightPlan> setup_closed() {
    std::vector<RightPlan> rights;
    // The closing hyphen in the prefix leaves out the entry for the whole menu. An entry added to
    // menu_keys under this prefix is closed without a change here.
    for (const catalog::setup::MenuKey& key : catalog::setup::menu_keys())
        if (key.key.starts_with("MENU-SETUP-")) rights.push_back({"", std::string(key.key), 1});
    return rights;
}

}  // namespace

// The first user has no rights rows at all. The other two get their own rows first and then those
// that close the setup. The clock names of the second user must match the ones in add_clocks.
std::vector<UserPlan> station_users() {
    const auto with_setup_closed = [](std::vector<RightPlan> rights) {
        for (RightPlan& right : setup_closed()) rights.push_back(std::move(right));
        return rights;
    };
    return {
        {1, "direttore", "aurora", "direzione: tutto, su ogni canale", {}, {}},
        {2, "musica", "note",
         "programmazione musicale: canzoni, filtri, regole e Clock; del giorno solo le ore dei Clock "
         "Mattino, Giorno, Pomeriggio (Radio Aurora) e Onda Giorno (Radio Onda)",
         with_setup_closed({{"", "MENU-SCHEDULE-DAILY", 2},
                            {"", "MENU-SCHEDULE-DAILY-EXPORT", 1},
                            {"", "MENU-SCHEDULE-TEMPLATE", 2},
                            {"", "MENU-DB-COMMERCIALS", 2},
                            {"", "MENU-TOOLS-DATABASE", 1},
                            {"TV", "MENU-CHANNELS", 1}}),
         {"Mattino", "Giorno", "Pomeriggio", "Onda Giorno"}},
        {3, "ospite", "ospite", "ospite: vede tutto, non cambia niente",
         with_setup_closed({{"", "MENU-DB", 2}, {"", "MENU-SCHEDULE", 2}, {"", "MENU-TOOLS", 2}, {"", "MENU-DEVMGR", 2}}),
         {}},
    };
}

// Counts back to Monday: a Wednesday is day 3 and moves by -2, a Sunday is day 7 and moves by -6,
// a Monday stays.
domain::Date week_start(const domain::Date& day) { return domain::add_days(day, 1 - domain::iso_weekday(day)); }

StationContent plan_station(const StationOptions& options) {
    StationContent content;
    // One sequence serves songs, commercials and history in turn, so an extra draw in one of them
    // changes all that is drawn afterwards. Clips and programs draw nothing, but an added one
    // shifts the codes that follow.
    Draws draws(options.seed);
    Numbering numbering;
    content.channels = station_channels();
    content.sources = sources();
    content.users = station_users();
    add_songs(content, options, numbering, draws);
    add_clips(content, numbering);
    add_commercials(content, options, numbering, draws);
    add_programs(content, options, numbering);
    add_history(content, options, draws);
    add_rules_and_filters(content);
    add_clocks(content);
    add_templates(content);
    add_samples(content);
    // Read after the last element has its code. With 1000 songs, 15 clips, 30 commercials and 5
    // programs it is "001050".
    content.last_code = fmt::format("{:06}", numbering.code);
    return content;
}

}  // namespace nuv::tools::station
