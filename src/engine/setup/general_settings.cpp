/*
 * Opens and saves the general settings and tests the database connection typed in their form.
 * Opening reads the main and the computer's document into form fields and values and registers a
 * tab. Saving finds that tab, turns the sent values into a CheckedForm, writes the documents of
 * the chosen shared folder and, when that folder is the engine's own, applies the settings to the
 * running engine before it closes the tab. The connection test takes its values from the command
 * and falls back on the main document for the password. All three check the same right when the
 * session has a user.
 */
#include "engine/setup/general_settings.hpp"

#include "catalog/elements_and_sheets.hpp"
#include "db/connection_check.hpp"
#include "catalog/setup/json_text.hpp"
#include "catalog/tables/log_entry.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/broadcast_address.hpp"
#include "config/configuration.hpp"
#include "config/folders.hpp"
#include "config/open_folder.hpp"
#include "config/settings_doc.hpp"
#include "domain/text.hpp"
#include "engine/core/answer_later.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/identifiers.hpp"
#include "engine/core/sessions.hpp"
#include "engine/core/tabs.hpp"
#include "engine/setup/natural_order.hpp"
#include "engine/setup/state.hpp"
#include "engine/site/engine_log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <span>
#include <system_error>

namespace nuv::engine {

namespace general_settings {
namespace {

using domain::JsonValue;
using protocol::FieldValueMap;
using protocol::OptionItem;
using protocol::SetupField;

// OpenGeneralSettings lets a ReadOnly user in with a sheet that cannot be saved, while
// TestDbConnection and save_general_settings want Full. A session without a user is not asked for
// this right.
constexpr std::string_view kRightKey = "MENU-SETUP-SETTINGS";
constexpr std::string_view kNotAllowed = "impostazioni generali non permesse";
// The table prefix a main document without db_prefix stands for; it only decides whether a
// save changed the database settings.
constexpr std::string_view kDefaultPrefix = "z";

// ----- the form -----

SetupField setup_field(std::string name, std::string caption, std::string kind, const std::string& page) {
    // Sets only what every field has; required, min, max, options and enabled_when are added by
    // the callers.
    SetupField field;
    field.name = std::move(name);
    field.caption = std::move(caption);
    field.kind = std::move(kind);
    field.page = page;
    return field;
}

SetupField required_text_field(const catalog::TablesAndChannels& texts, std::string name, std::string_view caption,
                               const std::string& page, std::optional<std::int64_t> max = std::nullopt) {
    SetupField field = setup_field(std::move(name), texts.translate(caption), "text", page);
    // The caption is already translated at this point. checked_form builds the same sentence from
    // the same texts, so the message sent with the field and the engine's refusal read alike.
    field.required = fmt::format("{} {}", texts.translate("Cannot save. Insert"), field.caption);
    field.max = max;
    return field;
}

SetupField number_field(const catalog::TablesAndChannels& texts, std::string name, std::string_view caption,
                        const std::string& page, std::int64_t min, std::int64_t max) {
    SetupField field = setup_field(std::move(name), texts.translate(caption), "number", page);
    field.min = min;
    field.max = max;
    return field;
}

OptionItem option(JsonValue code, std::string text) { return OptionItem{std::move(code), std::move(text), std::nullopt}; }

// The codes are in lower case, as required_fields_value gives the stored names, so a stored
// "Artist" matches the option "artist". The order follows the translated captions and can differ
// from one language to another.
std::vector<OptionItem> required_field_options(const catalog::TablesAndChannels& texts) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kColumns{{
        {"category", "Category"}, {"artist", "Artist"}, {"album", "Album"}, {"label", "Label"},
        {"composer", "Composer"}, {"groupname", "Group"}, {"copyr1", "Description"}, {"copyr2", "Program Details"},
        {"copyr3", "Origin"}, {"copyr4", "Nationality"}, {"copyr5", "Production Year"}, {"copyr6", "Trademark"},
        {"copyr7", "Code ISRC"}, {"copyr8", "Copyright8"}, {"copyr9", "Copyright9"}, {"copyr10", "Fingerprint date"},
    }};
    std::vector<OptionItem> options;
    for (const auto& [code, text] : kColumns) options.push_back(option(JsonValue::string(std::string(code)), texts.translate(text)));
    // Adds string1 to string20 to the 16 named columns, 36 options in all.
    for (int n = 1; n <= 20; ++n)
        options.push_back(option(JsonValue::string(fmt::format("string{}", n)), texts.translate(fmt::format("String{}", n))));
    // Stable, so options whose captions rank equal keep the order they were added in.
    std::ranges::stable_sort(options, [](const OptionItem& a, const OptionItem& b) { return natural_name_order(a.text, b.text); });
    return options;
}

// ----- the values as the documents store them -----

std::int64_t clamped(std::int64_t value, std::int64_t min, std::int64_t max) { return std::clamp(value, min, max); }

// Splits the stored comma list into an array of lower-case names: "Artist,, Label" gives "artist"
// and "label", the empty middle being skipped. `start` may equal the size, which yields one last
// empty item after a trailing comma or for an empty text; once it passes the size the loop ends,
// so substr is never given a start beyond the end.
JsonValue required_fields_value(std::string_view stored) {
    JsonValue::Array items;
    std::size_t start = 0;
    while (start <= stored.size()) {
        const std::size_t comma = std::min(stored.find(',', start), stored.size());
        const std::string item = domain::to_lower_unicode(domain::trim_white_space(stored.substr(start, comma - start)));
        if (!item.empty()) items.push_back(JsonValue::string(item));
        start = comma + 1;
    }
    return JsonValue::array(std::move(items));
}

// ----- the save's readings of the form's values -----

const JsonValue* member(const FieldValueMap& values, const std::string& name) {
    // The pointer leads into `values`, so it holds only while that map is left alone. nullptr
    // tells a field that was not sent from one that was sent empty.
    const auto found = values.find(name);
    return found == values.end() ? nullptr : &found->second;
}

// A number is accepted where a text is expected and turned into its text form. A missing field or
// a value of another kind reads as empty, which checked_form refuses for a required field.
std::string value_text(const FieldValueMap& values, const std::string& name) {
    const JsonValue* value = member(values, name);
    if (!value) return {};
    if (const std::string* text = value->if_string()) return std::string(domain::trim_white_space(*text));
    if (value->is_integer() || value->kind() == JsonValue::Kind::Float) return catalog::json_text_form(*value);
    return {};
}

// Takes a number sent as a JSON number or as text. An unsigned value above the int64 maximum is
// not cast but read as 0. A missing field gives 0 too, which checked_form refuses only where the
// range starts at 1, as for RecycleBinDays.
std::int64_t value_integer(const FieldValueMap& values, const std::string& name) {
    const JsonValue* value = member(values, name);
    if (!value) return 0;
    if (const std::uint64_t* number = value->if_unsigned())
        return *number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? static_cast<std::int64_t>(*number) : 0;
    if (const std::int64_t* negative = value->if_negative()) return *negative;
    if (const std::string* text = value->if_string()) return config::leading_number(*text);
    return 0;
}

// Only a JSON true counts; a missing field or a value of another kind reads as false.
bool value_bool(const FieldValueMap& values, const std::string& name) {
    const JsonValue* value = member(values, name);
    return value && value->if_bool() && *value->if_bool();
}

std::string value_choice(const FieldValueMap& values, const std::string& name, std::initializer_list<std::string_view> allowed) {
    // Put in upper case first, so "lower" is found as "LOWER". A value outside the list gives the
    // empty string, the code of the form's Default or None option, and not an error.
    const std::string upper = domain::to_upper_unicode(value_text(values, name));
    return std::ranges::find(allowed, std::string_view(upper)) != allowed.end() ? upper : std::string();
}

// The reverse of required_fields_value. A name with a comma is dropped because `joined` writes the
// list with commas, and the name would come back as two. Items that are not text are passed over.
// A missing field gives an empty list, which then replaces the stored one.
std::vector<std::string> required_fields_from_value(const FieldValueMap& values) {
    std::vector<std::string> fields;
    const JsonValue* value = member(values, "RequiredFields");
    if (!value || !value->if_array()) return fields;
    for (const JsonValue& item : *value->if_array()) {
        const std::string* text = item.if_string();
        if (!text) continue;
        std::string field = domain::to_lower_unicode(domain::trim_white_space(*text));
        if (!field.empty() && field.find(',') == std::string::npos) fields.push_back(std::move(field));
    }
    return fields;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        // Testing `out` instead of an index works because required_fields_from_value lets no empty
        // name through.
        if (!out.empty()) out += ',';
        out += item;
    }
    return out;
}

// The database setting that the current main document stands for, the default of a missing
// key included.
std::string current_db_setting(const config::SettingsDoc& current, std::string_view key) {
    // The defaults are the ones general_settings_values shows in the form, so saving an untouched
    // default is not taken for a change. `key` must be one of these seven, because the lookup
    // below reads the entry it finds without testing for the end.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kDefaults{{
        {"db_port", "3306"}, {"db_timeout", "3"}, {"db_server", "localhost"}, {"db_schema", "dbtest"},
        {"db_username", "root"}, {"db_prefix", kDefaultPrefix}, {"db_password", ""},
    }};
    const auto fallback = std::ranges::find(kDefaults, key, &std::pair<std::string_view, std::string_view>::first)->second;
    const std::string_view stored = current.get("root", key, fallback);
    // Blanks around a password may belong to it, so it stays as stored; the others are trimmed as
    // value_text trims the form's values.
    return key == "db_password" ? std::string(stored) : std::string(domain::trim_white_space(stored));
}

