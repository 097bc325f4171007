#pragma once
// CommandOutcome: what a command that succeeded answers, one of 74 kinds (outcomes.def),
// each written as one object tagged by "type". A kind is its tag alone (Done), an output
// record whose members stand beside the tag, or a record of the kind's own (namespace
// outcome). Handlers build the records; reply_writer.hpp writes them.

#include "config/devmgr_records.hpp"
#include "domain/value.hpp"
#include "grid/view.hpp"
#include "protocol/replies/devmgr_outputs.hpp"
#include "protocol/requests/devmgr_records.hpp"
#include "protocol/replies/editor_outputs.hpp"
#include "protocol/replies/event_outputs.hpp"
#include "protocol/requests/event_records.hpp"
#include "protocol/replies/folder_outputs.hpp"
#include "protocol/replies/generate_outputs.hpp"
#include "protocol/replies/grid_outputs.hpp"
#include "protocol/replies/history_outputs.hpp"
#include "protocol/replies/import_outputs.hpp"
#include "protocol/json/json_value.hpp"
#include "protocol/edits/note_form.hpp"
#include "protocol/replies/packet_outputs.hpp"
#include "protocol/replies/print_outputs.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/replies/rule_outputs.hpp"
#include "protocol/replies/schedule_outputs.hpp"
#include "protocol/replies/session_outputs.hpp"
#include "protocol/replies/setup_outputs.hpp"
#include "protocol/replies/sheet_outputs.hpp"
#include "protocol/replies/shared_outputs.hpp"
#include "protocol/replies/tool_outputs.hpp"
#include "protocol/replies/transfer_outputs.hpp"
#include "protocol/wire/wire_types.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace nuv::protocol {

enum class OutcomeKind : std::uint8_t {
#define NUV_OUTCOME(kind, type, shape, payload) kind,
#include "protocol/replies/outcomes.def"
#undef NUV_OUTCOME
};

enum class OutcomeShape : std::uint8_t { Unit, Record, Members };

inline constexpr std::size_t kOutcomeKinds = 0
#define NUV_OUTCOME(kind, type, shape, payload) +1
#include "protocol/replies/outcomes.def"
#undef NUV_OUTCOME
    ;

// The "type" of each kind, by OutcomeKind.
inline constexpr std::array<std::string_view, kOutcomeKinds> kOutcomeTypes = {
#define NUV_OUTCOME(kind, type, shape, payload) std::string_view{type},
#include "protocol/replies/outcomes.def"
#undef NUV_OUTCOME
};

inline constexpr std::array<OutcomeShape, kOutcomeKinds> kOutcomeShapes = {
#define NUV_OUTCOME(kind, type, shape, payload) OutcomeShape::shape,
#include "protocol/replies/outcomes.def"
#undef NUV_OUTCOME
};

// The records of the kinds that declare their members themselves.
namespace outcome {

struct Done {};

struct Ids {
    std::vector<domain::Value> ids;
};

struct View {
    grid::View view;
    std::vector<std::string> views;  // the names of the saved views
};

struct Csv {
    std::string file_name;
    std::string text;
};

struct TextFile {
    std::string file_name;
    std::string text;
};

struct File {
    std::string path;
};

struct Songs {
    std::vector<PacketSong> songs;
};

struct Elements {
    std::vector<PickElement> items;
};

struct MediaEdit {
    bool running = false;  // the external editor still has the file
    FieldValueMap values;
    std::optional<std::vector<JsonValue>> segments;
    std::vector<std::string> notes;
};

struct ImportedSegments {
    std::vector<JsonValue> segments;
    std::vector<JsonValue> events;
    std::string source;
};

struct SentCopies {
    std::vector<SentCopy> copies;  // empty: the client sends at once
};

struct DevTags {
    std::vector<config::devmgr::Tag> tags;
};

struct DevSchedule {
    config::devmgr::ScheduleRow row;
};

struct DevSaved {
    std::string id;
    std::vector<std::string> notes;
};

struct PlaylistsExported {
    std::uint64_t exported = 0;
    std::vector<std::string> notes;
};

struct DatabaseExported {
    std::uint64_t tables = 0;
    std::string folder;
    std::vector<std::string> notes;
};

struct DbConnectionTested {
    bool connection = false;
    bool schema = false;
    std::string message;
};

struct PlayFile {
    std::string path;
    std::optional<std::string> ffmpeg;  // where ffmpeg is, when the engine has it
};

struct RightsSendOptions {
    std::vector<OptionItem> users;
    std::vector<OptionItem> channels;
};

struct RightsSent {
    std::uint64_t added = 0;
    std::uint64_t changed = 0;
    std::vector<std::string> notes;
};

struct ScheduleClocks {
    std::vector<ScheduleClock> clocks;
};

struct ScheduleDays {
    std::vector<ScheduleDayOut> days;  // the days of the range that have a stored playlist
};

struct Exported {
    bool ok = false;
    std::string message;
    std::vector<std::string> notes;
};

struct ArchiveLists {
    std::vector<SheetProperty> properties;
    std::vector<SheetProperty> filters;
};

struct Values {
    std::vector<std::string> values;
};

struct EventBuilt {
    std::string item;
    std::string param;
};

struct FilterSelections {
    std::vector<FilterSelection> selections;
};

}  // namespace outcome


