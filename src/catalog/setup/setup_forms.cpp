/*
 * Describes the dialogs of the setup tables as constant data and turns what a dialog submits into
 * the columns of a record. The field tables are built at compile time through Def and chosen by
 * form_fields from the descriptor that setup_table finds. On submission, form_record lets
 * form_values convert the fields by their definitions and then runs the rules of that one table
 * over the result, so the rules see converted values and have the last word. Fields that are not
 * stored reach the record only through those rules or the form context. The remaining functions
 * give the dialogs their titles, messages, option lists and text forms of times, hosts and tags.
 */
#include "catalog/setup/setup_forms.hpp"

#include "catalog/setup/form_values.hpp"
#include "catalog/setup/json_text.hpp"
#include "catalog/setup/setup_checks.hpp"
#include "catalog/setup/setup_tables.hpp"
#include "catalog/setup/submitted_values.hpp"
#include "catalog/sheet/json_reading.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace nuv::catalog::setup {

// File-local helpers, named after the file: the folder is compiled as one unit.
namespace setup_forms {
namespace {

// A field definition written as a chain: Def::text("Name", "Name", 50).required("Insert Name").
struct Def {
    // The definition built so far. The chained methods change a copy and return it, so the calls
    // after the first may come in any order.
    FieldDef field;

    // Whatever is not set here keeps the default of FieldDef. Kinds without a factory of their
    // own, such as Time, Color, Tags, Length and Memo, are written with this one directly.
    static constexpr Def of(FieldKind kind, std::string_view name, std::string_view caption) {
        Def def;
        def.field.kind = kind;
        def.field.name = name;
        def.field.caption = caption;
        return def;
    }
    static constexpr Def text(std::string_view name, std::string_view caption, std::int64_t max_chars) {
        Def def = of(FieldKind::Text, name, caption);
        def.field.max_chars = max_chars;
        return def;
    }
    static constexpr Def password(std::string_view name, std::string_view caption, std::int64_t max_chars) {
        Def def = of(FieldKind::Password, name, caption);
        def.field.max_chars = max_chars;
        return def;
    }
    static constexpr Def number(std::string_view name, std::string_view caption, std::int64_t min, std::int64_t max) {
        Def def = of(FieldKind::Number, name, caption);
        def.field.min = min;
        def.field.max = max;
        return def;
    }
    static constexpr Def check(std::string_view name, std::string_view caption) {
        return of(FieldKind::Check, name, caption);
    }
    // The list is only a name. fixed_value_list resolves the names in kValueLists; for others,
    // such as "sources" or "automation", it gives no list and the options have to come from
    // elsewhere.
    static constexpr Def choice(std::string_view name, std::string_view caption, std::string_view list) {
        Def def = of(FieldKind::IntegerChoice, name, caption);
        def.field.list = list;
        return def;
    }
    // Like choice, but the field is a TextChoice: its options are identified by texts such as "M"
    // or "TEMP", where choice is used for numeric codes.
    static constexpr Def pick(std::string_view name, std::string_view caption, std::string_view list) {
        Def def = of(FieldKind::TextChoice, name, caption);
        def.field.list = list;
        return def;
    }
    // The last argument names the sibling field the suggestions depend on, such as "TableName" for
    // groups and categories.
    static constexpr Def suggest(std::string_view name, std::string_view caption, std::string_view list,
                                 std::int64_t max_chars, std::string_view by) {
        Def def = of(FieldKind::Suggest, name, caption);
        def.field.list = list;
        def.field.max_chars = max_chars;
        def.field.by = by;
        return def;
    }