// Port and timeout are compared as numbers, so "03306" equals "3306", the password exactly and the
// rest ignoring ASCII case. The result only decides on the note about the next start: write_form
// stores the new value either way.
bool db_setting_differs(std::string_view key, const std::string& old_value, const std::string& new_value) {
    if (key == "db_port" || key == "db_timeout") return config::leading_number(old_value) != config::leading_number(new_value);
    if (key == "db_password") return old_value != new_value;
    return !domain::equals_ascii_ci(old_value, new_value);
}

// A document beneath its folder (`root`): the shared folder, or the root folder for the
// common document.
EngineResult<config::SettingsDoc> read_doc(const std::filesystem::path& root, const std::filesystem::path& path) {
    auto doc = config::SettingsDoc::load_beneath(root, path);
    if (!doc) return fail(settings_file_error_reason(doc.error()));
    return std::move(*doc);
}

EngineResult<void> write_doc(const config::SettingsDoc& doc, const std::filesystem::path& root,
                             const std::filesystem::path& path) {
    auto written = doc.save_beneath(root, path);
    if (!written) return fail(settings_file_error_reason(written.error()));
    return {};
}

// Both bounds are allowed values. `name` is the form's field, `caption` the untranslated text used
// in the message.
struct Range {
    std::string_view name;
    std::string_view caption;
    std::int64_t min;
    std::int64_t max;
};

}  // namespace

}  // namespace general_settings