template <>
struct RecordInfo<outcome::Ids> {
    static constexpr auto descriptor = describe_record("Ids", member("ids", &outcome::Ids::ids));
};

template <>
struct RecordInfo<outcome::View> {
    static constexpr auto descriptor = describe_record("View",
        member("view", &outcome::View::view),
        member("views", &outcome::View::views));
};

template <>
struct RecordInfo<outcome::Csv> {
    static constexpr auto descriptor = describe_record("Csv",
        member("file_name", &outcome::Csv::file_name),
        member("text", &outcome::Csv::text));
};

template <>
struct RecordInfo<outcome::TextFile> {
    static constexpr auto descriptor = describe_record("TextFile",
        member("file_name", &outcome::TextFile::file_name),
        member("text", &outcome::TextFile::text));
};

template <>
struct RecordInfo<outcome::File> {
    static constexpr auto descriptor = describe_record("File", member("path", &outcome::File::path));
};

template <>
struct RecordInfo<outcome::Songs> {
    static constexpr auto descriptor = describe_record("Songs", member("songs", &outcome::Songs::songs));
};

template <>
struct RecordInfo<outcome::Elements> {
    static constexpr auto descriptor = describe_record("Elements", member("items", &outcome::Elements::items));
};

template <>
struct RecordInfo<outcome::MediaEdit> {
    static constexpr auto descriptor = describe_record("MediaEdit",
        member("running", &outcome::MediaEdit::running),
        omitted_when_empty("values", &outcome::MediaEdit::values),
        omitted_when_absent("segments", &outcome::MediaEdit::segments),
        omitted_when_empty("notes", &outcome::MediaEdit::notes));
};

template <>
struct RecordInfo<outcome::ImportedSegments> {
    static constexpr auto descriptor = describe_record("ImportedSegments",
        member("segments", &outcome::ImportedSegments::segments),
        member("events", &outcome::ImportedSegments::events),
        member("source", &outcome::ImportedSegments::source));
};

template <>
struct RecordInfo<outcome::SentCopies> {
    static constexpr auto descriptor = describe_record("SentCopies", member("copies", &outcome::SentCopies::copies));
};

template <>
struct RecordInfo<outcome::DevTags> {
    static constexpr auto descriptor = describe_record("DevTags", member("tags", &outcome::DevTags::tags));
};

template <>
struct RecordInfo<outcome::DevSchedule> {
    static constexpr auto descriptor = describe_record("DevSchedule", member("row", &outcome::DevSchedule::row));
};

template <>
struct RecordInfo<outcome::DevSaved> {
    static constexpr auto descriptor = describe_record("DevSaved",
        member("id", &outcome::DevSaved::id),
        member("notes", &outcome::DevSaved::notes));
};

template <>
struct RecordInfo<outcome::PlaylistsExported> {
    static constexpr auto descriptor = describe_record("PlaylistsExported",
        member("exported", &outcome::PlaylistsExported::exported),
        omitted_when_empty("notes", &outcome::PlaylistsExported::notes));
};

template <>
struct RecordInfo<outcome::DatabaseExported> {
    static constexpr auto descriptor = describe_record("DatabaseExported",
        member("tables", &outcome::DatabaseExported::tables),
        member("folder", &outcome::DatabaseExported::folder),
        omitted_when_empty("notes", &outcome::DatabaseExported::notes));
};

template <>
struct RecordInfo<outcome::DbConnectionTested> {
    static constexpr auto descriptor = describe_record("DbConnectionTested",
        member("connection", &outcome::DbConnectionTested::connection),
        member("schema", &outcome::DbConnectionTested::schema),
        member("message", &outcome::DbConnectionTested::message));
};

template <>
struct RecordInfo<outcome::PlayFile> {
    static constexpr auto descriptor = describe_record("PlayFile",
        member("path", &outcome::PlayFile::path),
        omitted_when_absent("ffmpeg", &outcome::PlayFile::ffmpeg));
};

