#include "outcome_samples.hpp"

#include "domain/date_time.hpp"

#include <array>
#include <limits>
#include <utility>

namespace nuv::protocol::samples {

namespace {

using domain::Value;

JsonValue text(std::string s) { return JsonValue::string(std::move(s)); }
JsonValue number(std::int64_t i) { return JsonValue::integer(i); }
JsonValue object(JsonValue::Object members) { return JsonValue::object(std::move(members)); }

// Every kind's record is specialised below; a kind without a sample does not build.
template <class T>
struct Sample;

template <OutcomeKind Kind>
struct Sample<PendingOutcome<Kind>> {
    static PendingOutcome<Kind> make() { return {}; }
};

template <>
struct Sample<outcome::Done> {
    static outcome::Done make() { return {}; }
};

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
        grid::Column id("ID", "ID", grid::DataType::Integer);
        id.visible = false;
        grid::Column title("Title", "Titolo", grid::DataType::Text);
        title.editable = true;
        grid::Column length("Length", "Durata", grid::DataType::Integer);
        length.kind = grid::ColumnKind::Time;
        length.align = grid::Align::Right;
        length.length = domain::LengthStyle{domain::LengthFormat::FramePal, true, true, false, false};
        grid::Column mood = grid::Column("Mood", "Umore", grid::DataType::Integer)
                                .with_items({{Value::integer(1), "Allegro", std::nullopt},
                                             {Value::integer(2), "Malinconico", "sad.png"}});
        grid::Column added = grid::Column("Added", "Inserito", grid::DataType::DateTime).as_date();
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
    static Queried make() { return {104'233, 1'250, 2, 17, {0, 5, 1'249}}; }
};

domain::DateTime added_at(std::uint32_t nanosecond) { return {2024, 3, 9, 14, 5, 0, nanosecond}; }

template <>
struct Sample<Rows> {
    static Rows make() {
        Rows out;
        out.offset = 40;
        out.rows.push_back({Value::integer(101),
                            {Value::integer(101), Value::text("Azzurro"), Value::integer(185'000),
                             Value::date_time(added_at(250'000'000)), Value::real(0.5), Value::boolean(true)},
                            {"101", "Azzurro", "00:03:05", "09/03/2024", "0,5", "Sì"},
                            false,
                            std::nullopt,
                            std::nullopt});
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
    static outcome::Csv make() { return {"songs.csv", "ID;Titolo\r\n101;Azzurro\r\n"}; }
};

template <>
struct Sample<outcome::TextFile> {
    static outcome::TextFile make() { return {"Schema.ini", "[songs.txt]\r\nFormat=Delimited(;)\r\n"}; }
};

template <>
struct Sample<SessionInfo> {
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
    static Deleted make() {
        return {{Value::integer(12), Value::integer(13)},
                {{Value::integer(14), "Azzurro", "usato nel palinsesto del 10/03/2024"}},
                {}};
    }
};

std::vector<OptionItem> sources() {
    return {{number(0), "File", 0}, {number(3), "Studio 1", 1}};
}

template <>
struct Sample<Sheet> {
    static Sheet make() {
        Sheet out;
        out.sheet = 3;
        out.table = "songs";
        out.id = Value::integer(101);
        out.tabs = {{SheetTabKind::Data, "Dati"}, {SheetTabKind::Packets, "Pacchetti"}};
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
        out.values = {{"Title", text("Azzurro")}, {"Source", number(0)}, {"Year", number(1968)},
                      {"Volume", JsonValue::array({JsonValue::real(-1.5), JsonValue::real(0.0)})},
                      {"Genre", text("Pop")}};
        out.options = {{OptionSource::Source, sources()},
                       {OptionSource::Origin, {{text("IT"), "Italia", std::nullopt}}}};
        out.choices = {{"Genre", {"Pop", "Rock"}}};
        out.artists = SheetArtists{"Artisti", {"Adriano Celentano"}, {"Paolo Conte"}};
        out.properties = {{1, "Estate"}, {-1, "Nessuna"}};
        out.events = std::vector<JsonValue>{};
        out.packets = std::vector<PacketSong>{{102, "Il ragazzo della via Gluck", "Adriano Celentano", "", 1966,
                                               "S102", "RDX"}};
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

PacketSong gluck() { return {102, "Il ragazzo della via Gluck", "Adriano Celentano", "", 1966, "S102", "RDX"}; }

template <>
struct Sample<outcome::Songs> {
    static outcome::Songs make() {
        return {{gluck(), {103, "Via con me", "Paolo Conte", "Paris milonga", 1981, "S103", ""}}};
    }
};

template <>
struct Sample<outcome::Elements> {
    static outcome::Elements make() {
        return {{{201, "P201", "Giornale radio", "", 300'000, "00:05:00,000", 3},
                 {202, "P202", "Meteo", "", 60'000, "00:01:00,000", std::nullopt}}};
    }
};

template <>
struct Sample<outcome::MediaEdit> {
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
    static outcome::DevSchedule make() {
        return {{"S1", true, "Apertura", "1111100", "20240101", "20241231", 60'000, "T1+T2", "Studio in onda+Luci"}};
    }
};

template <>
struct Sample<outcome::DevSaved> {
    static outcome::DevSaved make() { return {"T3", {}}; }
};

std::vector<SheetProperty> sample_filters() { return {{12, "Pop italiano"}, {15, "Rock"}}; }

template <>
struct Sample<FilterSheet> {
    static FilterSheet make() {
        FilterSheet out;
        out.sheet = 9;
        out.id = Value::integer(12);
        out.filter = {"RDX", "Pop italiano", 1, 20, "songs", {4, 5}, {{"CATEGORY", "Pop", "", false}, {"YEAR", "1960", "1979", true}}};
        out.archives = {{text("songs"), "Brani", std::nullopt}, {text("clips"), "Clip", std::nullopt}};
        out.rules = {{4, "Separazione artista"}, {5, "Rotazione"}};
        out.elements = {{"CATEGORY", "Categoria", {ElementKind::List{}}},
                        {"YEAR", "Anno", {ElementKind::Range{1900, 2100}}},
                        {"ARCHIVE", "Archiviato", {ElementKind::YesNo{}}}};
        out.properties = {{1, "Estate"}};
        out.filters = {{15, "Rock"}};
        out.read_only = false;
        out.notes = {"Regole di un altro canale (ID 9): restano nel filtro"};
        return out;
    }
};

template <>
struct Sample<RuleSheet> {
    static RuleSheet make() {
        RuleSheet out;
        out.sheet = 10;
        out.rule = {"RDX", "Separazione artista", "songs", true, {{0, "ARTIST", "", false, 0, 0, 3'600'000, 1, 0, 0, 0, 0}}};
        out.types = {{number(0), "Minimum separation", std::nullopt}, {number(5), "% Selection", std::nullopt}};
        out.fields = {{"ARTIST", "Artista", catalog::filters::RuleFieldKind::List, std::nullopt, std::nullopt, {0, 1, 2}},
                      {"YEAR", "Anno", catalog::filters::RuleFieldKind::Range, 1, std::nullopt, {3, 4}}};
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
        SetupField type = setup_field("Type", "Tipo", "choice");
        type.options = {{JsonValue::integer(std::int64_t{0}), "File", std::nullopt},
                        {JsonValue::integer(std::int64_t{1}), "Diretta", std::nullopt}};
        SetupField folder = setup_field("Path", "Cartella", "text");
        folder.files_only = true;
        folder.shown_when = FieldCondition{"Type", {"0"}};
        folder.page = "File";
        SetupField mixer = setup_field("MixerInput", "Ingresso mixer", "pick");
        mixer.options_by = "Type";
        mixer.options_of = {{"1", {number(3), number(4)}}};
        mixer.suggest = {{"", {"Studio 1"}}};
        mixer.read_only = true;
        out.fields = {name, type, folder, mixer};
        out.values = {{"Name", text("Studio")}, {"Type", number(1)}, {"Path", text("")}, {"MixerInput", number(3)}};
        out.length_example = "00:03:35,400";
        out.locked_by = "REGIA-1";
        return out;
    }
};

template <>
struct Sample<outcome::ScheduleClocks> {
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
    static GenerateFiltersOut make() {
        return {{{12, "Pop italiano", "songs", 14, 10, 1, true}, {20, "Jingle", "clips", -2, 0, 0, false}},
                {{"Mattina", {"Pop italiano", "Jingle"}}, {"Vuota", {}}}};
    }
};

template <>
struct Sample<outcome::FilterSelections> {
    static outcome::FilterSelections make() { return {{{"Mattina", {"Pop italiano"}}}}; }
};

template <std::size_t Kind>
CommandOutcome make_sample() {
    using Payload = std::variant_alternative_t<Kind, CommandOutcome::Variant>;
    return CommandOutcome(Sample<Payload>::make());
}

template <std::size_t... Kind>
constexpr auto sample_makers(std::index_sequence<Kind...>) {
    return std::array<CommandOutcome (*)(), sizeof...(Kind)>{&make_sample<Kind>...};
}

}  // namespace

CommandOutcome sample_outcome(OutcomeKind kind) {
    static constexpr auto makers = sample_makers(std::make_index_sequence<kOutcomeKinds>{});
    return makers[static_cast<std::size_t>(kind)]();
}

}  // namespace nuv::protocol::samples