GeneralFiles general_files(std::string_view shared, std::string_view computer, std::optional<std::string_view> root) {
    // Folders is filled only to ask the config module for the two paths; without a root its first
    // folder is empty. `common` then stays nullopt, and write_form leaves the common document out.
    const config::Folders folders{std::string(root.value_or("")), std::string(shared), std::string(computer)};
    GeneralFiles files{std::filesystem::path(shared), config::main_config_path(folders), config::computer_config_path(folders),
                       std::nullopt};
    if (root) files.common = std::filesystem::path(*root) / "Common_Configuration.xml";
    return files;
}

EngineResult<std::pair<GeneralFiles, std::string>> engine_general_files(const Engine& engine) {
    const std::optional<Site>& site = engine.start.site;
    // This test is what lets save_general_settings and apply_form dereference engine.start.site
    // without asking again.
    if (!site) return fail(CommandError::invalid("impostazioni generali: il motore non ha una cartella condivisa"));
    // The engine is not told its root folder, so it knows no common file of its own.
    const std::string shared = site->shared_folder.string();
    return std::pair{general_files(shared, site->computer_name, std::nullopt), shared};
}

// Trailing separators and letter case do not count: "D:\Air\" and "d:\air" give the same key. It
// works on the text alone, so the folder need not exist.
std::string folder_key(std::string_view folder) {
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
    return domain::to_lower_unicode(folder);
}

bool same_folder(std::string_view a, std::string_view b) { return folder_key(a) == folder_key(b); }

// Keeps A to Z and the digits, then pads with zeros on the left. "ab-12" with length 6 becomes
// "AB12" and then "00AB12". Length 0 means no fixed length; an empty code stays empty, and a code
// longer than `length` is not cut.
std::string format_last_code(std::string_view code, std::uint64_t length) {
    std::string kept;
    for (const char c : domain::to_upper_unicode(code))
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) kept += c;
    if (length != 0 && !kept.empty() && kept.size() < length) kept.insert(0, length - kept.size(), '0');
    return kept;
}

CommandError settings_file_error_reason(const config::ConfigError& error) { return CommandError::invalid(error.message()); }