    // Any message makes the field required. The exact text "Insert" is special: field_text
    // completes it with the field's caption, so it must not be reworded here alone.
    constexpr Def required(std::string_view message) const {
        Def def = *this;
        def.field.required = message;
        return def;
    }
    constexpr Def on(std::string_view page) const {
        Def def = *this;
        def.field.page = page;
        return def;
    }
    // The texts are handed over as a span, so they have to live as long as the field table does.
    // Use arrays at namespace scope, like those below, and not a local or temporary list.
    constexpr Def shown_when(std::string_view name, std::span<const std::string_view> texts) const {
        Def def = *this;
        def.field.shown_when = FieldCondition{name, texts};
        return def;
    }
    constexpr Def enabled_when(std::string_view name, std::span<const std::string_view> texts) const {
        Def def = *this;
        def.field.enabled_when = FieldCondition{name, texts};
        return def;
    }
    // Names the field whose value decides which options are offered: the length format by the
    // channel type, the rights levels by the operation.
    constexpr Def options_by(std::string_view name) const {
        Def def = *this;
        def.field.options_by = name;
        return def;
    }
    constexpr Def hidden_by(std::string_view name) const {
        Def def = *this;
        def.field.hidden_by = name;
        return def;
    }
    constexpr Def files_only() const {
        Def def = *this;
        def.field.files_only = true;
        return def;
    }
    // Marks a field that has no column of its own. Its value must be picked up from the submitted
    // form by form_record or by one of the rules, as channel_rules does with the port; otherwise
    // it is lost.
    constexpr Def not_stored() const {
        Def def = *this;
        def.field.stored = false;
        return def;
    }
    constexpr Def read_only() const {
        Def def = *this;
        def.field.read_only = true;
        return def;
    }
    // Implicit so that an array of FieldDef can be initialised straight from the chains; an
    // explicit conversion would stop the tables from compiling.
    constexpr operator FieldDef() const { return field; }  // NOLINT: the tables below read as lists of fields
};

constexpr std::string_view kEmpty[] = {""};
// The text a condition expects of a ticked check box. The record check in validate_setup_record
// compares the same setting with "1" instead.
constexpr std::string_view kTrue[] = {"true"};
// The numbers in this and the next three lists are the codes of kChannelType: 0 radio, 1 TV music,
// 2 TV, 3 cinema. A new channel type has to be weighed in each of them, and in channel_rules.
constexpr std::string_view kRadioOrTvMusic[] = {"0", "1"};
constexpr std::string_view kNotCinema[] = {"0", "1", "2"};
constexpr std::string_view kRadio[] = {"0"};
constexpr std::string_view kCinema[] = {"3"};
// The colour entries of these tables name a group and a category.
constexpr std::string_view kColorTablesWithGroups[] = {"",         "songs",        "clips",     "dcp",
                                                       "automation", "commercials", "programs", "shows",
                                                       "filters",  "compositions", "voiceover", "announces"};
// Shows the description field of the colour form for this one entry of kColorsTable; colors_rules
// tests for the same text.
constexpr std::string_view kNoteNote[] = {"NOTE_NOTE"};
// The operations whose rights are held per channel.
constexpr std::string_view kPerChannelOperations[] = {
    "MENU-CHANNELS", "MENU-DB", "MENU-DB-SONGS", "MENU-DB-SONGS-PACKET", "MENU-DB-ARTIST-PACKET", "MENU-DB-CLIPS",
    "MENU-DB-DCP", "MENU-DB-COMMERCIALS", "MENU-DB-PROGRAMS", "MENU-DB-SHOWS", "MENU-DB-VO", "MENU-DB-ANNOUNCES",
    "MENU-DB-AUTOMATIONS", "MENU-DB-FILLER", "MENU-DB-COMPOSITIONS", "MENU-SCHEDULE", "MENU-SCHEDULE-DAILY",
    "MENU-SCHEDULE-EDIT-SCHEDULER", "MENU-SCHEDULE-MANUAL", "MENU-SCHEDULE-CLOCKS", "MENU-SCHEDULE-TEMPLATE",
    "MENU-SCHEDULE-FILTERS", "MENU-SCHEDULE-RULES", "MENU-SCHEDULE-DAILY-EXPORT", "MENU-SCHEDULE-CALENDAR-EVENTS",
    "MENU-TOOLS", "MENU-TOOLS-LOG", "MENU-TOOLS-CHECKFILE", "MENU-TOOLS-DATABASE", "MENU-TOOLS-IMPORT-MEDIA",
    "MENU-TOOLS-EXPORT-MEDIA", "MENU-TOOLS-RECYCLE", "MENU-TOOLS-IMPORT-CHANNEL", "MENU-SETUP-PROPERTIES",
    "MENU-SETUP-DEFAULT-GRAPHICS", "MENU-SETUP-DEFAULT-MIX",
};

// The limit of 50 on the name is applied again in users_rules after trimming, so both places
// change together.
constexpr FieldDef kUsers[] = {
    Def::text("User", "User", 50).required("Insert user"),
    Def::password("Pwd", "Password", 50),
    Def::pick("UserType", "Type", "user_types"),
};

// Page names shared by the channel fields. Fields belong to one page because they carry the same
// text, so a page is renamed here and not in the fields.
constexpr std::string_view kGeneral = "General", kImport = "Import", kAdvertising = "Advertising",
                           kSource = "Source", kReference = "Reference channels", kScheduler = "Scheduler";

// The source fields are tied to the reference channel field of the same element kind. Announces
// have no reference field of their own and follow RefChannel_Songs. PlayoutHostName and
// PlayoutPort are not stored as such; channel_rules folds them into the column PlayoutHost.
constexpr FieldDef kChannel[] = {
    Def::text("Acronym", "Acronym", 10).on(kGeneral).read_only(),
    Def::text("Name", "Name", 50).required("Insert Name").on(kGeneral),
    Def::choice("Type", "Type", "channel_type").on(kGeneral),
    Def::choice("LengthFormat", "Length Format", "length_format").options_by("Type").on(kGeneral),
    Def::text("Image", "Image", 254).on(kGeneral),
    Def::of(FieldKind::Color, "Color", "Color").on(kGeneral),
    Def::choice("TimeCorrectionMode", "Time correction mode", "time_correction").on(kGeneral),
    Def::choice("HosmerMode", "Database export mode", "hosmer_mode").on(kGeneral),
    Def::text("PlayoutHostName", "Playout Host", 200).on(kGeneral).not_stored(),
    Def::number("PlayoutPort", "Port", 0, 65535).on(kGeneral).not_stored(),
    Def::pick("LogMainPlayout", "Main Playout for Log", "log_playout").on(kGeneral),
    Def::text("PathImportAdv", "Path import adv.", 254).on(kGeneral),
    Def::check("AutomaticImportAdv", "Automatic adv. import into playlist").on(kGeneral),
    Def::check("ReadFilled", "Read filled file").on(kGeneral),
    Def::text("PathImportData", "Path import data", 254).on(kGeneral),
    Def::text("AdvArea", "Area list", 50).on(kGeneral),
    Def::text("PathImportPlaylist", "Path import playlist", 254).on(kImport),
    Def::pick("ImportPlaylist_Type", "Type", "import_type").on(kImport),
    Def::check("ImportPlaylist_Timeset", "Timeset automatic").on(kImport),
    Def::check("ImportPlaylist_Stopset", "Stopset range").on(kImport),
    Def::of(FieldKind::Time, "ImportPlaylist_StopsetRange_From", "From")
        .enabled_when("ImportPlaylist_Stopset", kTrue)
        .on(kImport),
    Def::of(FieldKind::Time, "ImportPlaylist_StopsetRange_To", "To")
        .enabled_when("ImportPlaylist_Stopset", kTrue)
        .on(kImport),
    Def::suggest("AdvJingle_Opener", "Opener Category", "adv_categories", 30, "").on(kAdvertising),
    Def::suggest("AdvJingle_Intermezzo", "Intermezzo Category", "adv_categories", 30, "").on(kAdvertising),
    Def::suggest("AdvJingle_Closure", "Closure Category", "adv_categories", 30, "").on(kAdvertising),
    Def::check("Adv_ExplodeDays", "Export commercials explode days").on(kAdvertising),
    Def::pick("RefChannel_ExportAdv", "Export reference channel", "ref_channels").on(kAdvertising),
    Def::choice("Source_Songs", "Songs", "sources")
        .shown_when("Type", kRadioOrTvMusic)
        .enabled_when("RefChannel_Songs", kEmpty)
        .on(kSource),
    Def::choice("Source_Announces", "Announces", "sources").enabled_when("RefChannel_Songs", kEmpty).on(kSource),
    Def::choice("Source_Clip", "Clip", "sources").enabled_when("RefChannel_Clip", kEmpty).on(kSource),
    Def::choice("Source_Commercials", "Commercials", "sources")
        .enabled_when("RefChannel_Commercials", kEmpty)
        .on(kSource),
    Def::choice("Source_Programs", "Programs", "sources").enabled_when("RefChannel_Programs", kEmpty).on(kSource),
    Def::choice("Source_Shows", "Shows", "sources").enabled_when("RefChannel_Shows", kEmpty).on(kSource),
    Def::choice("Source_VO", "Voice over", "sources")
        .shown_when("Type", kNotCinema)
        .enabled_when("RefChannel_VO", kEmpty)
        .on(kSource),
    Def::choice("Source_Dcp", "Digital Cinema", "sources")
        .shown_when("Type", kCinema)
        .enabled_when("RefChannel_Dcp", kEmpty)
        .on(kSource),
    Def::pick("RefChannel_Songs", "Songs", "ref_channels").shown_when("Type", kRadioOrTvMusic).on(kReference),
    Def::pick("RefChannel_Clip", "Clip", "ref_channels").on(kReference),
    Def::pick("RefChannel_Commercials", "Commercials", "ref_channels").on(kReference),
    Def::pick("RefChannel_Programs", "Programs", "ref_channels").on(kReference),
    Def::pick("RefChannel_Shows", "Shows", "ref_channels").on(kReference),
    Def::pick("RefChannel_VO", "Voice over", "ref_channels").shown_when("Type", kRadio).on(kReference),
    Def::pick("RefChannel_Compositions", "Compositions", "ref_channels").on(kReference),
    Def::pick("RefChannel_Dcp", "Digital Cinema", "ref_channels").shown_when("Type", kCinema).on(kReference),
    Def::pick("RefChannel_Playlist", "Scheduler", "ref_channels").on(kReference),
    Def::check("BroadcastPlaylistEdits", "Apply playlist edits to channels referencing this").on(kReference),
    Def::check("ExportPlaylist_ConfirmOverwrite", "Export : Confirm before overwrite").on(kScheduler),
    Def::check("ExportPlaylist_WhenSave", "Export each time you save").on(kScheduler),
    Def::check("Adjustable_TruncateIntro", "Adjustable : Truncate at Intro").on(kScheduler),
    Def::check("ExportPlaylist_SkipReplaceFilters", "Export REPLACE elements").on(kScheduler),
    Def::text("ExportPlaylist_AuxPath", "Aux export folder", 254).on(kScheduler),
    Def::choice("SchedulerColorTimespan", "Color timespan", "timespan").on(kScheduler),
    Def::check("UseCommonChannel", "Use Common channel").on(kScheduler),
    Def::check("CheckMissingFilesOnPlaylistSave", "Check for missing files on playlist save and export").on(kScheduler),
    Def::check("RefreshPlaylistOnLoad", "Refresh playlist on load").on(kScheduler),
    Def::check("UpdatePlaylistsOnMediaModified", "Update playlists on media modified").on(kScheduler),
    Def::check("RemoveMissingSegmentsInPlaylist", "Remove missing segments from Playlists on refresh").on(kScheduler),
};

// Serves several tables at once, as the form that form_fields falls back on, so a field added here
// appears in each of them.
constexpr FieldDef kDescription[] = {
    Def::text("Description", "Description", 100).required("Insert description"),
};

// When the submitted Type is 1, "Live" in kSourceType, form_record asks form_values to clear the
// folders.
constexpr FieldDef kSourceForm[] = {
    Def::text("Name", "Name", 30).required("Insert Name"),
    Def::choice("Type", "Type", "source_type"),
    Def::text("Path", "Path", 255).files_only(),
    Def::text("Path1", "Alternative Path 1", 255).files_only(),
    Def::text("Path2", "Alternative Path 2", 255).files_only(),
    Def::text("Path3", "Alternative Path 3", 255).files_only(),
    Def::of(FieldKind::Tags, "CommandIN", "Command"),
};

// No field is marked required; validate_setup_record wants at least one of table, channel, group
// and category instead. The description is not stored under its own name, but colors_rules moves
// it to GroupName for a NOTE_NOTE entry.
constexpr FieldDef kColors[] = {
    Def::pick("TableName", "Table", "colors_table"),
    Def::pick("Channel", "Channel", "channels"),
    Def::text("Description", "Description", 30).shown_when("TableName", kNoteNote).not_stored(),
    Def::suggest("GroupName", "Group", "groups", 30, "TableName").shown_when("TableName", kColorTablesWithGroups),
    Def::suggest("Category", "Category", "categories", 30, "TableName").shown_when("TableName", kColorTablesWithGroups),
    Def::of(FieldKind::Color, "ForeColor", "Fore Color"),
    Def::of(FieldKind::Color, "BackColor", "Back Color"),
};

// The column names say nothing about their content: CopyR2 holds the program details, CopyR3 the
// origin and CopyR4 the nationality, each as an integer choice.
constexpr FieldDef kContentType[] = {
    Def::text("Description", "Description", 50).required("Insert description"),
    Def::choice("CopyR2", "Program Details", "program_details"),
    Def::choice("CopyR3", "Origin", "origin"),
    Def::choice("CopyR4", "Nationality", "nationality"),
};

// That the code is hexadecimal is checked in validate_setup_record, not by this definition.
constexpr FieldDef kEpgCategory[] = {
    Def::text("Code", "Code", 5).required("Insert Code"),
    Def::text("Description", "Description", 64).required("Insert Description"),
};

constexpr FieldDef kProgramDetails[] = {
    Def::text("Typology", "Typology", 100).required("Insert Typology"),
    Def::text("Details", "Detail", 100),
    Def::text("CodeTypology", "Code Typology", 10),
    Def::text("CodeDetails", "Code Information", 10),
    Def::number("InformationPercentage", "Information %", 0, 100),
    Def::check("Local", "Local"),
    Def::of(FieldKind::Memo, "Note", "Note"),
};

// The channel field is shown for the keys in kPerChannelOperations, while userrights_rules asks
// is_channel_right whether to keep the channel. The two have to agree: a key known only to the
// list would show a channel that is then emptied.
constexpr FieldDef kUserRights[] = {
    Def::pick("User", "User", "users").required("Insert"),
    Def::pick("Operation", "Operation", "operations"),
    Def::pick("Channel", "Channel", "right_channels")
        .shown_when("Operation", kPerChannelOperations)
        .options_by("Operation"),
    Def::choice("Rights", "Rights", "rights").options_by("Operation"),
};

// Internal has no column; form_record passes it to form_values as internal_command, and ticking it
// hides the program field. The source extension is missing from the form because form_record sets
// it to a fixed value.
constexpr FieldDef kMediaConversion[] = {
    Def::text("Name", "Profile", 50).required("Insert"),
    Def::check("Enable", "Enable"),
    Def::text("ExtTo", "To Extension", 3).required("Insert"),
    Def::check("Internal", "Internal Conversion (using FFMPEG)").not_stored(),
    Def::text("Cmd", "Conversion software", 200).hidden_by("Internal"),
    Def::text("Argument", "Command string", 2048),
};

// This form and kDefaultMix belong to the same table, "settings"; the variant of its descriptor
// decides between them in form_fields and dialog_title.
constexpr FieldDef kDefaultGraphic[] = {
    Def::pick("TableName", "Table", "settings_table"),
    Def::suggest("GroupName", "Group", "groups", 30, "TableName"),
    Def::suggest("Category", "Category", "categories", 30, "TableName"),
    Def::choice("ID_Value", "Automation", "automation").required("Insert"),
};

constexpr FieldDef kDefaultMix[] = {
    Def::pick("TableName", "Table", "settings_table"),
    Def::suggest("GroupName", "Group", "groups", 30, "TableName"),
    Def::suggest("Category", "Category", "categories", 30, "TableName"),
    Def::of(FieldKind::Length, "MixOut", "Transition Time"),
    Def::pick("ModeMixOut", "Transition Mode", "mix_mode"),
};

// Matched against the descriptor's name, not against the name the caller passed in.
struct Titles {
    std::string_view table;
    std::string_view new_title;
    std::string_view modify_title;
};

// The settings table is left out because its title depends on the variant. Any other table missing
// here gets the title of a property, so a new table with its own wording needs a row.
constexpr Titles kTitles[] = {
    {"users", "New User", "Modify User"},
    {"channel", "New Channel", "Modify Channel"},
    {"nationality", "New Nationality", "Modify Nationality"},
    {"source", "New Source", "Modify Source"},
    {"origin", "New Origin", "Modify Origin"},
    {"colors", "New colors", "Modify colors"},
    {"content_type", "New Content Type", "Modify Content Type"},
    {"epg_category", "New EPG Category", "Modify EPG Category"},
    {"programdetails", "New Program Details", "Modify Program Details"},
    {"userrights", "New Rights", "Modify Rights"},
    {"mediaconversion", "New Media Conversion", "Modify Media Conversion"},
};

// Ties the list name used in the field definitions to its options; a name misspelt on either side
// compiles and is noticed only when the lookup finds nothing.
struct ValueList {
    std::string_view name;
    std::span<const ListOption> options;
};

// Each option is the stored code followed by its caption. The order is the order of display, here
// 0, 2, 1, 3, so a code must not be derived from a position.
constexpr ListOption kChannelType[] = {{"0", "Radio"}, {"2", "TV"}, {"1", "TV Music"}, {"3", "Cinema"}};
// channel_rules repeats the range 0 to 2, so a further format has to be admitted there too.
constexpr ListOption kLengthFormat[] = {{"0", "Milliseconds"}, {"1", "Frame PAL"}, {"2", "Frame NTSC"}};
// Even codes work with delay and odd ones without: 2 and 3 both ignore the sequence and differ
// only in that.
constexpr ListOption kTimeCorrection[] = {
    {"0", "Keep sequence with delay"},   {"1", "Keep sequence without delay"}, {"2", "Ignore sequence with delay"},
    {"3", "Ignore sequence without delay"}, {"4", "To bottom with delay"},     {"5", "To bottom without delay"},
};
constexpr ListOption kHosmerMode[] = {{"0", "No"}, {"1", "Yes"}, {"2", "Yes, without common"}};
constexpr ListOption kSourceType[] = {{"0", "Hard Disk"}, {"1", "Live"}, {"2", "Stream"}};
// users_rules accepts just these two letters and turns anything else into "I"; a new type must be
// added in both places.
constexpr ListOption kUserTypes[] = {{"I", "Ingest"}, {"M", "Management"}};
constexpr ListOption kImportType[] = {
    {"", "Default"},           {"1", "Type 1"},        {"TEMP", "Type Temporary"},
    {"ONLYSONG", "Only songs"}, {"TEMPN", "Type Temporary"}, {"COMPLETE", "Complete"},
};
// channel_rules lists the same four values and puts 15 in place of any other.
constexpr ListOption kTimespan[] = {{"15", "15"}, {"20", "20"}, {"30", "30"}, {"60", "60"}};
// Offered by the default graphic and the default mix alike.
constexpr ListOption kSettingsTable[] = {
    {"songs", "Songs"},       {"clips", "Clips"},   {"announces", "Announces"}, {"commercials", "Commercials"},
    {"programs", "Programs"}, {"shows", "Shows"},   {"voiceover", "VoiceOver"},
};
// Mixes names of tables with NOTE_ entries for kinds of rows. Entries absent from
// kColorTablesWithGroups, such as "blocks", "rules" or the NOTE_ ones, lose their category in
// colors_rules, and all of those but NOTE_NOTE lose their group as well.
constexpr ListOption kColorsTable[] = {
    {"", "<All>"},
    {"songs", "Table Songs"},
    {"clips", "Table Clips"},
    {"dcp", "Table Digital Cinema"},
    {"automation", "Table Automation"},
    {"commercials", "Table Commercials"},
    {"programs", "Table Programs"},
    {"shows", "Table Shows"},
    {"blocks", "Table Block"},
    {"manual_playlist", "Table Manual Playlist"},
    {"filters", "Table Filters"},
    {"compositions", "Table Compositions"},
    {"voiceover", "Table Voice Over"},
    {"announces", "Table Announces"},
    {"rules", "Table Rules"},
    {"NOTE_NOTE", "Note"},
    {"NOTE_EMPTYROW", "Empty Row"},
    {"NOTE_ERRORS", "Errors"},
    {"NOTE_ADVSPACE", "Advertising Space"},
    {"NOTE_BREAK", "Break"},
    {"NOTE_STOPSET", "Stop Set"},
    {"NOTE_TIMESET", "Time Set"},
    {"NOTE_TIMESIGNAL", "Time Signal"},
    {"NOTE_WAITUSER", "Wait User"},
    {"NOTE_BLOCKBEGIN", "Block Begin"},
    {"NOTE_BLOCKEND", "Block End"},
    {"NOTE_VOICEOVER", "Voice Over"},
    {"NOTE_ANNOUNCE", "Announces"},
    {"NOTE_RULEOFF", "Disable rule"},
    {"NOTE_CLOCKEVENTS", "Clock events"},
};

// Holds just the lists whose options are fixed in the program. A new constant list becomes
// reachable only through a row here.
constexpr ValueList kValueLists[] = {
    {"channel_type", kChannelType}, {"length_format", kLengthFormat}, {"time_correction", kTimeCorrection},
    {"hosmer_mode", kHosmerMode},   {"source_type", kSourceType},     {"user_types", kUserTypes},
    {"import_type", kImportType},   {"timespan", kTimespan},          {"settings_table", kSettingsTable},
    {"colors_table", kColorsTable},
};

// The tables used when no particular one is named. It takes "shows_episodes" where
// kOwnColorSources takes "shows", so the two lists are not interchangeable.
constexpr TableRef kAllColorSources[] = {"songs",          "clips",  "dcp",      "commercials",
                                                 "programs",       "shows_episodes", "colors", "settings",
                                                 "automation",     "compositions"};
constexpr TableRef kFilterColorSources[] = {"songs", "clips", "commercials", "programs"};
// Each entry is a source for the colour table of the same name. color_source_tables returns a view
// of a single element, which is why the array has to stay in static storage.
constexpr TableRef kOwnColorSources[] = {"songs",    "clips",     "dcp",       "commercials", "programs",
                                                 "shows",    "voiceover", "announces", "automation",  "compositions"};

// The first entry of exactly that column; null when the record has none.
domain::Value* entry_of(ColumnValues& record, std::string_view column) {
    // The pointer leads into the record, and appending an entry may invalidate it, so callers use
    // it at once and look it up again after set_record_value.
    const auto found =
        std::find_if(record.begin(), record.end(), [column](const auto& entry) { return entry.first == column; });
    return found == record.end() ? nullptr : &found->second;
}

// A rule that changes an entry only when the record has it.
void replace_value(ColumnValues& record, std::string_view column, domain::Value value) {
    // Without such an entry the value is dropped; set_record_value is the counterpart that appends
    // it.
    if (domain::Value* entry = entry_of(record, column)) *entry = std::move(value);
}

// The first `limit` characters of a text, owned.
std::string cut(std::string_view text, std::size_t limit) { return std::string(sheet::first_characters(text, limit)); }

// The text of a submitted field.
std::string form_text(const SubmittedForm& form, std::string_view field) { return json_text_form(form.value(field)); }

// The rules of the channel form: folders with their separator, the adv checks without a
// folder, a length format the type admits, the playout host folded from its two fields, a
// colour timespan of the list, the colour as decimal text, the linker columns emptied.
void channel_rules(ColumnValues& record, const SubmittedForm& form) {
    // The separator is added before the cut, so the stored folder stays within 254 characters. A
    // column the form did not deliver is appended to the record here.
    for (std::string_view column : {"PathImportPlaylist", "PathImportAdv", "PathImportData", "ExportPlaylist_AuxPath"})
        set_record_value(record, column,
                         domain::Value::text(cut(with_trailing_separator(record_text(record, column)), 254)));
    // Reads the folder as just normalised above, so this test has to follow the loop. Without a
    // folder both checks are forced to 0, whatever was submitted.
    if (record_text(record, "PathImportAdv").empty()) {
        set_record_value(record, "AutomaticImportAdv", domain::Value::integer(0));
        set_record_value(record, "ReadFilled", domain::Value::integer(0));
    }
    // Reads the converted record and not the form. A missing entry or one that is no integer
    // counts as 0, which for Type means radio.
    const auto number = [&record](std::string_view column) -> std::int64_t {
        const domain::Value* entry = entry_of(record, column);
        return entry ? entry->as_i64().value_or(0) : 0;
    };
    const std::int64_t type = number("Type");
    const std::int64_t format = number("LengthFormat");
    // Radio and cinema count in milliseconds; the television types also in frames.
    const bool admitted = type == 0 || type == 3 ? format == 0 : format >= 0 && format <= 2;
    // Type 0 with format 1 falls back to 0, type 2 keeps format 2, and type 2 with format 5 falls
    // back to 0.
    if (!admitted) set_record_value(record, "LengthFormat", domain::Value::integer(0));

    // Taken from the form, because the two playout fields are not stored and so are no columns to
    // read back. A port of 70000 becomes 65535 and -1 becomes 0.
    const std::int64_t port = std::clamp<std::int64_t>(json_to_i64(form.value("PlayoutPort")), 0, 65535);
    const std::string host(domain::trim_white_space(form_text(form, "PlayoutHostName")));
    // The port comes first: 8000 and "studio" give "8000:studio", and a host without a port gives
    // "0:studio". With neither, the column is emptied rather than set to "0:". split_playout_host
    // takes this form apart again, so the two change together.
    set_record_value(record, "PlayoutHost",
                     domain::Value::text(port > 0 || !host.empty() ? fmt::format("{}:{}", port, host) : std::string()));
    // A missing or unreadable timespan arrives as 0 and so also becomes 15.
    const std::int64_t timespan = number("SchedulerColorTimespan");
    if (timespan != 15 && timespan != 20 && timespan != 30 && timespan != 60)
        set_record_value(record, "SchedulerColorTimespan", domain::Value::integer(15));
    // Rewrites the value in its text form, so the column gets a text whatever type the conversion
    // produced; without a colour it is an empty one.
    set_record_value(record, "Color", domain::Value::text(record_text(record, "Color")));
    // The form has no fields for these two columns, so saving the channel overwrites whatever they
    // held.
    set_record_value(record, "LinkerHost", domain::Value::text(""));
    set_record_value(record, "LinkerIP", domain::Value::text(""));
}

// A type of one letter, I or M; anything else is the restricted type. The name trimmed.
void users_rules(ColumnValues& record, const SubmittedForm& form) {
    // Trimmed and upper-cased before the comparison: " m " is stored as "M", while "admin" matches
    // neither letter and becomes "I".
    const std::string type = domain::to_upper_unicode(domain::trim_white_space(form_text(form, "UserType")));
    replace_value(record, "UserType", domain::Value::text(type == "I" || type == "M" ? type : "I"));
    // Trimming comes before the cut, so leading spaces do not use up the 50 characters.
    replace_value(record, "User", domain::Value::text(cut(domain::trim_white_space(form_text(form, "User")), 50)));
}

// A right on a key that is not held per channel has no channel.
void userrights_rules(ColumnValues& record, const SubmittedForm& form) {
    // Keeps a channel chosen earlier, while another operation was selected, from being stored with
    // a right that is not held per channel.
    if (!is_channel_right(form_text(form, "Operation"))) replace_value(record, "Channel", domain::Value::text(""));
}

// Only the colour rules of element tables name a group and a category; a note's rule is
// chosen by its description, kept in the group column.
void colors_rules(ColumnValues& record, const SubmittedForm& form) {
    // The table is read from the submitted form. For the tables in the list the group and category
    // stay as form_values converted them.
    const std::string table = form_text(form, "TableName");
    if (std::find(std::begin(kColorTablesWithGroups), std::end(kColorTablesWithGroups), table) !=
        std::end(kColorTablesWithGroups))
        return;
    const bool note = table == "NOTE_NOTE";
    // For NOTE_NOTE with the description "Weather" the group becomes "Weather" and the category is
    // emptied; for NOTE_BREAK both are emptied. The 30 characters are also the limit of the group
    // field.
    replace_value(record, "GroupName", domain::Value::text(note ? cut(form_text(form, "Description"), 30) : ""));
    replace_value(record, "Category", domain::Value::text(""));
}

}  // namespace

}  // namespace setup_forms

