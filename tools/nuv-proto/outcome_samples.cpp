/*
 * Builds one fixed, filled-in CommandOutcome for a given OutcomeKind. sample_outcome uses the kind
 * as an index into a table of function pointers; the entry, make_sample<Kind>, looks up the
 * payload type at that position in CommandOutcome::Variant and wraps what Sample<Payload>::make()
 * returns. The data is written out as constants and built afresh on each call, so no state passes
 * from one sample to the next. Free functions such as gluck, sample_view and schedule_state hold
 * pieces that several samples share, so editing one changes all its users. Many records are
 * brace-initialised by position, which ties them to the member order of their structs.
 */
#include "outcome_samples.hpp"

#include "domain/date_time.hpp"
#include "schedule/daily/day_figures.hpp"

#include <array>
#include <span>
#include <limits>
#include <utility>

namespace nuv::protocol::samples {

namespace {

using domain::Value;
using schedule::daily::DayRow;
using schedule::daily::DaySpan;
using schedule::daily::kDayLength;
using schedule::daily::set_day_figures;

JsonValue text(std::string s) { return JsonValue::string(std::move(s)); }
// The 64-bit parameter lets plain int literals widen by themselves, so number(30'000) needs no
// cast at the call.
JsonValue number(std::int64_t i) { return JsonValue::integer(i); }
JsonValue object(JsonValue::Object members) { return JsonValue::object(std::move(members)); }

// Every kind's record is specialised below; a kind without a sample does not build.
template <class T>
struct Sample;

template <>
struct Sample<outcome::Done> {
    static outcome::Done make() { return {}; }
};

// Shared by GridOpened and outcome::View, so the same layout goes out in both. The columns are
// numbered 0, 1, 2 in list order, and the two sort entries carry opposite flags so that both
// values occur.
grid::View sample_view() {
    grid::View view;
    view.sort = {{"Title", false}, {"Year", true}};
    view.row_height = 22;
    view.columns = {{"ID", 0, 60, false}, {"Title", 1, 240, true}, {"Year", 2, 80, true}};
    return view;
}

template <>
struct Sample<GridOpened> {
    static GridOpened make() {
        GridOpened out;
        out.grid = 7;
        out.table = "songs";
        // The columns are built one by one as locals because each sets different members after
        // construction; whatever a column leaves alone keeps its constructor's defaults.
        grid::Column id("ID", "ID", grid::DataType::Integer);
        id.visible = false;
        grid::Column title("Title", "Titolo", grid::DataType::Text);
        title.editable = true;
        // The data stays an integer while kind and length describe how it is shown: the Rows
        // sample pairs the integer 185'000 with the text "00:03:05", since 185 seconds are 3
        // minutes and 5 seconds.
        grid::Column length("Length", "Durata", grid::DataType::Integer);
        length.kind = grid::ColumnKind::Time;
        length.align = grid::Align::Right;
        length.length = domain::LengthStyle{domain::LengthFormat::FramePal, true, true, false, false};
        // The items pair a stored integer with its caption; the first leaves the picture out with
        // nullopt and the second names one, so both forms of the optional are present.
        grid::Column mood = grid::Column("Mood", "Umore", grid::DataType::Integer)
                                .with_items({{Value::integer(1), "Allegro", std::nullopt},
                                             {Value::integer(2), "Malinconico", "sad.png"}});
        grid::Column added = grid::Column("Added", "Inserito", grid::DataType::DateTime).as_date();
        // The braced list copies the locals, so a column has to be complete before this line; a
        // later change to title, say, would not reach out.columns.
        out.columns = {id, title, length, mood, added};
        out.id = "ID";
        out.view = sample_view();
        out.views = {"Standard", "Solo titoli"};
        out.total = 104'233;
        out.advertising = false;
        return out;
    }
};

template <>
struct Sample<Queried> {
    // The total 104'233 is the same as in the GridOpened sample. The list at the end runs from 0
    // to 1'249, one below the 1'250 given before it.
    static Queried make() { return {104'233, 1'250, 2, 17, {0, 5, 1'249}}; }
};

// A fixed moment, 9 March 2024 at 14:05:00, where just the fraction of a second varies. Callers
// pass 0 for a whole second, 250'000'000 for a quarter of a second and 1'500 for one and a half
// microseconds, so that fractions of different precision occur.
domain::DateTime added_at(std::uint32_t nanosecond) { return {2024, 3, 9, 14, 5, 0, nanosecond}; }

template <>
struct Sample<Rows> {
    static Rows make() {
        Rows out;
        out.offset = 40;
        // Each row holds its id, six raw values and six display texts in the same order, so a
        // value added to one list needs its partner in the other. Here 0.5 is shown as "0,5", the
        // boolean true as "Sì" and the date without its time. The trailing false and two nullopts
        // are the plain case; the next row fills all three.
        out.rows.push_back({Value::integer(101),
                            {Value::integer(101), Value::text("Azzurro"), Value::integer(185'000),
                             Value::date_time(added_at(250'000'000)), Value::real(0.5), Value::boolean(true)},
                            {"101", "Azzurro", "00:03:05", "09/03/2024", "0,5", "Sì"},
                            false,
                            std::nullopt,
                            std::nullopt});
        // The awkward row: a negative id, a null shown as an empty text, and a string with an
        // accented letter, quotes and a line break, which the display text drops. The bytes C3 A0
        // are the UTF-8 form of "à"; the space after them matters, because a hex escape runs on
        // for as long as hex digits follow.
        out.rows.push_back({Value::integer(-3),
                            {Value::integer(-3), Value::text("Citt\xC3\xA0 \"vuota\"\n"), Value::null(),
                             Value::date_time(added_at(1'500)), Value::real(1.0), Value::boolean(false)},
                            {"-3", "Città \"vuota\"", "", "09/03/2024", "1", "No"},
                            true,
                            "#FFE0E0",
                            "#800000"});
        return out;
    }
};

template <>
struct Sample<outcome::Ids> {
    // Mixes the kinds of value an id list can carry: integers of both signs, a real, a text and a
    // date. NaN is not equal to itself, so comparing this list with a copy by plain == on the
    // doubles reports a difference, and JSON has no number literal for it.
    static outcome::Ids make() {
        return {{Value::integer(101), Value::integer(-3), Value::real(std::numeric_limits<double>::quiet_NaN()),
                 Value::text("CMN-7"), Value::date_time(added_at(0))}};
    }
};

template <>
struct Sample<outcome::View> {
    static outcome::View make() { return {sample_view(), {"Standard", "Solo titoli"}}; }
};

template <>
struct Sample<outcome::Csv> {
    // Lines end in CR LF, the last one included, and the semicolon separates the cells.
    static outcome::Csv make() { return {"songs.csv", "ID;Titolo\r\n101;Azzurro\r\n"}; }
};

template <>
struct Sample<outcome::TextFile> {
    static outcome::TextFile make() { return {"Schema.ini", "[songs.txt]\r\nFormat=Delimited(;)\r\n"}; }
};

template <>
struct Sample<SessionInfo> {
    // The parts agree with each other: "clips" in the second list is one of the three tables
    // listed before it, and "RDX" is the first of the two channels at the end.
    static SessionInfo make() {
        return {"0123456789abcdef0123456789abcdef",
                "mario",
                "A",
                "RDX",
                {{"songs", "Brani", "Libreria"}, {"clips", "Clip", "Libreria"}, {"playlists", "Palinsesti", "Palinsesto"}},
                {"clips"},
                {{"RDX", "Radio Dieci"}, {"TVX", "Tele Dieci"}}};
    }
};

template <>
struct Sample<outcome::File> {
    static outcome::File make() { return {"/srv/condivisa/Export/2024-03-09.txt"}; }
};

template <>
struct Sample<Deleted> {
    // Ids 12 and 13 stand in the first list and 14 in the second with the text that says why, so
    // no id appears in both. The third list is left empty.
    static Deleted make() {
        return {{Value::integer(12), Value::integer(13)},
                {{Value::integer(14), "Azzurro", "usato nel palinsesto del 10/03/2024"}},
                {}};
    }
};

// These options fill the third member with 0 and 1, where the other OptionItem samples pass
// nullopt; keep the numbers, or that member is not covered. The values 0 and 3 also show that an
// option's value is not its position.
std::vector<OptionItem> sources() {
    return {{number(0), "File", 0}, {number(3), "Studio 1", 1}};
}

template <>
struct Sample<Sheet> {
    // Describes one song sheet whose parts refer to each other by name: fields declares a column,
    // values holds its content under the same name, and options or choices supply the entries to
    // pick from. Renaming a field therefore means renaming it in values too, and in choices for
    // "Genre".
    static Sheet make() {
        Sheet out;
        out.sheet = 3;
        out.table = "songs";
        out.id = Value::integer(101);
        out.tabs = {{SheetTabKind::Data, "Dati"}, {SheetTabKind::Packets, "Pacchetti"}};
        // The five fields use five different FieldKind alternatives, and the flags and FieldShow
        // values vary between them. The tabs named here, Data and Mark, come from SheetTabKind,
        // while out.tabs lists Data and Packets.
        out.fields = {
            {"Title", "Titolo", {FieldKind::Text{}}, SheetTabKind::Data, false, true, FieldShow::Always, std::nullopt},
            {"Source", "Sorgente", {FieldKind::Select{OptionSource::Source}}, SheetTabKind::Data, false, false,
             FieldShow::Always, "Sorgente"},
            {"Year", "Anno", {FieldKind::Int{0, 2100}}, SheetTabKind::Data, false, false, FieldShow::Files,
             std::nullopt},
            {"Volume", "Volume", {FieldKind::Volume{true}}, SheetTabKind::Mark, false, false, FieldShow::Always,
             std::nullopt},
            {"Genre", "Genere", {FieldKind::Combo{}}, SheetTabKind::Data, true, false, FieldShow::Always,
             std::nullopt},
        };
        // The form of a value follows its field: text for Title, an integer for Source and Year,
        // and for Volume an array of two reals. Year's 1968 lies inside the Int{0, 2100} range
        // declared above, and Source's 0 is the "File" entry of sources().
        out.values = {{"Title", text("Azzurro")}, {"Source", number(0)}, {"Year", number(1968)},
                      {"Volume", JsonValue::array({JsonValue::real(-1.5), JsonValue::real(0.0)})},
                      {"Genre", text("Pop")}};
        // Options are keyed by OptionSource, not by field name: the "Source" field reaches its
        // list through Select{OptionSource::Source}. The Origin list has no field using it here
        // and shows an option whose value is text.
        out.options = {{OptionSource::Source, sources()},
                       {OptionSource::Origin, {{text("IT"), "Italia", std::nullopt}}}};
        out.choices = {{"Genre", {"Pop", "Rock"}}};
        out.artists = SheetArtists{"Artisti", {"Adriano Celentano"}, {"Paolo Conte"}};
        // The second id is negative, so ids in this list cannot be assumed to start at zero.
        out.properties = {{1, "Estate"}, {-1, "Nessuna"}};
        // An empty list with its type spelled out, next to packets, which has one entry; the pair
        // covers a list without content and one with it.
        out.events = std::vector<JsonValue>{};
        out.packets = std::vector<PacketSong>{{102, "Il ragazzo della via Gluck", "Adriano Celentano", "", 1966,
                                               "S102", "RDX"}};
        // read_only goes together with locked_by, as it does in the rule, clock and device
        // samples, and the note says the same in words.
        out.read_only = true;
        out.locked_by = "REGIA-2";
        out.length_example = "00:03:05,000";
        out.media_edit = MediaEditOffer{true, MediaEditAudio::ByExtension};
        out.notes = {"Scheda in sola lettura"};
        return out;
    }
};

template <>
struct Sample<Saved> {
    // The id 102 comes with inserted set to true, and the day under playlists.days, 10 March 2024,
    // is the one the note names; change both together.
    static Saved make() {
        Saved out;
        out.id = Value::integer(102);
        out.inserted = true;
        out.notes = {"Esportato il palinsesto del 10/03/2024"};
        out.playlists.days = {{"RDX", {2024, 3, 10}}};
        out.playlists.removed_rows = 4;
        return out;
    }
};

// Shared by outcome::Songs and SongPacketOut. The Sheet sample spells out the same song in its own
// packets list, so an edit here does not reach that copy.
PacketSong gluck() { return {102, "Il ragazzo della via Gluck", "Adriano Celentano", "", 1966, "S102", "RDX"}; }

template <>
struct Sample<outcome::Songs> {
    static outcome::Songs make() {
        return {{gluck(), {103, "Via con me", "Paolo Conte", "Paris milonga", 1981, "S103", ""}}};
    }
};

template <>
struct Sample<outcome::Elements> {
    // Each length is given twice, as milliseconds and as text, and the two must agree: 300'000 is
    // "00:05:00,000" and 60'000 is "00:01:00,000". The last member is set in the first element and
    // absent in the second.
    static outcome::Elements make() {
        return {{{201, "P201", "Giornale radio", "", 300'000, "00:05:00,000", 3},
                 {202, "P202", "Meteo", "", 60'000, "00:01:00,000", std::nullopt}}};
    }
};

template <>
struct Sample<outcome::MediaEdit> {
    // The keys keep the spelling used for them, "title" in lower case beside "MarkIn" in mixed
    // case, since JSON keys are case-sensitive.
    static outcome::MediaEdit make() {
        return {true,
                {{"title", text("Azzurro")}, {"artist", text("Adriano Celentano")}, {"MarkIn", number(1200)}},
                std::vector<JsonValue>{object({{"start", number(0)}, {"length", number(30'000)}})},
                {"L'editor è aperto sul computer del motore"}};
    }
};

template <>
struct Sample<outcome::ImportedSegments> {
    static outcome::ImportedSegments make() {
        return {{object({{"Title", text("Parte 1")}, {"Length", number(600'000)}})},
                {},
                "/srv/condivisa/Import/programma.xml"};
    }
};

template <>
struct Sample<FolderList> {
    // Two entries, a folder and a file: the folder has true and no number, the file has false and
    // 4'718'592, which is 4.5 times 1'048'576. The second path is the parent of the first.
    static FolderList make() {
        return {"/srv/condivisa/Import",
                "/srv/condivisa",
                {{"Nuovi", "/srv/condivisa/Import/Nuovi", true, std::nullopt},
                 {"azzurro.mp3", "/srv/condivisa/Import/azzurro.mp3", false, 4'718'592}},
                false};
    }
};

template <>
struct Sample<FilterTreeOut> {
    // The tree nests to two levels: "12" has the children "13" and "14", and "15" has none. The
    // pick "12" points at a node of the tree, while the Category pick has no branch of its kind in
    // the list. Ids are strings here, though other samples hold the same filters as the integers
    // 12 and 15.
    static FilterTreeOut make() {
        FilterTreeOut out;
        out.branches = {
            {TreePickKind::Filter,
             "Filtri",
             {{"12", "Pop italiano", {{"13", "Anni 60", {}}, {"14", "Anni 70", {}}}}, {"15", "Rock", {}}}},
            {TreePickKind::Hide, "Nascosto", {}},
        };
        out.picks = {{TreePickKind::Filter, "12"}, {TreePickKind::Category, "Estate"}};
        return out;
    }
};

template <>
struct Sample<SongPacketOut> {
    static SongPacketOut make() {
        return {{101, "Azzurro", "Adriano Celentano", "Azzurro/Una carezza in un pugno", 1968, "S101", "RDX"},
                {gluck()},
                false};
    }
};

template <>
struct Sample<ArtistPacketOut> {
    // The packet starts with nullopt, so this sample covers the absent case of its first member.
    static ArtistPacketOut make() {
        return {{std::nullopt, "RDX", "Adriano Celentano", {"Mina", "Claudia Mori"}}, {"Adriano Celentano", "Mina"},
                false};
    }
};

template <>
struct Sample<PacketSaved> {
    static PacketSaved make() { return {101, {}}; }
};

template <>
struct Sample<outcome::DevTags> {
    static outcome::DevTags make() {
        // raw repeats as strings what the typed members hold: "1" for enabled and "ROUTER" for
        // key. Change them in pairs, or the two views of the step disagree.
        config::devmgr::TagDetail step;
        step.enabled = true;
        step.key = "ROUTER";
        step.vr_mode = "AFV";
        step.vr_input = 3;
        step.vr_output = 1;
        step.raw = {{"Enabled", "1"}, {"Key", "ROUTER"}};
        return {{{"T1", "Studio in onda", true, "", {step}}}};
    }
};

template <>
struct Sample<outcome::DevSchedule> {
    // "T1+T2" and "Studio in onda+Luci" are parallel lists joined by a plus sign; the DevMgrOut
    // sample gives the same captions to the same two commands. The dates are written as year,
    // month and day without separators, so they sort as text.
    static outcome::DevSchedule make() {
        return {{"S1", true, "Apertura", "1111100", "20240101", "20241231", 60'000, "T1+T2", "Studio in onda+Luci"}};
    }
};

template <>
struct Sample<outcome::DevSaved> {
    static outcome::DevSaved make() { return {"T3", {}}; }
};

// Used by the rule sheet and the archive lists. The filter sheet does not take it, because that
// sheet is about filter 12 itself and lists just 15.
std::vector<SheetProperty> sample_filters() { return {{12, "Pop italiano"}, {15, "Rock"}}; }

template <>
struct Sample<FilterSheet> {
    static FilterSheet make() {
        FilterSheet out;
        out.sheet = 9;
        out.id = Value::integer(12);
        // The rule ids {4, 5} have their captions in out.rules, and the two conditions name
        // elements declared in out.elements. The YEAR limits are strings, "1960" to "1979", and
        // fall inside that element's Range{1900, 2100}.
        out.filter = {"RDX", "Pop italiano", 1, 20, "songs", {4, 5}, {{"CATEGORY", "Pop", "", false}, {"YEAR", "1960", "1979", true}}};
        out.archives = {{text("songs"), "Brani", std::nullopt}, {text("clips"), "Clip", std::nullopt}};
        out.rules = {{4, "Separazione artista"}, {5, "Rotazione"}};
        out.elements = {{"CATEGORY", "Categoria", {ElementKind::List{}}},
                        {"YEAR", "Anno", {ElementKind::Range{1900, 2100}}},
                        {"ARCHIVE", "Archiviato", {ElementKind::YesNo{}}}};
        out.properties = {{1, "Estate"}};
        out.filters = {{15, "Rock"}};
        out.read_only = false;
        // The note speaks of rule ID 9, which is in neither the filter's {4, 5} nor out.rules, so
        // the sheet has something to report.
        out.notes = {"Regole di un altro canale (ID 9): restano nel filtro"};
        return out;
    }
};

template <>
struct Sample<RuleSheet> {
    static RuleSheet make() {
        RuleSheet out;
        out.sheet = 10;
        // The rule's single row starts with type 0, which is an entry of out.types and also one of
        // the types {0, 1, 2} listed for the ARTIST field. Its 3'600'000 is one hour in
        // milliseconds.
        out.rule = {"RDX", "Separazione artista", "songs", true, {{0, "ARTIST", "", false, 0, 0, 3'600'000, 1, 0, 0, 0, 0}}};
        out.types = {{number(0), "Minimum separation", std::nullopt}, {number(5), "% Selection", std::nullopt}};
        // ARTIST has neither limit and YEAR has just the first of the two, so the two optional
        // members appear both set and absent.
        out.fields = {{"ARTIST", "Artista", catalog::filters::RuleFieldKind::List, std::nullopt, std::nullopt, {0, 1, 2}},
                      {"YEAR", "Anno", catalog::filters::RuleFieldKind::Range, 1, std::nullopt, {3, 4}}};
        // A row with its texts empty, its flag false and its numbers zero, in the same member
        // order as the row in out.rule.
        out.templates = {{0, "", "", false, 0, 0, 0, 0, 0, 0, 0, 0}};
        out.filters = sample_filters();
        out.read_only = true;
        out.locked_by = "REGIA-2";
        return out;
    }
};

template <>
struct Sample<HistoryOut> {
    static HistoryOut make() {
        HistoryOut out;
        out.title = "Azzurro - Adriano Celentano";
        out.element_title = "Azzurro";
        out.applicable = true;
        // Each row must supply this many cells. The first row has two filled ones; the second
        // writes {{}, {}}, which makes two blank cells and not an empty list. 9 March 2024 was a
        // Saturday, hence "sab", and the other day leaves that label empty.
        out.columns = 2;
        out.show_hours = true;
        out.rows = {{{2024, 3, 9}, "sab", false, {{"08:15", "#3060C0", true, "Inserito a mano"}, {"17:40", std::nullopt, false, ""}}},
                    {{2024, 3, 8}, "", true, {{}, {}}}};
        return out;
    }
};

template <>
struct Sample<outcome::PlaylistsExported> {
    static outcome::PlaylistsExported make() { return {2, {"RDX 10/03/2024: file in uso, riprovare"}}; }
};

template <>
struct Sample<outcome::DatabaseExported> {
    static outcome::DatabaseExported make() { return {48, "/srv/condivisa/Data/Database", {}}; }
};

template <>
struct Sample<outcome::DbConnectionTested> {
    // One true and one false side by side, with a message for the failing half, so that swapping
    // the two flags would show.
    static outcome::DbConnectionTested make() { return {true, false, "schema radio10 non trovato"}; }
};

template <>
struct Sample<outcome::PlayFile> {
    static outcome::PlayFile make() { return {"C:/Media/azzurro.mp3", "/usr/bin/ffmpeg"}; }
};

template <>
struct Sample<outcome::RightsSendOptions> {
    static outcome::RightsSendOptions make() {
        return {{{number(1), "mario", std::nullopt}, {number(2), "lucia", std::nullopt}},
                {{text("RDX"), "Radio Dieci", std::nullopt}}};
    }
};

template <>
struct Sample<outcome::RightsSent> {
    static outcome::RightsSent make() { return {3, 1, {}}; }
};

// Fills the three texts that each field needs and leaves the other members at their defaults, so
// the caller sets just what makes its field special. The strings are taken by value and moved into
// place.
SetupField setup_field(std::string name, std::string caption, std::string kind) {
    SetupField field;
    field.name = std::move(name);
    field.caption = std::move(caption);
    field.kind = std::move(kind);
    return field;
}

template <>
struct Sample<SetupSheet> {
    static SetupSheet make() {
        SetupSheet out;
        out.sheet = 12;
        out.id = 4;
        out.table = "source";
        out.title = "Modify Source";
        SetupField name = setup_field("Name", "Nome", "text");
        name.max = 50;
        name.required = "Il nome è obbligatorio";
        // The other fields depend on this one: the folder is shown for the value "0" and the mixer
        // takes its options by it. Those references use the name "Type" and write the values as
        // strings, although the options themselves are integers.
        SetupField type = setup_field("Type", "Tipo", "choice");
        type.options = {{JsonValue::integer(std::int64_t{0}), "File", std::nullopt},
                        {JsonValue::integer(std::int64_t{1}), "Diretta", std::nullopt}};
        SetupField folder = setup_field("Path", "Cartella", "text");
        folder.files_only = true;
        // Type is 1 in out.values, so this condition on "0" does not hold for the sample's own
        // data, and Path is accordingly empty.
        folder.shown_when = FieldCondition{"Type", {"0"}};
        folder.page = "File";
        SetupField mixer = setup_field("MixerInput", "Ingresso mixer", "pick");
        // The choices are looked up by the current Type: with Type 1, options_of["1"] gives 3 and
        // 4, and the MixerInput value 3 is one of them.
        mixer.options_by = "Type";
        mixer.options_of = {{"1", {number(3), number(4)}}};
        mixer.suggest = {{"", {"Studio 1"}}};
        mixer.read_only = true;
        // Copies the four locals, so they must be fully set up before this line.
        out.fields = {name, type, folder, mixer};
        out.values = {{"Name", text("Studio")}, {"Type", number(1)}, {"Path", text("")}, {"MixerInput", number(3)}};
        out.length_example = "00:03:35,400";
        out.locked_by = "REGIA-1";
        return out;
    }
};

template <>
struct Sample<outcome::ScheduleClocks> {
    // Begin times are milliseconds from midnight: 0, then 21'600'000 for 06:00 and 43'200'000 for
    // 12:00. The three entries go from an id with a name, to an id without one, to neither.
    static outcome::ScheduleClocks make() {
        return {{{0, 31, "Notte"}, {21'600'000, 32, ""}, {43'200'000, std::nullopt, ""}}};
    }
};

template <>
struct Sample<outcome::Exported> {
    static outcome::Exported make() { return {true, "Esportati 12 elementi", {"2 senza file"}}; }
};

template <>
struct Sample<outcome::ArchiveLists> {
    static outcome::ArchiveLists make() { return {{{1, "Estate"}}, sample_filters()}; }
};

template <>
struct Sample<outcome::Values> {
    static outcome::Values make() { return {{"Pop", "Rock", "Liscio"}}; }
};

template <>
struct Sample<FilterCountOut> {
    // Each row has as many cells as there are headings, two here. The second row has a JSON null
    // under "Anno" to keep the count, and 1'250 is far more than the two rows that are listed.
    static FilterCountOut make() {
        return {1'250,
                {"Titolo", "Anno"},
                {{text("Azzurro"), number(1968)}, {text("Via con me"), JsonValue::null()}},
                {"CATEGORY"}};
    }
};

template <>
struct Sample<outcome::EventBuilt> {
    static outcome::EventBuilt make() { return {"GFX", "scene=3;layer=2"}; }
};

template <>
struct Sample<GenerateFiltersOut> {
    // Each selection refers to filters by name, so "Pop italiano" and "Jingle" must match the
    // first list. The negative -2 and the selection with no filters are the edge cases.
    static GenerateFiltersOut make() {
        return {{{12, "Pop italiano", "songs", 14, 10, 1, true}, {20, "Jingle", "clips", -2, 0, 0, false}},
                {{"Mattina", {"Pop italiano", "Jingle"}}, {"Vuota", {}}}};
    }
};

template <>
struct Sample<outcome::FilterSelections> {
    static outcome::FilterSelections make() { return {{{"Mattina", {"Pop italiano"}}}}; }
};

// The same library list for playlists, clocks, schedules and compositions. Its first members,
// "songs" and "clips", are the keys of the playlist's table_modes.
std::vector<catalog::TableInfo> music_libraries() {
    return {{"songs", "Brani", "Libreria"}, {"clips", "Clip", "Libreria"}};
}

// The values have a gap, 0, 1 and 7, so a mode must be found by its value: 7 is the third entry,
// not the eighth. The row_modes of clocks and schedules and the table_modes of playlists quote
// these numbers.
std::vector<OptionItem> execution_modes() {
    return {{number(0), "Normale", std::nullopt}, {number(1), "Aggancio", std::nullopt},
            {number(7), "Fisso", std::nullopt}};
}

// Shared by the clock and the schedule. The first note kind has an empty text as its value, so an
// empty choice is a real entry and not a missing one; the announce groups are the list without
// entries.
NoteFormLists note_form_lists() {
    NoteFormLists lists;
    lists.note_kinds = {{text(""), "Descrizione", std::nullopt},
                        {text("STOPSET"), "Stop Set", std::nullopt},
                        {text("BREAK"), "Break", std::nullopt}};
    lists.corrections = {{number(0), "Nessuna", std::nullopt}, {number(1), "Anticipa", std::nullopt}};
    lists.announce_fields = {{text("TITLE"), "Titolo", std::nullopt}};
    lists.time_signals = {"Segnale orario"};
    lists.announce_categories = {"Lancio"};
    lists.announce_groups = {};
    return lists;
}

template <>
struct Sample<ImportOptions> {
    static ImportOptions make() {
        ImportOptions out;
        out.table = "songs";
        out.sources = {{0, "Musica", "/srv/condivisa/Musica"}, {3, "Jingle", "/srv/condivisa/Jingle"}};
        out.subfolders = {"2024", "Archivio"};
        out.profiles = {"MP3 192k"};
        out.name_formats = true;
        // The last filter has no extensions and is the one captioned as all files, so an empty
        // list there does not mean that nothing matches.
        out.filters = {{"Audio", {"wav", "mp3", "mpg", "mp2", "m4a", "bwf"}},
                       {"Metadata", {"velmomd"}},
                       {"Tutti i file", {}}};
        // The settings point back into the lists above: source 0 is "Musica" and "2024" is one of
        // the subfolders. The members go by position, so inserting one in the struct shifts those
        // after it.
        out.settings = {0, "2024", ImportOperation::Move, "", NameFormat::ArtistTitle, true, ExistingFileMode::Original,
                        DuplicateMode::Skip};
        out.folder = "/srv/condivisa/Import";
        out.reader = "ffprobe";
        out.notes = {"ffmpeg non trovato: niente conversioni né copertine"};
        return out;
    }
};

template <>
struct Sample<ImportStatus> {
    static ImportStatus make() {
        ImportStatus out;
        out.table = "songs";
        out.running = true;
        // The counters add up: imported 1, skipped 0 and failed 1 make done 2, which leaves one of
        // the 3 files, the one in current. The lines list has one entry for each finished file.
        out.total = 3;
        out.done = 2;
        out.current = "/srv/condivisa/Import/via con me.mp3";
        // 62.5 has an exact binary form, so it survives the change from float to double and to
        // text without stray digits.
        out.percent = 62.5F;
        out.imported = 1;
        out.skipped = 0;
        out.failed = 1;
        out.lines = {{"/srv/condivisa/Import/azzurro.wav", ImportOutcome::Inserted, "importato", 104},
                     {"/srv/condivisa/Import/rotto.mp3", ImportOutcome::Failed, "file illeggibile", std::nullopt}};
        // The same id as on the inserted line above; the failed line has none.
        out.first_id = 104;
        // The first segment has a number and values, the second has neither, which covers a part
        // with no content of its own.
        out.segments = {{"parte 1.mp3", 0, std::nullopt, {{"Title", text("Parte 1")}, {"Length", number(600'000)}}},
                        {"parte 2.mp3", std::nullopt, std::nullopt, {}}};
        out.source = "-2";
        return out;
    }
};

template <>
struct Sample<ExternalOptions> {
    static ExternalOptions make() {
        ExternalOptions out;
        out.available = true;
        out.config_file = "/srv/condivisa/Config/ImportDAT.txt";
        out.song_folder = "/srv/condivisa/Dati/Brani";
        out.song_files = 12;
        out.musicmaster_file = "/srv/condivisa/Dati/MMSONG.TXT";
        out.notes = {"Senza ImportDAT.txt: i campi predefiniti del programma VB"};
        // The time at the end is a ready-made text for the same moment that added_at(0) returns as
        // a DateTime.
        out.export_info = {true, "/srv/condivisa/Config/ExportDAT.txt", true, "/srv/condivisa/Export/Brani", "",
                           "09/03/2024 14:05:00"};
        return out;
    }
};

template <>
struct Sample<ChannelCopyOptions> {
    static ChannelCopyOptions make() {
        return {true, "", "RDX", {{"RDY", "Radio Undici"}}, {{"songs", "Brani"}, {"clocks", "Clock"}}};
    }
};

template <>
struct Sample<SendOptions> {
    // Each target lists the tables it takes: "CMN" has both of those offered, "RDY" just "songs".
    // Those names must come from the table list above them.
    static SendOptions make() {
        return {true,
                "",
                {{"songs", "Brani"}, {"clips", "Clip"}},
                {{"CMN", "Comune", {"songs", "clips"}}, {"RDY", "Radio Undici", {"songs"}}},
                true};
    }
};

template <>
struct Sample<outcome::SentCopies> {
    // Covers both kinds of id. The integer 101 becomes 2'040 under a changed title, while the text
    // id "CMN-7" and its title come out the same as they went in.
    static outcome::SentCopies make() {
        return {{{Value::integer(101), "RDY", "Azzurro", Value::integer(2'040), "Azzurro (RDX)"},
                 {Value::text("CMN-7"), "CMN", "Meteo", Value::text("CMN-7"), "Meteo"}}};
    }
};

template <>
struct Sample<Recycled> {
    // The second failure has an empty path and a reason all the same, so a reader cannot count on
    // a path being there.
    static Recycled make() {
        return {{"/srv/condivisa/Musica/azzurro.mp3"},
                {{"/srv/condivisa/Musica/gluck.mp3", "usato da 2 elementi"}, {"", "sorgente non trovata"}},
                {Value::integer(31)}};
    }
};

template <>
struct Sample<DevMgrOut> {
    static DevMgrOut make() {
        DevMgrOut out;
        out.list = config::devmgr::DevListKind::Routing;
        // Two managers on one computer, told apart by their suffix, empty and "B". manager_key is
        // given the computer and the empty suffix, so the chosen manager is the first of them.
        out.managers = {{"REGIA-1", "", "192.168.1.20", 29002}, {"REGIA-1", "B", "", 29003}};
        out.manager = manager_key("REGIA-1", "");
        out.locked_by = "REGIA-2";
        out.read_only = true;
        config::devmgr::Device router;
        router.key = "ROUTER";
        router.description = "Matrice video";
        router.enabled = true;
        router.kind = config::devmgr::DeviceKind::VideoRouter;
        router.computer = "REGIA-1";
        router.inputs = {{"Studio", "1"}, {"Regia", ""}};
        router.outputs = {{"PGM", ""}};
        router.max_preset = 4;
        router.only_afv = true;
        // Sets the texts and the suffix "B", which places it with the second manager; enabled,
        // kind and the lists of inputs and outputs stay at their defaults, in contrast to the
        // router.
        config::devmgr::Device lights;
        lights.key = "LUCI";
        lights.description = "Luci";
        lights.computer = "REGIA-1";
        lights.suffix = "B";
        // Copies both devices, so they must be complete by now. out.local names one of them by its
        // key.
        out.devices = {router, lights};
        out.local = {"ROUTER"};
        out.machines = {{"PLAYOUT", "ONAIR-1", "1"}, {"EDIT", "REDAZIONE", ""}};
        out.commands = {{"T1", "Studio in onda"}, {"T2", "Luci"}};
        return out;
    }
};

// A playlist in the middle of editing, with a selection, a question and a note. In milliseconds,
// the total 725'000 is 12 minutes 5 seconds, the duration 540'000 is 9 minutes, and the start
// 36'000'000 is 10:00. The question is about row 3, the same key that is selected.
PlaylistState playlist_state() {
    PlaylistState state;
    state.id = 12;
    state.count = 3;
    state.total = 725'000;
    state.duration = 540'000;
    state.start = 36'000'000;
    state.modified = true;
    state.clipboard = 2;
    state.keys = {3};
    state.ask_start = IntermissionAsk{3, 300'000, 480'000};
    state.notes = {"Intervallo inserito"};
    return state;
}

template <>
struct Sample<PlaylistOut> {
    static PlaylistOut make() {
        PlaylistOut out;
        out.sheet = 14;
        out.id = 12;
        out.description = "Serata cinema";
        out.creation = added_at(0);
        out.cinema = true;
        out.libraries = music_libraries();
        out.modes = execution_modes();
        out.table_modes = {{"songs", {0, 1}}, {"clips", {}}};
        // Takes the shared state and then clears what belongs to an edit under way: the modified
        // flag, the selection, the question and the notes. The assignment has to come first, or it
        // would bring them back. The clipboard count stays at 2. playlist_state returns by value,
        // so the PlaylistState sample is unaffected.
        out.state = playlist_state();
        out.state.modified = false;
        out.state.keys = {};
        out.state.ask_start.reset();
        out.state.notes = {};
        return out;
    }
};

template <>
struct Sample<PlaylistState> {
    static PlaylistState make() { return playlist_state(); }
};

// The row_modes keys, 5 and 6, are the selected rows in keys; one has two modes and the other
// none. The total 3'600'000 is one hour and equals the length in the ClockOut head.
ClockState clock_state() {
    ClockState state;
    state.id = 31;
    state.name = "Notte";
    state.count = 4;
    state.total = 3'600'000;
    state.blocks = {"Apertura", "Chiusura"};
    state.clipboard = 1;
    state.keys = {5, 6};
    state.row_modes = {{5, {0, 1}}, {6, {}}};
    state.notes = {"2 righe incollate"};
    return state;
}

template <>
struct Sample<ClockOut> {
    static ClockOut make() {
        ClockOut out;
        out.sheet = 15;
        out.channel = "RDX";
        // The ids in the head are explained by later lists: {4, 5} by out.rules, and 1 and 2 by
        // out.rights, where the flags true and false are the same.
        out.head = {"Notte", "", 3'600'000, 2, "Clock della notte", {4, 5}, {{1, true}, {2, false}}};
        out.creation = added_at(250'000'000);
        out.read_only = true;
        out.locked_by = "REGIA-2";
        out.libraries = music_libraries();
        out.modes = execution_modes();
        out.automations = {{number(2), "Apertura notte", std::nullopt}};
        out.rules = {{number(4), "Separazione artista", std::nullopt}, {number(5), "Rotazione", std::nullopt}};
        out.rights = {{1, "mario", true}, {2, "lucia", false}};
        out.rights_editable = true;
        out.note_lists = note_form_lists();
        out.state = clock_state();
        // Drops the selection together with the row modes that are keyed by it, so no modes are
        // left for rows that are not selected, and drops the notes of the last edit.
        out.state.keys = {};
        out.state.row_modes = {};
        out.state.notes = {};
        return out;
    }
};

template <>
struct Sample<ClockState> {
    static ClockState make() { return clock_state(); }
};

template <>
struct Sample<NoteForm> {
    // The time in the spot is negative, minus 30 seconds, which a reader taking times as unsigned
    // would get wrong; the 120'000 after it is two minutes.
    static NoteForm make() { return {NoteForm::Break{{Spot::Time{-30'000, true}}, 120'000}}; }
};

TemplateState template_state() {
    TemplateState state;
    state.id = 8;
    state.name = "Settimana estiva";
    state.day = 6;
    // Seven counts, one for each day of the week, with a partly filled day and an empty one at the
    // end. The next_begin below, 43'200'000, is 12:00.
    state.counts = {24, 24, 24, 24, 24, 12, 0};
    state.next_begin = 43'200'000;
    state.keys = {71};
    return state;
}

template <>
struct Sample<TemplateOut> {
    static TemplateOut make() {
        TemplateOut out;
        out.sheet = 16;
        out.channel = "RDX";
        out.head = {"Settimana estiva", "", {4}, true};
        out.can_export = true;
        out.rules = {{number(4), "Separazione artista", std::nullopt}};
        out.state = template_state();
        out.state.keys = {};
        return out;
    }
};

template <>
struct Sample<TemplateState> {
    static TemplateState make() {
        // Adds a note to the common state, which has none; TemplateOut goes the other way and
        // clears the selection. The two adjacent string literals join into one text, so the space
        // at the end of the first is needed.
        TemplateState state = template_state();
        state.notes = {"Sabato: 2 Clock cominciano alle 22:00:00 (Notte, Sera): nella playlist del giorno fanno un Clock "
                       "solo; dai a ciascuno la sua ora"};
        return state;
    }
};

ScheduleState schedule_state() {
    ScheduleState state;
    state.date = {2024, 3, 10};
    state.locked_by = "REGIA-2";
    state.read_only = true;
    state.modified = true;
    state.created = true;
    // The rows give begin and length in milliseconds: 06:00 for one hour, 07:00 for half an hour,
    // then 07:45 for 15 hours 45 minutes, ending at 23:30. Moving one of them means working out
    // the DaySpan below again.
    const std::array rows{DayRow{501, 21'600'000, 3'600'000, false, "Mattina"},
                          DayRow{502, 25'200'000, 1'800'000, true, "_UNSCHEDULED Pop italiano"},
                          DayRow{503, 27'900'000, 56'700'000, false, "Giorno e notte"}};
    // From 06:00 to 23:30 with a quarter of an hour empty at 07:30.
    set_day_figures(state, DaySpan{21'600'000, 84'600'000, 24'300'000}, rows, "Vuoto");
    state.undo = {"Incolla", "Cancella"};
    state.clipboard = 3;
    state.align = 300'000;
    state.keys = {502};
    // Keyed by the selected row 502; its modes 0 and 7 are entries of execution_modes.
    state.row_modes = {{502, {0, 7}}};
    state.ask = ScheduleAsk{{"Jingle di Natale"}};
    state.notes = {"Clock 31 inserito"};
    state.export_result = ScheduleExportOut{false, "Il file del giorno esiste già: sovrascriverlo?", true};
    state.adv_pending = true;
    state.import_ready = true;
    state.import_ask = ScheduleImportAsk{ImportAskKind::Locked, {21'600'000, 25'200'000}};
    return state;
}

template <>
struct Sample<ScheduleOut> {
    static ScheduleOut make() {
        ScheduleOut out;
        out.sheet = 17;
        out.channel = "RDX";
        out.libraries = music_libraries();
        out.modes = execution_modes();
        out.note_lists = note_form_lists();
        out.can_export = true;
        out.import_playlist = true;
        out.clock = ScheduleClock{21'600'000, 31, "Notte"};
        // Starts from a fresh state and not from schedule_state(), so the opened sheet is an empty
        // day: no rows, begin and end at 0, and the empty time equal to the full day length. The
        // edited day is covered by the ScheduleState sample.
        ScheduleState state;
        state.date = {2024, 3, 10};
        state.created = true;
        set_day_figures(state, DaySpan{0, 0, kDayLength}, std::span<const DayRow>{}, "Vuoto");
        out.state = state;
        return out;
    }
};

template <>
struct Sample<ScheduleState> {
    static ScheduleState make() { return schedule_state(); }
};

template <>
struct Sample<outcome::ScheduleDays> {
    // The first day runs from 0 to 86'400'000, the full 24 hours, and carries a time stamp. The
    // second begins at 21'600'000, which is 06:00, and has none.
    static outcome::ScheduleDays make() {
        return {{{{2024, 3, 9}, 0, 0, 86'400'000, added_at(250'000'000)},
                 {{2024, 3, 10}, 1'200'000, 21'600'000, 86'400'000, std::nullopt}}};
    }
};

std::vector<PrintColumnOut> print_columns() { return {{"Ora", 60, true}, {"Titolo", 240, false}}; }

template <>
struct Sample<SchedulePrintOut> {
    static SchedulePrintOut make() {
        // Each printed row has one cell for each of the two print_columns. The first row sets
        // colours and style, the second leaves them empty, and the second day has no rows at all.
        return {"Radio Dieci",
                print_columns(),
                {{{2024, 3, 9}, {{{"06:00:00", "Azzurro"}, "#FFE0E0", "#800000", "bs"}, {{"06:03:05", "Meteo"}, "", "", ""}}},
                 {{2024, 3, 10}, {}}}};
    }
};

template <>
struct Sample<ToolsOptions> {
    static ToolsOptions make() {
        return {{{LogSource::Velmo, "Velmo Zentaro"}, {LogSource::RastoTransmitted, "Ras-T Playout (Transmitted)"}},
                true,
                false};
    }
};

template <>
struct Sample<LogDaysOut> {
    static LogDaysOut make() { return {{"ONAIR-1", "ONAIR-2"}, "ONAIR-1", {{2024, 3, 8}, {2024, 3, 9}}}; }
};

template <>
struct Sample<LogReadOut> {
    static LogReadOut make() {
        return {"Ras-T Playout (Transmitted) 09/03/2024",
                "/srv/condivisa/Log/ONAIR-1",
                true,
                {{"Ora", 80, false}, {"Description", 400, false}},
                {{{"06:00:00", "Azzurro - Adriano Celentano"}, "", "#008000", ""}},
                1};
    }
};

template <>
struct Sample<CheckFilesOut> {
    // The last member repeats the listed file as plain text ending in CR LF, so it has to change
    // along with the row above it.
    static CheckFilesOut make() {
        return {"File non usati",
                "2 file in 1 cartelle, 1 non usati da nessun elemento",
                {{"File", 900, false}},
                {{{"/srv/condivisa/Musica/vecchio.mp3"}, "", "", ""}},
                "/srv/condivisa/Musica/vecchio.mp3\r\n"};
    }
};

template <>
struct Sample<DatabaseInfo> {
    static DatabaseInfo make() {
        DatabaseInfo out;
        out.database = "radio10";
        out.export_reason = "scegliere un canale";
        out.backup = true;
        out.last_backup = added_at(0);
        out.last_backup_size = 48'234'112;
        out.dump_tool = "/usr/bin/mysqldump";
        // The job's time has a fraction of 123.456 milliseconds, while last_backup falls on the
        // whole second, so both forms of a DateTime appear in one record.
        out.job = DatabaseJob{DatabaseJobKind::Backup, added_at(123'456'000), false, true, "Copia completata"};
        return out;
    }
};

template <>
struct Sample<PlayItem> {
    static PlayItem make() {
        // Eleven of these values are plain numbers in a row, given by position, so swapping two of
        // them still compiles; check the member order before editing. The first, 185'000, is the
        // length the Rows sample gives for the same title, and one near the end is negative.
        return {"3f9c2a", "Azzurro", "Adriano Celentano", "/srv/condivisa/Musica/azzurro.mp3", true, 185'000, 1'200,
                0, 2'000, 180'000, 500, 3'000, 12'000, 4'000, -3, 0};
    }
};

template <>
struct Sample<CompositionOut> {
    static CompositionOut make() {
        CompositionOut out;
        out.sheet = 18;
        out.description = "Sigla TG";
        out.groupname = "Notiziari";
        out.groups = {"Notiziari", "Sport"};
        out.categories = {};
        out.libraries = music_libraries();
        out.commands = {{text("PLAY"), "Riproduci", std::nullopt}, {text("STOP"), "Ferma", std::nullopt}};
        out.modes = execution_modes();
        // A state without an id, with zero counts and empty lists; the CompositionState sample
        // below is the filled counterpart, with an id, two keys and a note.
        out.state = {std::nullopt, 0, 0, false, {}, {}};
        return out;
    }
};

template <>
struct Sample<CompositionState> {
    static CompositionState make() { return {19, 2, 30'000, true, {1, 2}, {"Riga aggiunta"}}; }
};

template <>
struct Sample<EventSourcesOut> {
    static EventSourcesOut make() {
        EventSourcesOut out;
        out.compositions = {"Sigla TG"};
        out.items = {"Logo", "Sottopancia"};
        out.scenes = {{number(1), "Studio", std::nullopt}};
        out.automations = {{number(2), "Apertura notte", std::nullopt}};
        out.tags = {{text("T1"), "Studio in onda", std::nullopt}};
        // "VID" is present with an empty list, which is different from a key that is absent.
        out.elements = {{"GFX", {{text("Logo"), "Logo", std::nullopt}}}, {"VID", {}}};
        out.scales = {{text("100"), "100%", std::nullopt}};
        out.banner_types = {{text("bh"), "Banner alto", std::nullopt}, {text("bl"), "Banner basso", std::nullopt}};
        out.folders = {"/srv/condivisa/Grafica", "/srv/condivisa/Musica", "/srv/condivisa/Playlist"};
        // Refers to the entry with value 2 in out.automations above.
        out.own_automation = 2;
        return out;
    }
};

template <>
struct Sample<EventForm> {
    static EventForm make() {
        EventForm out;
        // This type and the item below are both offered by the EventSourcesOut sample, "bl" among
        // its banner types and "Sottopancia" among its items, so the two samples describe one
        // consistent form.
        out.banner_type = "bl";
        out.item = "Sottopancia";
        out.params.element = "Titolo";
        out.params.tags = {"onda"};
        out.params.rect_target = {0, 900, 1920, 1080};
        out.params.vars = {{"TESTO", "Azzurro"}};
        out.free = "x=1";
        return out;
    }
};

template <>
struct Sample<GenerateFormOut> {
    static GenerateFormOut make() {
        // The first template has two clocks, at 0 and at 21'600'000, which is 06:00; the second
        // has none. The closing time "48:00" goes past 24:00, so it must not be read as a time
        // within one day.
        return {{{8, "Settimana estiva", {{71, 31, "Notte", 0}, {72, 32, "Mattina", 21'600'000}}}, {9, "Natale", {}}},
                "RDY",
                true,
                GenerateOptions{true, false, true, 1, false, "00:00", "48:00"}};
    }
};

template <>
struct Sample<GenerateOut> {
    static GenerateOut make() {
        GenerateOut out;
        out.date = {2024, 3, 10};
        // The case where generation stops to ask: nothing made, zero rows, and a question that
        // lists the clock times 0 and 06:00. The state is still present, and its date is the same
        // 10 March 2024 as out.date.
        out.made = false;
        out.rows = 0;
        out.ask = GenerateAsk{GenerateAsk::Clocks{{0, 21'600'000}}};
        out.notes = {"06:00 Notte: già nel giorno"};
        out.export_result = ScheduleExportOut{true, "", false};
        out.state = schedule_state();
        return out;
    }
};

// The index picks just the payload type. CommandOutcome is then built from the value alone, so the
// kind it reports follows from that type and not from the number passed here.
template <std::size_t Kind>
CommandOutcome make_sample() {
    using Payload = CommandOutcome::Variant::Alternative<Kind>;
    return CommandOutcome(Sample<Payload>::make());
}

// Expands the index sequence into an array whose entry i is the address of make_sample<i>. Forming
// these addresses is what requires a Sample for each index, so a new specialisation has to be
// declared before this table is used in sample_outcome.
template <std::size_t... Kind>
constexpr auto sample_makers(std::index_sequence<Kind...>) {
    return std::array<CommandOutcome (*)(), sizeof...(Kind)>{&make_sample<Kind>...};
}

}  // namespace

// The kind must be below kOutcomeKinds, because it indexes the table without a range check, and
// the enumerators must stand in the same order as the alternatives of the Variant. Adding a kind
// therefore takes an alternative at the matching position and a Sample for its type. The table is
// a compile-time constant; the payload is built when the chosen function is called.
CommandOutcome sample_outcome(OutcomeKind kind) {
    static constexpr auto makers = sample_makers(std::make_index_sequence<kOutcomeKinds>{});
    return makers[static_cast<std::size_t>(kind)]();
}

}  // namespace nuv::protocol::samples