// The field names are the keys that general_settings_values fills and checked_form reads, so a
// rename has to be made in all three. The limits of the number fields stand again in
// checked_form's kRanges and must be changed there too.
std::vector<protocol::SetupField> general_settings_form(const catalog::TablesAndChannels& texts) {
    namespace here = general_settings;
    using domain::JsonValue;
    const std::string shared = texts.translate("Shared Folder");
    const std::string database = texts.translate("Database");
    const std::string scheduler = texts.translate("Scheduler");
    const std::string required = texts.translate("Required fields");
    const std::string voice_over = texts.translate("Voice Over");
    const std::string code = texts.translate("Code");
    const std::string default_text = fmt::format("<{}>", texts.translate("Default"));

    std::vector<protocol::SetupField> fields;
    fields.push_back(here::required_text_field(texts, "SharedFolder", "Shared Folder", shared));
    fields.push_back(here::setup_field("RecycleBin", texts.translate("Recycle Bin"), "check", shared));
    fields.push_back(here::number_field(texts, "RecycleBinDays", "Delete from recycle bin after days", shared, 1, 10000));
    // fields.back() is the field pushed just above, so a line like this must stay next to its
    // push_back. The condition ties the days to the recycle bin being on.
    fields.back().enabled_when = protocol::FieldCondition{"RecycleBin", {"true"}};
    fields.push_back(here::setup_field("BroadcastAddress", texts.translate("Broadcast address"), "text", shared));
    fields.push_back(here::setup_field("StringType", texts.translate("String type"), "pick", shared));
    // The empty code stands for the default, and value_choice falls back to it for a value it does
    // not know. The captions of LOWER and UPPER are themselves put in that case, to show the
    // effect.
    fields.back().options = {here::option(JsonValue::string(""), default_text),
                             here::option(JsonValue::string("LOWER"), domain::to_lower_unicode(texts.translate("Lower"))),
                             here::option(JsonValue::string("UPPER"), domain::to_upper_unicode(texts.translate("Upper"))),
                             here::option(JsonValue::string("FL-UPPER"), texts.translate("First letter upper"))};
    fields.push_back(here::required_text_field(texts, "DbServer", "Server Host", database));
    fields.push_back(here::number_field(texts, "DbPort", "Port", database, 0, 65535));
    fields.push_back(here::required_text_field(texts, "DbSchema", "Schema", database, 30));
    fields.push_back(here::required_text_field(texts, "DbUser", "Username", database));
    fields.push_back(here::setup_field("DbPassword", texts.translate("Password"), "password", database));
    fields.push_back(here::required_text_field(texts, "DbPrefix", "Database Prefix", database, 10));
    fields.push_back(here::number_field(texts, "DbTimeout", "Connection Timeout (sec.)", database, 0, 100));
    fields.push_back(here::setup_field("SchedImportAdvToDb", texts.translate("Channel import advertising space to commercials"),
                                       "pick", scheduler));
    fields.back().options = {here::option(JsonValue::string(""), texts.translate("None")),
                             here::option(JsonValue::string("COMMON"), texts.translate("Common")),
                             here::option(JsonValue::string("LOCAL"), texts.translate("Local"))};
    fields.push_back(here::number_field(texts, "SchedLogCreationDays", "Keep creation log for days", scheduler, 0, 365));
    fields.push_back(here::setup_field(
        "LengthZeroes", fmt::format("{} : {}", texts.translate("Length"), texts.translate("Remove unnecessary zeroes")), "check",
        scheduler));
    fields.push_back(here::setup_field("RequiredFields", texts.translate("Required fields"), "tags", required));
    fields.back().options = here::required_field_options(texts);
    fields.push_back(here::setup_field("VoiceOverExtension", texts.translate("Extension"), "text", voice_over));
    fields.push_back(here::setup_field("CodeMode", texts.translate("Mode"), "choice", code));
    fields.back().options = {here::option(JsonValue::integer(std::int64_t{0}), default_text),
                             here::option(JsonValue::integer(std::int64_t{1}), texts.translate("Numeric")),
                             here::option(JsonValue::integer(std::int64_t{2}), texts.translate("Alphabetical"))};
    // The options of CodeMode have integer codes but a condition lists texts, hence "1" and "2".
    // With mode 0 neither the number of chars nor the last code is enabled.
    const protocol::FieldCondition code_used{"CodeMode", {"1", "2"}};
    fields.push_back(here::number_field(texts, "CodeChars", "Fix number of chars", code, 0, 15));
    fields.back().enabled_when = code_used;
    fields.push_back(here::setup_field("LastCode", texts.translate("Last code"), "text", code));
    fields.back().max = 15;
    fields.back().enabled_when = code_used;
    return fields;
}