using namespace setup_forms;

// These texts are not the enumerator names throughout: IntegerChoice gives "choice" and TextChoice
// gives "pick". Whoever reads them depends on the exact spelling.
std::string_view kind_text(FieldKind kind) {
    switch (kind) {
    case FieldKind::Text: return "text";
    case FieldKind::Memo: return "memo";
    case FieldKind::Number: return "number";
    case FieldKind::Check: return "check";
    case FieldKind::IntegerChoice: return "choice";
    case FieldKind::TextChoice: return "pick";
    case FieldKind::Suggest: return "suggest";
    case FieldKind::Length: return "length";
    case FieldKind::Color: return "color";
    case FieldKind::Time: return "time";
    case FieldKind::Tags: return "tags";
    case FieldKind::Password: return "password";
    }
    // The switch has no default, which lets a compiler warn about a kind without a case; a value
    // outside the enumerators ends here as plain text.
    return "text";
}

// The span views one of the constant tables above, so callers may keep it. No value means that the
// name is no setup table, which is different from a form that requires nothing.
std::optional<std::span<const FieldDef>> form_fields(std::string_view name) {
    const auto table = setup_table(name);
    if (!table) return std::nullopt;
    const std::string_view base = table->name;
    if (base == "users") return kUsers;
    if (base == "channel") return kChannel;
    if (base == "source") return kSourceForm;
    if (base == "colors") return kColors;
    if (base == "content_type") return kContentType;
    if (base == "epg_category") return kEpgCategory;
    if (base == "programdetails") return kProgramDetails;
    if (base == "userrights") return kUserRights;
    if (base == "mediaconversion") return kMediaConversion;
    // The span is spelled out because the two arrays differ in length and have no common type for
    // the conditional.
    if (base == "settings") return table->variant == 1 ? std::span<const FieldDef>(kDefaultMix) : kDefaultGraphic;
    // A setup table added without a branch above also ends here and gets the single description
    // field.
    return kDescription;  // nationality, origin and the properties
}

