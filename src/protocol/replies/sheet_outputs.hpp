#pragma once
// The element sheet as the browser draws it (its tabs, fields with their kinds, values,
// choice lists, artists, properties, event, segment and scheduling lists, media-editor
// offer) and the outcome of a save.

#include "domain/value.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/replies/packet_outputs.hpp"
#include "protocol/replies/shared_outputs.hpp"
#include "protocol/requests/generate_records.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/wire/wire_types.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nuv::protocol {

#define NUV_SHEET_TAB_KINDS(X)                 \
    X(Data, "data")                            \
    X(Mark, "mark")                            \
    X(Segments, "segments")                    \
    X(LogRegister, "log_register")             \
    X(Scheduling, "scheduling")                \
    X(AdditionalInfo, "additional_info")       \
    X(Properties, "properties")                \
    X(Events, "events")                        \
    X(CommercialScheduling, "commercial_scheduling") \
    X(Packets, "packets")
NUV_DEFINE_CHOICE(SheetTabKind, NUV_SHEET_TAB_KINDS)

// When a field is shown: always, only while the sheet's source is not live, or only while
// it is.
#define NUV_FIELD_SHOWS(X) X(Always, "always") X(Files, "files") X(Live, "live")
NUV_DEFINE_CHOICE(FieldShow, NUV_FIELD_SHOWS)

// The choice lists a "select" field draws from.
#define NUV_OPTION_SOURCES(X)              \
    X(Source, "source")                    \
    X(MixerInput, "mixer_input")           \
    X(ExecutionMode, "execution_mode")     \
    X(ForceField, "force_field")           \
    X(KeepAspect, "keep_aspect")           \
    X(Automation, "automation")            \
    X(ProgramDetails, "program_details")   \
    X(Origin, "origin")                    \
    X(Nationality, "nationality")          \
    X(EpgCategory, "epg_category")         \
    X(Archive, "archive")
NUV_DEFINE_CHOICE(OptionSource, NUV_OPTION_SOURCES)

// The separate audio editor: not offered, always, or only for files ending in ".wav",
// ".mp3", ".m4a" or ".bwf".
#define NUV_MEDIA_EDIT_AUDIO(X) X(None, "none") X(Always, "always") X(ByExtension, "by_extension")
NUV_DEFINE_CHOICE(MediaEditAudio, NUV_MEDIA_EDIT_AUDIO)

struct SheetTab {
    SheetTabKind tab = SheetTabKind::Data;
    std::string caption;
};

NUV_DESCRIBE_RECORD(SheetTab,
    member("tab", &Record::tab),
    member("caption", &Record::caption))

// How a field is shown and edited, and so what its value in the sheet's "values" is:
//   text         text
//   note         text of several lines
//   combo        text; the sheet's "choices" under the field's name are offered
//   select       the code of one option of the named list
//   int          an integer within the bounds
//   length       a length text
//   date         "YYYY-MM-DD" or null
//   stamp, info  read-only text
//   months       12 flags, January first
//   hours        7 lists of 24 flags, Monday first
//   volume       decibels; a pair (left, right) when stereo
//   ignore_mark  two flags: mark out, mark in
//   props        the ids of the ticked properties
#define NUV_FIELD_KINDS(X)                                                                        \
    X(Text, "text") X(Note, "note") X(Combo, "combo") X(Select, "select") X(Int, "int")             \
    X(Length, "length") X(Bool, "bool") X(Date, "date") X(Stamp, "stamp") X(Info, "info")         \
    X(Months, "months") X(Hours, "hours") X(Volume, "volume") X(IgnoreMark, "ignore_mark")        \
    X(Props, "props")

struct FieldKind {
    struct Text {};
    struct Note {};
    struct Combo {};
    struct Select {
        OptionSource options = OptionSource::Source;
    };
    struct Int {
        std::int64_t min = 0;
        std::int64_t max = 0;
    };
    struct Length {};
    struct Bool {};
    struct Date {};
    struct Stamp {};
    struct Info {};
    struct Months {};
    struct Hours {};
    struct Volume {
        bool stereo = false;
    };
    struct IgnoreMark {};
    struct Props {};

    NUV_UNION_FORMS(NUV_FIELD_KINDS) form;
};

NUV_DEFINE_UNION(FieldKind, "type", NUV_FIELD_KINDS)
NUV_DESCRIBE_FORM(FieldKind, Select, member("options", &Form::options))
NUV_DESCRIBE_FORM(FieldKind, Int, member("min", &Form::min), member("max", &Form::max))
NUV_DESCRIBE_FORM(FieldKind, Volume, member("stereo", &Form::stereo))

// One field of a sheet or of a segment row.
struct Field {
    std::string name;  // the key of its value
    std::string caption;
    FieldKind kind;
    SheetTabKind tab = SheetTabKind::Data;
    bool read_only = false;
    bool required = false;  // the client marks the label with " *"
    FieldShow show = FieldShow::Always;
    std::optional<std::string> group;  // the group box on its tab
};

NUV_DESCRIBE_RECORD(Field,
    member("name", &Record::name),
    member("caption", &Record::caption),
    member("kind", &Record::kind),
    member("tab", &Record::tab),
    only_when_true("read_only", &Record::read_only),
    only_when_true("required", &Record::required),
    member("show", &Record::show),
    omitted_when_absent("group", &Record::group))