protocol::FieldValueMap general_settings_values(const config::SettingsDoc& main, const config::SettingsDoc& computer,
                                                std::string_view shared_folder, std::string_view last_code) {
    namespace here = general_settings;
    using domain::JsonValue;
    // The second argument stands in for a key the main document does not have. `text` and `number`
    // turn the views read here into values of their own, so the map does not depend on the
    // documents afterwards.
    const auto root = [&](std::string_view key, std::string_view fallback) { return main.get("root", key, fallback); };
    const auto text = [](std::string_view value) { return JsonValue::string(std::string(value)); };
    const auto number = [](std::string_view value) { return JsonValue::integer(config::leading_number(value)); };

    protocol::FieldValueMap values;
    values["SharedFolder"] = text(shared_folder);
    // Only "1" means on, and a document without the key counts as on. write_form stores "1" or
    // "0".
    values["RecycleBin"] = JsonValue::boolean(root("recyclebin_enable", "1") == "1");
    // Clamped to the range checked_form accepts, so a stored value outside it does not block the
    // next save: 0 is shown as 1 and 20000 as 10000.
    values["RecycleBinDays"] = JsonValue::integer(here::clamped(config::leading_number(root("recyclebin_days", "31")), 1, 10000));
    values["BroadcastAddress"] = text(computer.get("General", "BroadcastAddress", "x.x.x.255"));
    values["StringType"] = text(domain::to_upper_unicode(main.get("String", "Type", "")));
    values["DbServer"] = text(root("db_server", "localhost"));
    values["DbPort"] = number(root("db_port", "3306"));
    values["DbSchema"] = text(root("db_schema", "dbtest"));
    values["DbUser"] = text(root("db_username", "root"));
    // The stored password never leaves the engine: an empty value keeps it on save.
    values["DbPassword"] = text("");
    values["DbPrefix"] = text(root("db_prefix", here::kDefaultPrefix));
    values["DbTimeout"] = number(root("db_timeout", "3"));
    values["SchedImportAdvToDb"] = text(domain::to_upper_unicode(root("sched_importadvtodb", "")));
    values["SchedLogCreationDays"] = number(root("sched_logcreationdays", "0"));
    values["LengthZeroes"] = JsonValue::boolean(config::leading_number(root("length_unnecessaryzeroes", "0")) != 0);
    values["RequiredFields"] = here::required_fields_value(root("RequiredField", ""));
    values["VoiceOverExtension"] = text(main.get("VoiceOver", "Extension", ".wav"));
    const std::int64_t code_mode = config::leading_number(main.get("Code", "Mode", "0"));
    // The clamp also keeps a negative stored number away from the cast to unsigned below.
    const std::int64_t code_chars = here::clamped(config::leading_number(main.get("Code", "CharsNumber", "0")), 0, 15);
    values["CodeMode"] = JsonValue::integer(code_mode);
    values["CodeChars"] = JsonValue::integer(code_chars);
    // With mode 0 the code is shown as stored. Otherwise it is shown in the shape in which
    // apply_form compares it, so a sheet saved without a change does not write the last code
    // again.
    values["LastCode"] = text(code_mode != 0 ? format_last_code(last_code, static_cast<std::uint64_t>(code_chars))
                                             : std::string(last_code));
    return values;
}

db::DbSettings connection_test_settings(const protocol::command::TestDbConnection& command, const config::SettingsDoc& main) {
    db::DbSettings settings;
    // Server, user and schema are trimmed as checked_form trims them on save; the password is
    // taken as typed.
    settings.host = std::string(domain::trim_white_space(command.server));
    settings.user = std::string(domain::trim_white_space(command.user));
    settings.schema = std::string(domain::trim_white_space(command.schema));
    settings.port = command.port;
    settings.max_connections = 1;
    // The wait the form allows: 0 to 100 seconds, 0 standing for the default 3.
    const std::uint64_t seconds = std::min<std::uint64_t>(command.timeout, 100);
    // A timeout of 250 has already become 100 here, and 0 becomes 3.
    settings.timeout = seconds == 0 ? 3 : seconds;
    // An empty password counts as none given, because the form shows an empty one in place of the
    // stored one.
    if (command.password && !command.password->empty()) {
        settings.password = *command.password;
    } else {
        // The stored password goes only where it is stored for: a form pointed at another
        // server, port or user must not receive it.
        const std::string_view stored_host = domain::trim_white_space(main.get("root", "db_server", "localhost"));
        const std::string_view stored_user = domain::trim_white_space(main.get("root", "db_username", "root"));
        const std::int64_t stored_port = config::leading_number(main.get("root", "db_port", "3306"));
        // The host is compared ignoring ASCII case, the user exactly and the port as a number.
        // Keys missing from the document compare by the defaults the form shows. When one of the
        // three differs the settings go out without the stored password, and the test still runs.
        if (domain::equals_ascii_ci(settings.host, stored_host) && settings.user == stored_user &&
            stored_port == static_cast<std::int64_t>(command.port))
            settings.password = std::string(main.get("root", "db_password", ""));
    }
    return settings;
}

EngineResult<protocol::SetupSheet> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::OpenGeneralSettings&) {
    namespace here = general_settings;
    bool read_only = false;
    if (context.user) {
        const Access access = user_access(engine, *context.user, context.channel, here::kRightKey);
        if (access == Access::None) return fail(CommandError::invalid(std::string(here::kNotAllowed)));
        read_only = access == Access::ReadOnly;
    }
    // What can fail comes before open_tab, so an opening that is refused or finds a document
    // unreadable leaves no tab behind.
    const auto [files, shared] = NUV_TRY(engine_general_files(engine));
    const config::SettingsDoc main = NUV_TRY(here::read_doc(files.shared, files.main));
    const config::SettingsDoc computer = NUV_TRY(here::read_doc(files.shared, files.computer));
    // A last code that cannot be read is no reason to refuse the sheet: its field is left empty.
    const std::string last_code = elements(engine).last_code().value_or(std::string());

    const catalog::TablesAndChannels& texts = tables(engine);
    protocol::SetupSheet sheet;
    sheet.table = "general_settings";
    sheet.fields = general_settings_form(texts);
    sheet.values = general_settings_values(main, computer, shared, last_code);
    sheet.title = texts.translate("Setup");
    sheet.read_only = read_only;
    auto state = std::make_unique<OpenGeneralSettings>();
    // Kept in the tab as well as in the sheet: save_general_settings decides by the tab's copy,
    // whatever the client sends.
    state->read_only = read_only;
    sheet.sheet = open_tab(engine, context, std::move(state));
    return sheet;
}