// A name that is no setup table is treated as an empty one and gets the property title. The
// variant is read only after the name matched "settings", so the descriptor is known to exist
// there.
std::string_view dialog_title(std::string_view name, bool is_new) {
    const auto table = setup_table(name);
    std::string_view base = table ? table->name : std::string_view();
    if (base == "settings") {
        const bool mix = table->variant == 1;
        if (is_new) return mix ? "New Default mix" : "New Default graphic";
        return mix ? "Modify Default mix" : "Modify Default graphic";
    }
    for (const Titles& titles : kTitles)
        if (titles.table == base) return is_new ? titles.new_title : titles.modify_title;
    return is_new ? "New Property" : "Modify Property";
}

// The message of a required field, or no value for an optional one. With the short form "Insert"
// the caption is used: the media conversion's Name, captioned "Profile", gives "Insert Profile".
std::optional<std::string> field_text(const FieldDef& field, const Translate& translate) {
    if (!field.required) return std::nullopt;
    if (*field.required == "Insert") return insert_message(field.caption, translate);
    return translate(*field.required);
}

// The two words are translated separately and joined, so a translation needs "Insert" and the word
// as entries of their own; the verb comes first in every language.
std::string insert_message(std::string_view word, const Translate& translate) {
    return translate("Insert") + " " + translate(word);
}

