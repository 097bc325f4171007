#pragma once
// Named questions about a catalog table, answered from the one table of tables
// (table_traits.def): code asks these rather than keeping its own list of table names. A
// table is a TableRef (table_ref.hpp), its row; what a row holds plainly (its traits, its
// after-write steps, its send) is read through it: `table->has(TableTrait::Play)`,
// `table->after_write`, `table->send`.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// Where a row's media file is (see table_traits.def).
enum class MediaFile : std::uint8_t { NoFile, OwnFile, SegmentFile, PackageFiles };

// What else the code does with a table, as a set of bits (see table_traits.def).
enum class TableTrait : std::uint32_t {
    NoTraits = 0,
    Sheet = 1U << 0,
    Play = 1U << 1,
    History = 1U << 2,
    Send = 1U << 3,
    Import = 1U << 4,
    Filter = 1U << 5,
    StampsWriter = 1U << 6,
    ChannelStamp = 1U << 7,
    ElementTexts = 1U << 8,
    LastPlayed = 1U << 9,
    MultiEdit = 1U << 10,
    CodeSequence = 1U << 11,
    Packet = 1U << 12,
    NameFormats = 1U << 13,
    MediaFlags = 1U << 14,
    MarkLength = 1U << 15,
    IntroOutro = 1U << 16,
    ElementTitle = 1U << 17,
    SegmentSource = 1U << 18,
    DeviceList = 1U << 19,
    NoDelete = 1U << 20,
};

constexpr TableTrait operator|(TableTrait a, TableTrait b) {
    return static_cast<TableTrait>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

// What a write to a table owes once committed, as a set of bits (see table_traits.def); the
// engine runs each through the module that owns it (engine/core/after_write.hpp).
enum class WriteStep : std::uint16_t {
    NoSteps = 0,
    AddXml = 1U << 0,
    AutomationLists = 1U << 1,
    CommercialsSchedule = 1U << 2,
    SetupTableText = 1U << 3,
    SourceConfiguration = 1U << 4,
    SettingsTables = 1U << 5,
    Rights = 1U << 6,
    ChannelFolders = 1U << 7,
    CompositionFile = 1U << 8,
};

constexpr WriteStep operator|(WriteStep a, WriteStep b) {
    return static_cast<WriteStep>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}

// Whether the set holds the step.
constexpr bool includes(WriteStep set, WriteStep step) {
    return (static_cast<std::uint16_t>(set) & static_cast<std::uint16_t>(step)) != 0;
}

// The set less the steps.
constexpr WriteStep without(WriteStep set, WriteStep steps) {
    return static_cast<WriteStep>(static_cast<std::uint16_t>(set) & ~static_cast<std::uint16_t>(steps));
}

// A detail table whose rows travel with a record sent to the same table of another channel:
// the rows whose `column` holds the record's ID.
struct SendDetail {
    std::string_view table;
    std::string_view column;

    friend constexpr bool operator==(const SendDetail&, const SendDetail&) = default;
};

// The execution mode a sent copy plays with in its target table, from its source's mode.
enum class CopyMode : std::uint8_t {
    KeptMode,   // the source's mode
    PlainMode,  // 0: songs and commercials play plainly
    OverMode,   // a voice-over plays over what runs: 5, or the source's 6
    NeverOver,  // an announce never plays over: 1 in place of 5 or 6
};

// What else a send does with the table's elements, as a set of bits (see table_traits.def).
enum class SendFlag : std::uint8_t {
    NoFlags = 0,
    CopiesMediaFile = 1U << 0,
    KeepsCopyLinks = 1U << 1,
    CopiesEvents = 1U << 2,
};

constexpr SendFlag operator|(SendFlag a, SendFlag b) {
    return static_cast<SendFlag>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

// How a table's elements are sent to other channels (see table_traits.def); a table never
// sent has the empty caption and no targets.
struct SendFacts {
    std::string_view caption;
    std::span<const std::string_view> targets;
    std::span<const SendDetail> details;
    std::string_view unique_name_column;
    CopyMode copy_mode = CopyMode::KeptMode;
    SendFlag flags = SendFlag::NoFlags;

    constexpr bool sent() const { return !caption.empty(); }
    constexpr bool has(SendFlag flag) const {
        return (static_cast<std::uint8_t>(flags) & static_cast<std::uint8_t>(flag)) != 0;
    }
    // The column that names a record in the send's lists and notes.
    constexpr std::string_view name_column() const {
        return unique_name_column.empty() ? std::string_view("Title") : unique_name_column;
    }
    // The mode a copy plays with in this table, from its source's mode.
    std::int64_t copy_execution_mode(std::int64_t source_mode) const;
};

// One row of the table of tables.
struct TableTraits {
    std::string_view name;
    std::string_view caption;
    std::string_view group;
    std::string_view rights_key;
    std::string_view ref_channel;
    std::string_view filter_ref_channel;
    std::string_view parent;
    MediaFile media;
    TableTrait traits;
    WriteStep after_write;
    SendFacts send{};

    constexpr bool has(TableTrait trait) const {
        return (static_cast<std::uint32_t>(traits) & static_cast<std::uint32_t>(trait)) != 0;
    }
};

// Every row, in the order of the table: the menu's tables first, in menu order.
std::span<const TableTraits> all_table_traits();

// A table once its name has come in (table_ref.hpp); the questions below take one, and a
// name is resolved into one where it enters (TableRef::named).
class TableRef;

// The channel setting naming the channel whose rows of `table` a channel uses (RefChannel_Songs
// for songs...); none for a table without one.
std::optional<std::string_view> ref_channel_setting(TableRef table);

// The channel setting through which a filter reads the rows of `table`; none for a table without
// one.
std::optional<std::string_view> filter_ref_channel_setting(TableRef table);

// Whether a save of a record of `table` writes the user and the time into its String20 column,
// and its sheet keeps media marks (dcp, announces, voiceover, songs, clips).
bool stamps_writer(TableRef table);

// Whether a write to `table` also stamps the channel's own change time.
bool stamps_channel(TableRef table);

// The menu key of the users' rights guarding `table`; none for a table no right guards.
std::optional<std::string_view> rights_key(TableRef table);

// Whether a row of `table` has a source and file of its own, recycled when the element goes
// (songs, clips, commercials, voiceover, announces).
bool has_own_file(TableRef table);

// Whether a row of `table` names a media file, its own or a segment's (not a dcp's package).
bool has_media_file(TableRef table);

// Whether a row of `table` names files on disk of its own, a media file or a dcp's package (not
// a segment's, which is found with its parent).
bool names_own_files(TableRef table);

// The tables `table`'s elements may be sent to, itself first (SendFacts::targets); none for a
// table never sent.
std::vector<TableRef> send_targets(TableRef table);

// The table a send's detail names (checked when compiled: every detail names a row).
TableRef detail_table(const SendDetail& detail);

// The segment table of `table` (programs_segment for programs); none for a table without one.
std::optional<TableRef> segments_table(TableRef table);

// The table a segment table's rows belong to (programs for programs_segment); none otherwise.
std::optional<TableRef> segment_parent(TableRef table);

// The menu key whose right a question about `table` is asked under: the table's own, or for a
// detail table its parent's (songs' for songs_artist). Every table of the station has one; a
// catalog's own table (a catalog file's, TablesAndChannels::table_named) has none, and only
// the right on the channel guards it.
std::string_view guarding_key(TableRef table);

// The tables whose elements a sheet of `table` may take as segments (SegmentSource), in the
// order of the table of tables; none for a table without segments.
std::vector<TableRef> segment_sources(TableRef table);

}  // namespace nuv::catalog