EngineResult<protocol::outcome::DbConnectionTested> handle(Engine& engine, const SessionContext& context,
                                                           const protocol::command::TestDbConnection& command) {
    namespace here = general_settings;
    using Out = protocol::outcome::DbConnectionTested;
    // Read-only users may look at the form but not try connections with it.
    if (context.user && user_access(engine, *context.user, context.channel, here::kRightKey) != Access::Full)
        return fail(CommandError::invalid(std::string(here::kNotAllowed)));
    const auto [files, shared] = NUV_TRY(engine_general_files(engine));
    // An unreadable main document only means that no stored password is offered.
    const config::SettingsDoc main = config::SettingsDoc::load_beneath(files.shared, files.main).value_or(config::SettingsDoc());
    const db::DbSettings settings = connection_test_settings(command, main);
    // The work keeps its own copy of the settings, since it must not refer to locals of this call.
    // The outer function only tries the connection and uses no engine; the function it returns is
    // handed the engine as a parameter and builds the message with the language file.
    return answer_later<Out>(engine, LaterWork<Out>([settings](std::stop_token) -> LaterTurn<Out> {
        const db::ConnectionTestResult result = db::test_connection(settings);
        return [result](Engine& engine) -> Later<Out> {
            const catalog::TablesAndChannels& texts = tables(engine);
            // The first line tells how the connection went. When connected, a second line tells
            // whether the schema was found, as in "Connection : OK" and then "Schema : FOUND"
            // before translation; otherwise the second line is the test's own message, if there is
            // one.
            std::string message = fmt::format("{} : {}", texts.translate("Connection"),
                                              texts.translate(result.connected ? "OK" : "Error"));
            if (result.connected)
                message += fmt::format("\n{} : {}", texts.translate("Schema"),
                                       texts.translate(result.schema_found ? "FOUND" : "NOT FOUND"));
            else if (result.message)
                message += fmt::format("\n{}", *result.message);
            return EngineResult<Out>(Out{result.connected, result.schema_found, std::move(message)});
        };
    }));
}

namespace general_settings {
namespace {

// A form to save, checked: the settings the engine works with and what is written beside
// them. Writing and applying read this, never the form as sent.
struct CheckedForm {
    // apply_form moves this part whole into engine.general; the other members go to the documents
    // or to other places in the engine.
    GeneralSettings live;
    // root's database settings by key (db_server, db_port...), in the order they are written.
    std::vector<std::pair<std::string_view, std::string>> database;
    std::optional<std::string> password;  // none: the stored one is kept
    std::int64_t recycle_bin_days = 0;
    bool recycle_bin = false;
    bool length_zeroes = false;
    // Already in the shape format_last_code gives, with the length from live.code_chars.
    std::string last_code;
    std::string broadcast;
    // The shared folder as typed, which may be another than the engine's own;
    // save_general_settings compares the two.
    std::string folder;
};

// The form's values read and checked: the required texts present and the numbers in range,
// else the message of the first that is not.
EngineResult<CheckedForm> checked_form(const catalog::TablesAndChannels& texts, const FieldValueMap& values) {
    // Tested in this order, so an empty form is first asked for the shared folder. DbPassword is
    // not among them, because leaving it empty means keeping the stored one.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kRequired{{
        {"SharedFolder", "Shared Folder"}, {"DbServer", "Server Host"}, {"DbSchema", "Schema"},
        {"DbPrefix", "Database Prefix"}, {"DbUser", "Username"},
    }};
    for (const auto& [name, caption] : kRequired)
        if (value_text(values, std::string(name)).empty())
            return fail(CommandError::invalid(
                fmt::format("{} {}", texts.translate("Cannot save. Insert"), texts.translate(caption))));
    static constexpr std::array<Range, 6> kRanges{{
        {"RecycleBinDays", "Delete from recycle bin after days", 1, 10000},
        {"DbPort", "Port", 0, 65535},
        {"DbTimeout", "Connection Timeout (sec.)", 0, 100},
        {"SchedLogCreationDays", "Keep creation log for days", 0, 365},
        {"CodeMode", "Mode", 0, 2},
        {"CodeChars", "Fix number of chars", 0, 15},
    }};
    // The keys are views of string literals, so they outlive the map. The names read from it below
    // are all in kRanges, so operator[] finds a checked value and does not add a zero.
    std::map<std::string_view, std::int64_t> number;
    for (const Range& range : kRanges) {
        const std::int64_t value = value_integer(values, std::string(range.name));
        // A DbPort of 70000 stops here with its caption and "da 0 a 65535". The first field out of
        // range ends the check, so the user gets one message at a time.
        if (value < range.min || value > range.max)
            return fail(CommandError::invalid(
                fmt::format("{}: da {} a {}", texts.translate(range.caption), range.min, range.max)));
        number[range.name] = value;
    }
    CheckedForm form;
    GeneralSettings& live = form.live;
    live.required_fields = required_fields_from_value(values);
    live.code_mode = number["CodeMode"];
    // The range check has already limited the number to 0 to 15, so the cast cannot change it.
    live.code_chars = static_cast<std::uint64_t>(number["CodeChars"]);
    live.voice_over_extension = value_text(values, "VoiceOverExtension");
    live.string_type = value_choice(values, "StringType", {"", "LOWER", "UPPER", "FL-UPPER"});
    live.log_creation_days = number["SchedLogCreationDays"];
    live.import_adv_to_db = value_choice(values, "SchedImportAdvToDb", {"", "COMMON", "LOCAL"});
    // db_password is left out because its value may have to come from the current document;
    // write_form sets it after these six.
    form.database = {{"db_server", value_text(values, "DbServer")},
                     {"db_schema", value_text(values, "DbSchema")},
                     {"db_username", value_text(values, "DbUser")},
                     {"db_prefix", value_text(values, "DbPrefix")},
                     {"db_timeout", std::to_string(number["DbTimeout"])},
                     {"db_port", std::to_string(number["DbPort"])}};
    // Read without value_text, which would trim it: blanks at its ends are kept. An empty text
    // leaves `password` unset.
    if (const JsonValue* given = member(values, "DbPassword"))
        if (const std::string* text = given->if_string(); text && !text->empty()) form.password = *text;
    form.recycle_bin_days = number["RecycleBinDays"];
    form.recycle_bin = value_bool(values, "RecycleBin");
    form.length_zeroes = value_bool(values, "LengthZeroes");
    form.last_code = format_last_code(value_text(values, "LastCode"), live.code_chars);
    form.broadcast = value_text(values, "BroadcastAddress");
    form.folder = value_text(values, "SharedFolder");
    return form;
}