// No value tells the caller that the options are not constant. The comparison is exact, letter
// case included.
std::optional<std::span<const ListOption>> fixed_value_list(std::string_view list) {
    for (const ValueList& entry : kValueLists)
        if (entry.name == list) return entry.options;
    return std::nullopt;
}

std::span<const std::string_view> color_group_tables() { return kColorTablesWithGroups; }

// An empty name asks for the sources of all tables together, and "filters" draws on several. Names
// without a source of their own, such as "blocks" or "NOTE_BREAK", give an empty span.
std::span<const TableRef> color_source_tables(std::string_view name) {
    if (name.empty()) return kAllColorSources;
    if (name == "filters") return kFilterColorSources;
    const auto own = std::find_if(std::begin(kOwnColorSources), std::end(kOwnColorSources),
                                  [&](TableRef table) { return table.name() == name; });
    // A view of the one matching element within the constant array, not of a copy.
    if (own != std::end(kOwnColorSources)) return std::span<const TableRef>(&*own, 1);
    return {};
}

// Overwrites the first entry of the column or appends one at the end, so repeated calls do not add
// the same column twice.
void set_record_value(ColumnValues& record, std::string_view column, domain::Value value) {
    if (domain::Value* entry = entry_of(record, column))
        *entry = std::move(value);
    else
        record.emplace_back(std::string(column), std::move(value));
}