template <>
struct RecordInfo<outcome::RightsSendOptions> {
    static constexpr auto descriptor = describe_record("RightsSendOptions",
        member("users", &outcome::RightsSendOptions::users),
        member("channels", &outcome::RightsSendOptions::channels));
};

template <>
struct RecordInfo<outcome::RightsSent> {
    static constexpr auto descriptor = describe_record("RightsSent",
        member("added", &outcome::RightsSent::added),
        member("changed", &outcome::RightsSent::changed),
        omitted_when_empty("notes", &outcome::RightsSent::notes));
};

template <>
struct RecordInfo<outcome::ScheduleClocks> {
    static constexpr auto descriptor = describe_record("ScheduleClocks",
        member("clocks", &outcome::ScheduleClocks::clocks));
};

template <>
struct RecordInfo<outcome::ScheduleDays> {
    static constexpr auto descriptor = describe_record("ScheduleDays", member("days", &outcome::ScheduleDays::days));
};

template <>
struct RecordInfo<outcome::Exported> {
    static constexpr auto descriptor = describe_record("Exported",
        member("ok", &outcome::Exported::ok),
        member("message", &outcome::Exported::message),
        omitted_when_empty("notes", &outcome::Exported::notes));
};

template <>
struct RecordInfo<outcome::ArchiveLists> {
    static constexpr auto descriptor = describe_record("ArchiveLists",
        member("properties", &outcome::ArchiveLists::properties),
        member("filters", &outcome::ArchiveLists::filters));
};

template <>
struct RecordInfo<outcome::Values> {
    static constexpr auto descriptor = describe_record("Values", member("values", &outcome::Values::values));
};

template <>
struct RecordInfo<outcome::EventBuilt> {
    static constexpr auto descriptor = describe_record("EventBuilt",
        member("item", &outcome::EventBuilt::item),
        member("param", &outcome::EventBuilt::param));
};

template <>
struct RecordInfo<outcome::FilterSelections> {
    static constexpr auto descriptor = describe_record("FilterSelections",
        member("selections", &outcome::FilterSelections::selections));
};

namespace detail {

template <std::size_t Kind>
struct OutcomePayload;

#define NUV_OUTCOME(kind, type, shape, payload)                                  \
    template <>                                                                  \
    struct OutcomePayload<static_cast<std::size_t>(OutcomeKind::kind)> {         \
        using Type = payload;                                                    \
    };
#include "protocol/replies/outcomes.def"
#undef NUV_OUTCOME

template <std::size_t... Kind>
std::variant<typename OutcomePayload<Kind>::Type...> outcome_variant(std::index_sequence<Kind...>);

// The "type" of a kind is its name in lower case with "_" before each inner capital.
constexpr bool is_tag_of(std::string_view kind, std::string_view type) {
    std::size_t t = 0;
    for (std::size_t k = 0; k < kind.size(); ++k) {
        const char c = kind[k];
        const bool capital = c >= 'A' && c <= 'Z';
        if (capital && k > 0) {
            if (t == type.size() || type[t] != '_') return false;
            ++t;
        }
        const char lower = capital ? static_cast<char>(c - 'A' + 'a') : c;
        if (t == type.size() || type[t] != lower) return false;
        ++t;
    }
    return t == type.size();
}

#define NUV_OUTCOME(kind, type, shape, payload) \
    static_assert(is_tag_of(#kind, type), "the type of " #kind " is its name in lower case with underscores");
#include "protocol/replies/outcomes.def"
#undef NUV_OUTCOME

}  // namespace detail

struct CommandOutcome {
    using Variant = decltype(detail::outcome_variant(std::make_index_sequence<kOutcomeKinds>{}));

    // Any kind's record.
    template <class Record>
        requires std::is_constructible_v<Variant, Record&&>
    CommandOutcome(Record&& record) : form(std::forward<Record>(record)) {}

    OutcomeKind kind() const { return static_cast<OutcomeKind>(form.index()); }

    Variant form;
};

template <>
struct UnionInfo<CommandOutcome> {
    static constexpr std::string_view name = "CommandOutcome";
    static constexpr std::string_view tag = "type";
    static constexpr bool index_tags = false;
    static constexpr auto wire_names = kOutcomeTypes;
    static auto& form(CommandOutcome& outcome) { return outcome.form; }
    static const auto& form(const CommandOutcome& outcome) { return outcome.form; }
};

// The kind whose "type" this is.
std::optional<OutcomeKind> outcome_kind(std::string_view type);

}  // namespace nuv::protocol