// The form written into the target folder's documents: the main and the computer's, unless
// that folder has its own configuration, and the common document. Answers whether the
// database settings changed.
EngineResult<bool> write_form(const CheckedForm& form, const GeneralFiles& target, bool configured,
                              const config::SettingsDoc& current) {
    bool db_changed = false;
    if (!configured) {
        // The target's document is loaded and changed in place, so the form only touches the keys
        // set below.
        config::SettingsDoc main = NUV_TRY(read_doc(target.shared, target.main));
        config::SettingsSection& root = main.section_or_add("root");
        const auto set_db_setting = [&](std::string_view key, std::string value) {
            // The comparison is with `current`, the engine's own main document, while the value
            // goes into the target's, which may lie in another folder.
            if (db_setting_differs(key, current_db_setting(current, key), value)) db_changed = true;
            root.set(key, std::move(value));
        };
        for (const auto& [key, value] : form.database) set_db_setting(key, value);
        // Without a new password the engine's current one is carried over, so a configuration
        // written in another folder receives it too.
        set_db_setting("db_password", form.password ? *form.password : std::string(current.get("root", "db_password", "")));
        root.set("recyclebin_days", std::to_string(form.recycle_bin_days));
        root.set("recyclebin_enable", form.recycle_bin ? "1" : "0");
        root.set("length_unnecessaryzeroes", form.length_zeroes ? "1" : "0");
        root.set("sched_importadvtodb", form.live.import_adv_to_db);
        root.set("sched_logcreationdays", std::to_string(form.live.log_creation_days));
        root.set("RequiredField", joined(form.live.required_fields));
        // The last use of `root` is above this line, so that reference need not stay valid while
        // further sections are added.
        main.section_or_add("VoiceOver").set("Extension", form.live.voice_over_extension);
        main.section_or_add("String").set("Type", form.live.string_type);
        config::SettingsSection& code = main.section_or_add("Code");
        code.set("Mode", std::to_string(form.live.code_mode));
        code.set("CharsNumber", std::to_string(form.live.code_chars));
        NUV_TRY(write_doc(main, target.shared, target.main));

        config::SettingsDoc computer = NUV_TRY(read_doc(target.shared, target.computer));
        computer.section_or_add("General").set("BroadcastAddress", form.broadcast);
        NUV_TRY(write_doc(computer, target.shared, target.computer));
    }
    // Does not depend on `configured`: the common document names the shared folder itself, so it
    // is written even when that folder keeps its own configuration.
    if (target.common) {
        config::SettingsDoc common = NUV_TRY(read_doc(target.common->parent_path(), *target.common));
        common.section_or_add("SharedFolder").set("Folder", form.folder);
        common.section_or_add("General").set("Address", form.broadcast);
        NUV_TRY(write_doc(common, target.common->parent_path(), *target.common));
    }
    // Still false when the folder has its own configuration, as no setting was compared.
    return db_changed;
}