// The entry point for a submitted dialog. An unknown name gives an empty record and not an error.
// Required fields and the rules across fields are not checked here; that is the work of
// setup_checks.
ColumnValues form_record(std::string_view name, const domain::JsonValue& values) {
    const auto fields = form_fields(name);
    const auto table = setup_table(name);
    if (!fields || !table) return {};
    const SubmittedForm form(values);
    FormContext context;
    context.table = std::string(table->name);
    // Takes a check box sent as a JSON boolean as well as one sent as a number, where anything but
    // 0 counts as ticked.
    const auto truth = [&form](std::string_view field) {
        const domain::JsonValue value = form.value(field);
        if (const auto* flag = value.if_bool()) return *flag;
        return json_to_i64(value) != 0;
    };
    // The context carries what form_values cannot tell from a single field, so it has to be
    // complete before the call below.
    context.clear_folders = table->name == "source" && json_to_i64(form.value("Type")) == 1;
    context.internal_command = table->name == "mediaconversion" && truth("Internal");
    // Must come before the rules: they read converted entries, and replace_value would find
    // nothing to change in an empty record.
    ColumnValues record = form_values(*fields, values, context);

    // The form offers no source extension, so each conversion profile is stored with this one.
    if (table->name == "mediaconversion") set_record_value(record, "ExtFrom", domain::Value::text("*"));
    if (table->name == "channel") channel_rules(record, form);
    if (table->name == "users") users_rules(record, form);
    if (table->name == "userrights") userrights_rules(record, form);
    if (table->name == "colors") colors_rules(record, form);
    return record;
}