struct SheetArtists {
    std::string caption;
    std::vector<std::string> values;       // the element's artists
    std::vector<std::string> suggestions;  // offered while typing
};

NUV_DESCRIBE_RECORD(SheetArtists,
    member("caption", &Record::caption),
    member("values", &Record::values),
    member("suggestions", &Record::suggestions))

// Which media editors a sheet offers.
struct MediaEditOffer {
    bool radio = false;  // the audio editor; else the media editor
    MediaEditAudio audio = MediaEditAudio::None;
};

NUV_DESCRIBE_RECORD(MediaEditOffer,
    member("radio", &Record::radio),
    member("audio", &Record::audio))

// One element, or several changed together, open in a sheet tab.
struct Sheet {
    std::uint64_t sheet = 0;  // named by the later commands on the tab
    std::string table;
    std::optional<domain::Value> id;  // none for a new element
    std::vector<SheetTab> tabs;
    std::vector<Field> fields;
    FieldValueMap values;  // by field name
    std::map<OptionSource, std::vector<OptionItem>> options;  // the lists the "select" fields use
    std::map<std::string, std::vector<std::string>> choices;  // suggestions of each "combo" field
    std::optional<SheetArtists> artists;
    std::vector<SheetProperty> properties;  // what a "props" field can tick
    std::optional<std::vector<JsonValue>> events;  // the element's timeline events
    std::vector<OptionItem> event_types;
    std::optional<std::vector<JsonValue>> segments;  // each from segment field name to value
    std::vector<Field> segment_fields;
    std::optional<std::vector<JsonValue>> scheduling;  // the commercial's scheduling periods
    std::optional<std::vector<PacketSong>> packets;    // the song's packet
    bool read_only = false;
    std::optional<std::string> locked_by;  // who holds the element's record lock
    std::string length_example;            // the placeholder of "length" fields
    std::vector<domain::Value> ids;        // the elements of a change of many at once
    std::optional<MediaEditOffer> media_edit;
    std::vector<std::string> notes;
};

NUV_DESCRIBE_RECORD(Sheet,
    member("sheet", &Record::sheet),
    member("table", &Record::table),
    member("id", &Record::id),
    member("tabs", &Record::tabs),
    member("fields", &Record::fields),
    member("values", &Record::values),
    member("options", &Record::options),
    member("choices", &Record::choices),
    omitted_when_absent("artists", &Record::artists),
    member("properties", &Record::properties),
    omitted_when_absent("events", &Record::events),
    omitted_when_empty("event_types", &Record::event_types),
    omitted_when_absent("segments", &Record::segments),
    omitted_when_empty("segment_fields", &Record::segment_fields),
    omitted_when_absent("scheduling", &Record::scheduling),
    omitted_when_absent("packets", &Record::packets),
    member("read_only", &Record::read_only),
    omitted_when_absent("locked_by", &Record::locked_by),
    member("length_example", &Record::length_example),
    omitted_when_empty("ids", &Record::ids),
    omitted_when_absent("media_edit", &Record::media_edit),
    omitted_when_empty("notes", &Record::notes))

// The future daily playlists a save changed.
struct PlaylistsUpdated {
    std::vector<PlaylistDayOut> days;  // rewritten; the client offers to export them
    std::uint64_t removed_rows = 0;    // segment rows taken out of daily playlists
    std::vector<std::string> notes;
};

NUV_DESCRIBE_RECORD(PlaylistsUpdated,
    omitted_when_empty("days", &Record::days),
    omitted_when_empty("removed_rows", &Record::removed_rows),
    omitted_when_empty("notes", &Record::notes))

// The outcome of saving a sheet, a setup record, a filter or a rule, or of copying a clock.
struct Saved {
    domain::Value id;  // of the new record after an insert
    bool inserted = false;
    bool unchanged = false;  // there was nothing to save
    std::vector<std::string> notes;
    PlaylistsUpdated playlists;
};

NUV_DESCRIBE_RECORD(Saved,
    member("id", &Record::id),
    member("inserted", &Record::inserted),
    only_when_true("unchanged", &Record::unchanged),
    omitted_when_empty("notes", &Record::notes),
    omitted_when_empty("playlists", &Record::playlists))

// The records of the outcome kinds of this area that declare their members themselves
// (the kind's name in namespace outcome).
namespace outcome {

struct Elements {
    std::vector<PickElement> items;
};

struct MediaEdit {
    bool running = false;  // the external editor still has the file
    FieldValueMap values;
    std::optional<std::vector<JsonValue>> segments;
    std::vector<std::string> notes;
};

struct Values {
    std::vector<std::string> values;
};

struct ArchiveLists {
    std::vector<SheetProperty> properties;
    std::vector<SheetProperty> filters;
};

}  // namespace outcome

NUV_DESCRIBE_RECORD(outcome::Elements, member("items", &Record::items))

NUV_DESCRIBE_RECORD(outcome::MediaEdit,
    member("running", &Record::running),
    omitted_when_empty("values", &Record::values),
    omitted_when_absent("segments", &Record::segments),
    omitted_when_empty("notes", &Record::notes))

NUV_DESCRIBE_RECORD(outcome::Values, member("values", &Record::values))

NUV_DESCRIBE_RECORD(outcome::ArchiveLists,
    member("properties", &Record::properties),
    member("filters", &Record::filters))

}  // namespace nuv::protocol