// The engine works with the saved settings from now on: the live settings, the length
// format's zeroes, the broadcast address and the station's last code (a note when that
// write fails).
void apply_form(Engine& engine, CheckedForm form, std::vector<std::string>& notes) {
    const catalog::TablesAndChannels& texts = tables(engine);
    const Site& site = *engine.start.site;
    // With mode 0 the code from the form is ignored and the station's last code stays as it is.
    if (form.live.code_mode != 0) {
        const std::string stored =
            format_last_code(elements(engine).last_code().value_or(std::string()), form.live.code_chars);
        // The stored code was padded before this comparison, so a stored "AB12" with 6 chars
        // equals the form's "00AB12" and is not written again. A failed write only adds a note,
        // and the settings below still take effect.
        if (stored != form.last_code)
            if (auto set = elements(engine).set_last_code(form.last_code, domain::ascii_upper(site.computer_name)); !set)
                notes.push_back(fmt::format("{}: {}", texts.translate("Last code"), set.error().message()));
    }
    // Only `live` is moved away. The lines below still read length_zeroes and broadcast from
    // `form`, so reads of form.live must stay above this one.
    engine.general = std::move(form.live);
    tables(engine).set_length_zeroes(form.length_zeroes);
    const std::string resolved = config::resolve_broadcast_address(form.broadcast, local_ipv4().value_or(std::string()));
    // An address that resolves to nothing is stored as absent, not as an empty text.
    engine.start.site->broadcast_address = resolved.empty() ? std::nullopt : std::optional<std::string>(resolved);
}

}  // namespace

}  // namespace general_settings

std::optional<EngineResult<protocol::Saved>> save_general_settings(Engine& engine, const SessionContext& context,
                                                                   const protocol::command::SaveSetup& command) {
    namespace here = general_settings;
    auto found = find_owned_tab<OpenGeneralSettings>(engine, context, command.sheet);
    // nullopt says that no general settings tab was found for this sheet, which a caller can tell
    // from a save that was refused.
    if (!found) return std::nullopt;
    const OpenGeneralSettings* tab = *found;
    // In a lambda of its own, so that each failure inside comes back as an EngineResult and cannot
    // be mistaken for the nullopt above.
    const auto save = [&]() -> EngineResult<protocol::Saved> {
        if (tab->read_only) return fail(CommandError::invalid("scheda in sola lettura"));
        // The right asked when the tab opened may have changed since: asked again.
        if (context.user && user_access(engine, *context.user, context.channel, here::kRightKey) != Access::Full)
            return fail(CommandError::invalid(std::string(here::kNotAllowed)));
        here::CheckedForm form = NUV_TRY(here::checked_form(tables(engine), command.values));

        const auto [own_files, own_folder] = NUV_TRY(engine_general_files(engine));
        const bool same = same_folder(form.folder, own_folder);
        std::error_code error;
        // Asked only for another folder than the engine's own. With the error code argument the
        // call does not throw, and a path that cannot be examined counts as not found.
        if (!same && !std::filesystem::is_directory(form.folder, error))
            return fail(
                CommandError::invalid(fmt::format("{}: cartella non trovata sul computer del motore", form.folder)));
        const GeneralFiles target =
            same ? own_files : general_files(form.folder, engine.start.site->computer_name, std::nullopt);
        // The other folder's own configuration, looked at beneath it: one reached through a
        // link, there or on the way, is none, so that no file outside decides what is written.
        const bool configured = !same && config::present_beneath(target.shared, target.main);
        // Read before write_form runs: when the target is the engine's own folder, the comparison
        // needs the values as they were before the save.
        const config::SettingsDoc current = NUV_TRY(here::read_doc(own_files.shared, own_files.main));

        std::vector<std::string> notes;
        if (configured)
            notes.push_back(fmt::format(
                "{} ha già la sua configurazione: si usa quella, le altre impostazioni non sono state scritte",
                form.folder));
        const bool db_changed = NUV_TRY(here::write_form(form, target, configured, current));

        // Settings written for another shared folder count from the next start; settings of
        // this one from now, but the database's, which the pool was opened with.
        if (!same) {
            notes.push_back(fmt::format("Cartella condivisa {}: si usa dal prossimo avvio del motore", form.folder));
        } else {
            // `form` is given away here, so in this branch nothing may read it afterwards; the
            // other branch still uses form.folder for its note.
            here::apply_form(engine, std::move(form), notes);
            if (db_changed) notes.push_back("Database: le impostazioni nuove si usano dal prossimo avvio del motore");
        }
        const catalog::LogEntry line{"", "Impostazioni generali salvate", 4};
        write_log_entries(engine.start.site, context.user, std::span(&line, 1));
        // Comes after the steps that can refuse the save, so a failed one leaves the sheet open to
        // be corrected. `tab` must not be used after this line.
        close_tab(engine, command.sheet);

        protocol::Saved saved;
        saved.id = domain::Value::integer(std::int64_t{0});
        saved.notes = std::move(notes);
        return saved;
    };
    return save();
}

}  // namespace nuv::engine