// Whole seconds only, the rest is cut off: 3661000 gives "01:01:01" and -1500 gives "-00:00:01".
// Hours are not wrapped at a day, so 90000000 gives "25:00:00".
std::string format_time_field(std::int64_t milliseconds) {
    // Counted unsigned, so that the most negative value has its magnitude.
    const std::uint64_t magnitude = milliseconds < 0 ? 0 - static_cast<std::uint64_t>(milliseconds)
                                                     : static_cast<std::uint64_t>(milliseconds);
    const std::uint64_t seconds = magnitude / 1000;
    return fmt::format("{}{:02}:{:02}:{:02}", milliseconds < 0 ? "-" : "", seconds / 3600, seconds / 60 % 60,
                       seconds % 60);
}

// Reads an optional sign and three parts of one or two digits: "1:2:3" gives 3723000 and
// "-00:30:00" gives -1800000. "10:30" is refused because no part may be left out. Hours go up to
// 99, so longer times written by format_time_field are not read back.
std::optional<std::int64_t> parse_time_field(std::string_view text) {
    text = domain::trim_white_space(text);
    bool negative = false;
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    } else if (text.starts_with('-')) {
        text.remove_prefix(1);
        negative = true;
    }
    // Trimmed a second time so that spaces between the sign and the digits are allowed.
    text = domain::trim_white_space(text);
    std::int64_t parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::size_t colon = text.find(':');
        // The last part takes all that remains, so a fourth part makes it too long or leaves a
        // colon in it, and "1:2:3:4" is refused.
        const std::string_view part = i < 2 ? text.substr(0, colon) : text;
        if ((i < 2 && colon == std::string_view::npos) || part.empty() || part.size() > 2 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        for (const char digit : part) parts[i] = parts[i] * 10 + (digit - '0');
        if (i < 2) text.remove_prefix(colon + 1);
    }
    // The hours have no such limit, since the field may go past midnight. At most 99:59:59 is
    // reached, 359999000 milliseconds, far from overflowing.
    if (parts[1] >= 60 || parts[2] >= 60) return std::nullopt;
    const std::int64_t milliseconds = (parts[0] * 3600 + parts[1] * 60 + parts[2]) * 1000;
    return negative ? -milliseconds : milliseconds;
}

// Splits at the first colon, so further colons stay in the host: "8000:studio" gives port 8000 and
// host "studio". Text without a colon is read as a port alone.
PlayoutHost split_playout_host(std::string_view text) {
    if (text.empty()) return {};
    const std::size_t colon = text.find(':');
    const std::string_view port = domain::trim_white_space(text.substr(0, colon));
    PlayoutHost host;
    // An unreadable port becomes 0. The range is not limited here; channel_rules does that when
    // the form is saved.
    host.port = domain::parse_i64_exact(port).value_or(0);
    if (colon != std::string_view::npos) host.host = std::string(text.substr(colon + 1));
    return host;
}

// Compares the whole command, with or without quotes and ignoring ASCII letter case. A command
// with a folder or arguments does not match.
bool is_internal_converter(std::string_view command) {
    return domain::equals_ascii_ci(command, "ffmpeg.exe") || domain::equals_ascii_ci(command, "\"ffmpeg.exe\"");
}

// Translates a list of ids joined by plus signs. If the tags 3 and 7 are named "Play" and "Stop",
// "3+7" gives "Play+Stop". Unknown and empty ids are left out, while order and repetitions are
// kept.
std::string tag_ids_to_names(std::string_view text, std::span<const DeviceTag> tags) {
    std::string names;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t plus = text.find('+', start);
        // Without a further plus the count is npos, which takes the rest of the text.
        const std::string_view id = text.substr(start, plus == std::string_view::npos ? plus : plus - start);
        const auto tag = std::find_if(tags.begin(), tags.end(), [id](const DeviceTag& tag) { return tag.id == id; });
        if (!id.empty() && tag != tags.end()) {
            // The plus depends on what has been written and not on the position, so a skipped id
            // leaves no stray separator: "9+7" with 9 unknown gives just "Stop".
            if (!names.empty()) names += '+';
            names += tag->name;
        }
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    return names;
}

}  // namespace nuv::catalog::setup
