/*
 * Fills an empty station schema with the content that plan_station lays out, while a second thread
 * makes the audio and video files. The plain tables go in first through Inserter on one
 * connection, in a single transaction. Filler then opens the catalog and saves the linked records
 * through it: rules, filters, clocks, weekly templates, a composition, a playlist and packets.
 * That order matters, because each saved record's ID is kept in a map by channel and name and the
 * later steps look it up there. Errors travel up as StationResult through NUV_TRY, which ends the
 * step at the first failure.
 */
#include "station_fill.hpp"

#include "catalog/composition/composition_records.hpp"
#include "catalog/filters/sheet_checks.hpp"
#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/playlists/manual_playlist_records.hpp"
#include "db/connection.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/date_time.hpp"
#include "protocol/edits/note_form.hpp"
#include "schedule/clock/clock_model.hpp"
#include "schedule/clock/clock_run_times.hpp"
#include "schedule/notes/note_text.hpp"
#include "station_media.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <thread>
#include <utility>

namespace nuv::tools::station {

namespace {

using domain::Value;

// Milliseconds in an hour. It is both the length given to every clock and the step between the
// hours of a weekly template, so the two always agree.
constexpr std::int64_t kHour = 3'600'000;

// A day is bound as a date and time at midnight; a missing day, such as a song without an end of
// validity, becomes SQL NULL.
Value date_value(const std::optional<domain::Date>& day) {
    if (!day) return Value::null();
    return Value::date_time({day->year, day->month, day->day, 0, 0, 0, 0});
}
Value date_time_value(const std::optional<domain::DateTime>& moment) {
    return moment ? Value::date_time(*moment) : Value::null();
}
Value text(std::string_view value) { return Value::text(std::string(value)); }
Value number(std::int64_t value) { return Value::integer(value); }

// The lists of the log register's list fields, their entries' IDs from 1 in this order: an
// element holds the code of its entry (the ID, as text), as the sheet writes it.
constexpr std::array<std::string_view, 3> kOrigins = {"Acquisto", "Produzione propria", "Promozionale"};
// Entries are found by position, so a new one belongs at the end: inserting one earlier would
// shift the codes of those after it.
constexpr std::array<std::string_view, 2> kNationalities = {"Italiana", "Straniera"};

// Turns an entry's text into its code by its position plus one: "Straniera" is at index 1 of
// kNationalities and gives the text "2". A text that is not in the list gives NULL, so the row is
// still written, without a code.
template <std::size_t N>
Value code_in(const std::array<std::string_view, N>& list, std::string_view entry) {
    const auto found = std::find(list.begin(), list.end(), entry);
    return found == list.end() ? Value::null() : text(std::to_string(found - list.begin() + 1));
}

// Rows of one table written a batch of rows per statement, every value bound.
class Inserter {
public:
    // Keeps a reference to the connection, which must outlive the inserter. The column names are
    // views, so they must refer to text that lives as long, as the string literals used here do.
    Inserter(db::Connection& conn, std::string table, std::vector<std::string_view> columns)
        : conn_(conn), table_(std::move(table)), columns_(std::move(columns)) {}

    // Takes one row, with its cells in the same order and number as the columns. The batch goes to
    // the database when it reaches kBatch; otherwise the row only waits in memory.
    StationResult<void> add(std::vector<Value> row) {
        rows_.push_back(std::move(row));
        if (rows_.size() == kBatch) return flush();
        return {};
    }

    // Has to be called after the last add, since there is no destructor that writes what is left.
    // With 450 rows, add sends two statements of 200 and this call sends the last 50. With nothing
    // waiting it does nothing, so a table without planned rows causes no malformed INSERT.
    StationResult<void> flush() {
        if (rows_.empty()) return {};
        std::string names;
        std::string marks = "(";
        // Builds the column list and one group of marks together, so both have the same length.
        // Three columns give "(?,?,?)", and that group is then repeated once for each row,
        // separated by commas.
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            names += (i ? "," : "") + db::quote_ident(columns_[i]);
            marks += i ? ",?" : "?";
        }
        marks += ")";
        std::string sql = "INSERT INTO " + db::quote_ident(table_) + " (" + names + ") VALUES ";
        std::vector<db::Param> params;
        params.reserve(rows_.size() * columns_.size());
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            sql += (r ? "," : "") + marks;
            // Cells are appended row after row, the order in which the marks stand in the
            // statement. A row with a cell too many or too few would shift the values of the rows
            // behind it.
            for (const Value& cell : rows_[r]) params.emplace_back(cell);
        }
        NUV_TRY(conn_.execute(sql, params));
        // Reached only when the statement succeeded; clearing makes the inserter ready for the
        // next batch and keeps a later flush from writing the same rows twice.
        rows_.clear();
        return {};
    }

private:
    // Bounds the number of marks in a statement, as MySQL accepts at most 65,535. The widest table
    // here, the songs with 25 columns, reaches 200 x 25 = 5,000.
    static constexpr std::size_t kBatch = 200;
    db::Connection& conn_;
    std::string table_;
    std::vector<std::string_view> columns_;
    std::vector<std::vector<Value>> rows_;
};

// Opens a direct connection for plain SQL, apart from those of the catalog. Only the address, the
// login and the schema are passed on: the timeout and the connection limit of the settings play no
// part here.
StationResult<db::Connection> open_connection(const db::DbSettings& settings) {
    db::ConnectOptions connect;
    connect.host = settings.host;
    connect.port = settings.port;
    connect.user = settings.user;
    connect.password = settings.password;
    connect.schema = settings.schema;
    return NUV_TRY(db::Connection::open(connect));
}

// A station is filled once: a schema with a channel is refused before anything is made.
StationResult<void> check_empty(const db::DbSettings& settings) {
    // A connection of its own, gone when the check returns. The table of channels must already
    // exist, because a failed query is returned as an error and not taken as an empty station.
    db::Connection conn = NUV_TRY(open_connection(settings));
    const std::string channels = db::quote_ident(settings.prefix + "_channel");
    if (NUV_TRY(conn.query_i64("SELECT COUNT(*) FROM " + channels)).value_or(0) > 0)
        return fail(StationError(
            fmt::format("la stazione ha già dei canali nello schema {}: si riempie una volta sola", settings.schema)));
    return {};
}

// Writes all the database content in one call to run. The members hold references to the options,
// the content and the progress function, so these must outlive the object; the ID maps fill up as
// the steps go on.
class Filler {
public:
    Filler(const StationOptions& options, StationContent& content, const Progress& progress)
        : options_(options), content_(content), progress_(progress) {}

    StationResult<void> run() {
        say("tabelle del catalogo: canali, utenti, canzoni, jingle, pubblicità, programmi, storico");
        // Has to finish, commit included, before the catalog is used: the catalog works on
        // connections of its own, which would not see uncommitted rows, and the clocks look up
        // clips and programs among them.
        NUV_TRY(write_rows());
        say("filtri, regole, Clock, modelli settimanali, composizioni e playlist");
        const db::DbSettings settings = catalog_settings();
        auto connected = NUV_TRY(catalog::mysql::connect(settings, catalog::ChannelScope::all(), {}));
        // A borrowed pointer: the catalog belongs to the local variable connected, so catalog_ may
        // be used only by the steps called from here, before run returns.
        catalog_ = connected.catalog.get();
        // Rules and filters come first because clocks take filters by ID, and the clocks precede
        // the templates because a week is a grid of clock IDs.
        NUV_TRY(save_rules_and_filters());
        NUV_TRY(save_clocks());
        NUV_TRY(save_templates());
        NUV_TRY(save_composition_and_playlist());
        NUV_TRY(save_packets());
        return {};
    }

private:
    // The progress function may be empty, and calling an empty one would fail, hence the test.
    void say(std::string_view step) const {
        if (progress_) progress_(step);
    }
    // Puts the prefix in front of a table's name: with the prefix "abc", "songs" becomes
    // "abc_songs". The result is not quoted, so SQL text passes it through quote_ident, while
    // bound values and catalog calls take it as it is.
    std::string table(std::string_view name) const { return options_.database.prefix + "_" + std::string(name); }
    // Works on a copy, so the caller's settings stay as they were. The catalog gets at most two
    // connections, and a timeout of 0 is replaced by 30; any other timeout is kept.
    db::DbSettings catalog_settings() const {
        db::DbSettings settings = options_.database;
        settings.max_connections = 2;
        if (settings.timeout == 0) settings.timeout = 30;
        return settings;
    }

    // Changes to the tables come before the transaction because MySQL commits implicitly at CREATE
    // TABLE and ALTER TABLE: run inside it, they would end it early and leave a half-written
    // station behind if a later row failed.
    StationResult<void> write_rows() {
        db::Connection conn = NUV_TRY(open_connection(options_.database));
        // The playout's table of aired rows is not among the catalog's own tables: the station
        // has one, so that its history counts for the generation.
        NUV_TRY(conn.execute_text("CREATE TABLE IF NOT EXISTS " + db::quote_ident(table("transmitted")) +
                                  " (ID int(11) NOT NULL AUTO_INCREMENT, Channel varchar(10) DEFAULT NULL, "
                                  "DT_Element date DEFAULT NULL, RunTime int(11) DEFAULT 0, DT_StartAt datetime DEFAULT NULL, "
                                  "Segment int(11) DEFAULT 0, Duration int(11) DEFAULT 0, Table_Element varchar(50) DEFAULT NULL, "
                                  "ID_Element int(11) DEFAULT 0, PRIMARY KEY (ID), KEY Day (DT_Element, Channel)) "
                                  "ENGINE=InnoDB DEFAULT CHARSET=utf8"));
        // Filters draw only the rows not hidden, from every table they may name: a table of the
        // schema without the hidden mark gets it.
        for (const char* name : {"songs", "clips", "commercials", "programs"}) {
            // The count is 0 or 1, as a column name occurs once in a table. Asking first lets the
            // ALTER run only where the column is missing, since adding an existing column is an
            // error in MySQL.
            const std::int64_t has = NUV_TRY(conn.query_i64("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE "
                                                            "TABLE_SCHEMA=DATABASE() AND TABLE_NAME=? AND COLUMN_NAME='Hide'",
                                                            {table(name)}))
                                         .value_or(0);
            if (has == 0)
                NUV_TRY(conn.execute_text("ALTER TABLE " + db::quote_ident(table(name)) + " ADD Hide tinyint(1) DEFAULT 0"));
        }
        // Groups the setup, songs, elements and history, so that they appear together at the
        // commit. An error in one of them returns before the commit.
        db::Transaction transaction = NUV_TRY(db::Transaction::begin(conn));
        NUV_TRY(write_setup(conn));
        NUV_TRY(write_songs(conn));
        NUV_TRY(write_elements(conn));
        NUV_TRY(write_history(conn));
        // From here on the planned channels are in the schema, so check_empty refuses another
        // fill, even when one of the later catalog steps fails.
        NUV_TRY(transaction.commit());
        return {};
    }

    StationResult<void> write_setup(db::Connection& conn) {
        // The same folder that fill_station hands to make_media. If one of them changes, the other
        // must follow, or the sources would point to a place without files.
        const std::string media = (options_.shared / "Media").string();
        Inserter sources(conn, table("source"), {"ID", "Name", "Type", "Path"});
        for (const SourcePlan& source : content_.sources)
            NUV_TRY(sources.add({number(source.id), text(source.name), number(0), text(media + "/" + source.folder)}));
        NUV_TRY(sources.flush());

        Inserter channels(conn, table("channel"),
                          {"ID", "Acronym", "Name", "Type", "LengthFormat", "Source_Songs", "Source_Clip",
                           "Source_Commercials", "Source_Programs", "TimeCorrectionMode", "CheckMissingFilesOnPlaylistSave"});
        for (const ChannelPlan& c : content_.channels)
            NUV_TRY(channels.add({number(c.id), text(c.acronym), text(c.name), number(c.type), number(c.length_format),
                                  number(c.music_source), number(c.clip_source), number(c.commercial_source),
                                  number(c.program_source), number(0), number(1)}));
        NUV_TRY(channels.flush());

        Inserter users(conn, table("users"), {"ID", "User", "Pwd", "UserType"});
        Inserter rights(conn, table("userrights"), {"User", "Channel", "Operation", "Rights"});
        // One pass fills both tables. A right refers to its user by name and not by ID, so the
        // name written in the two rows must be the same.
        for (const UserPlan& user : content_.users) {
            NUV_TRY(users.add({number(user.id), text(user.name), text(user.password), text("M")}));
            for (const RightPlan& right : user.rights)
                NUV_TRY(rights.add({text(user.name), text(right.channel), text(right.operation), number(right.level)}));
        }
        NUV_TRY(users.flush());
        NUV_TRY(rights.flush());

        // The lists of the sheets and setup, and the colours of the grids and the day.
        Inserter origins(conn, table("origin"), {"ID", "Description"});
        // The IDs are written explicitly as index plus one, because code_in computes the codes of
        // the songs in the same way. Letting the database number the rows could break that match.
        for (std::size_t i = 0; i < kOrigins.size(); ++i)
            NUV_TRY(origins.add({number(static_cast<std::int64_t>(i) + 1), text(kOrigins[i])}));
        NUV_TRY(origins.flush());
        Inserter nationalities(conn, table("nationality"), {"ID", "Description"});
        for (std::size_t i = 0; i < kNationalities.size(); ++i)
            NUV_TRY(nationalities.add({number(static_cast<std::int64_t>(i) + 1), text(kNationalities[i])}));
        NUV_TRY(nationalities.flush());
        Inserter contents(conn, table("content_type"), {"Description"});
        for (const char* content : {"Musica", "Parlato", "Pubblicità"}) NUV_TRY(contents.add({text(content)}));
        NUV_TRY(contents.flush());
        // Properties belong to a channel: those of songs (group 0) and of clips (group 1).
        Inserter properties(conn, table("properties"), {"Channel", "Description", "GroupType"});
        // Every channel gets its own copy of the six properties, four for songs and two for clips:
        // three channels would give 18 rows.
        for (const ChannelPlan& channel : content_.channels) {
            for (const char* property : {"Natale", "Estate", "Lento", "Ballabile"})
                NUV_TRY(properties.add({text(channel.acronym), text(property), number(0)}));
            for (const char* property : {"Identità", "Notiziario"})
                NUV_TRY(properties.add({text(channel.acronym), text(property), number(1)}));
        }
        NUV_TRY(properties.flush());
        struct Colour {
            const char* table;
            const char* category;
            std::int64_t back;
        };
        static constexpr Colour kColours[] = {
            {"songs", "Successi", 0xFFE0B2}, {"songs", "Recenti", 0xE3F2FD}, {"songs", "Anni 90", 0xE8F5E9},
            {"songs", "Anni 80", 0xF3E5F5},  {"songs", "Anni 70", 0xFFF8E1}, {"songs", "Anni 60", 0xEFEBE9},
            {"songs", "Videoclip", 0xE0F7FA}, {"commercials", "", 0xFFCDD2}, {"clips", "", 0xFFF59D},
            {"programs", "", 0xC8E6C9},      {"NOTE_STOPSET", "", 0xEF9A9A},
        };
        Inserter colours(conn, table("colors"), {"TableName", "GroupName", "Category", "BackColor", "ForeColor", "Channel"});
        // Colours are stored as decimal text: 0xFFE0B2 is written as "16769202". The table names
        // in this list go in without the station's prefix.
        for (const Colour& colour : kColours)
            NUV_TRY(colours.add({text(colour.table), text(""), text(colour.category), text(std::to_string(colour.back)),
                                 text("0"), text("")}));
        NUV_TRY(colours.flush());
        Inserter parameters(conn, table("parameters"), {"Code", "Tablename", "Value"});
        NUV_TRY(parameters.add({text("lastcode"), text(""), text(content_.last_code)}));
        return parameters.flush();
    }

    StationResult<void> write_songs(db::Connection& conn) {
        Inserter songs(conn, table("songs"),
                       {"ID", "Channel", "Code", "Title", "Category", "GroupName", "Artist", "Album", "Source", "Filename",
                        "MarkIn", "MarkOut", "Intro", "Duration", "MediaExist", "ModifyDate", "CreationDate", "ImportDate",
                        "ValidityFrom", "ValidityTo", "LastPlay", "Year", "Hide", "CopyR3", "CopyR4"});
        Inserter artists(conn, table("songs_artist"), {"IdSong", "Artist"});
        // Each song gives one row to the songs and one row per artist to the artists' table. A
        // song with two artists therefore has its joined Artist text in the first and two rows in
        // the second, tied to it by the song's ID.
        for (const SongPlan& s : content_.songs) {
            // The cells follow the column list above by position. The source is written as text,
            // the same creation moment serves for the three dates, and every seventh ID is
            // promotional: song 14 gets origin code "3", song 15 gets "1".
            NUV_TRY(songs.add({number(s.id), text(s.channel), text(s.code), text(s.title), text(s.category), text(s.group),
                               text(s.artist), text(s.album), text(std::to_string(s.source)), text(s.file),
                               number(s.mark_in), number(s.mark_out), number(s.intro), number(s.duration), number(1),
                               date_time_value(s.created), date_time_value(s.created), date_time_value(s.created),
                               date_value(s.valid_from), date_value(s.valid_to), date_time_value(s.last_play),
                               number(s.year), number(0), code_in(kOrigins, s.id % 7 == 0 ? "Promozionale" : "Acquisto"),
                               code_in(kNationalities, s.group)}));
            for (const std::string& artist : s.artists) NUV_TRY(artists.add({number(s.id), text(artist)}));
        }
        NUV_TRY(songs.flush());
        return artists.flush();
    }

    StationResult<void> write_elements(db::Connection& conn) {
        // Nine in the morning of the day in the options, not the computer's present time, so the
        // dates of the elements follow the day the station is planned for.
        const std::optional<domain::DateTime> made = domain::DateTime{options_.today.year, options_.today.month, options_.today.day,
                                                                    9, 0, 0, 0};
        Inserter clips(conn, table("clips"),
                       {"ID", "Channel", "Code", "Title", "Category", "GroupName", "Source", "Filename", "MarkIn",
                        "MarkOut", "Duration", "MediaExist", "ModifyDate", "CreationDate"});
        // Clips, and the commercials below, are marked from 0 to their full duration, so the whole
        // file lies between the marks.
        for (const ElementPlan& e : content_.clips)
            NUV_TRY(clips.add({number(e.id), text(e.channel), text(e.code), text(e.title), text(e.category), text(e.group),
                               text(std::to_string(e.source)), text(e.file), number(0), number(e.duration),
                               number(e.duration), number(1), date_time_value(made), date_time_value(made)}));
        NUV_TRY(clips.flush());
        Inserter commercials(conn, table("commercials"),
                             {"ID", "Channel", "Code", "Artist", "Title", "Category", "GroupName", "Source", "Filename",
                              "MarkIn", "MarkOut", "Duration", "MediaExist", "ValidityFrom", "ValidityTo", "ModifyDate",
                              "CreationDate"});
        for (const ElementPlan& e : content_.commercials)
            NUV_TRY(commercials.add({number(e.id), text(e.channel), text(e.code), text(e.artist), text(e.title),
                                     text(e.category), text(e.group), text(std::to_string(e.source)), text(e.file),
                                     number(0), number(e.duration), number(e.duration), number(1),
                                     date_value(e.valid_from), date_value(e.valid_to), date_time_value(made),
                                     date_time_value(made)}));
        NUV_TRY(commercials.flush());
        Inserter programs(conn, table("programs"),
                          {"ID", "Channel", "Code", "Title", "Category", "Source", "Duration", "MediaExist", "ModifyDate",
                           "CreationDate"});
        Inserter segments(conn, table("programs_segment"),
                          {"ID", "ID_Element", "Segment", "Title", "Filename", "MarkIn", "MarkOut", "Duration", "MediaExist"});
        // A program's row names no file: the files are on its segments, which point back to it
        // through ID_Element.
        for (const ElementPlan& e : content_.programs) {
            NUV_TRY(programs.add({number(e.id), text(e.channel), text(e.code), text(e.title), text(e.category),
                                  text(std::to_string(e.source)), number(e.duration), number(1), date_time_value(made),
                                  date_time_value(made)}));
            // Segments are numbered from 1 in the order of the plan, so the first, at k = 0, is
            // written as segment 1.
            for (std::size_t k = 0; k < e.segments.size(); ++k) {
                const auto& segment = e.segments[k];
                NUV_TRY(segments.add({number(segment.id), number(e.id), number(static_cast<std::int64_t>(k) + 1),
                                      text(segment.title), text(segment.file), number(0), number(segment.duration),
                                      number(segment.duration), number(1)}));
            }
        }
        NUV_TRY(programs.flush());
        return segments.flush();
    }

    // Writes the past airings that the generation reads. Each row names the prefixed table of
    // songs beside the song's ID, because an ID alone does not tell which table it belongs to.
    StationResult<void> write_history(db::Connection& conn) {
        Inserter plays(conn, table("transmitted"),
                       {"Channel", "DT_Element", "RunTime", "DT_StartAt", "Segment", "Duration", "Table_Element", "ID_Element"});
        const std::string songs = table("songs");
        for (const PlayPlan& play : content_.plays) {
            // The run time counts milliseconds from midnight, while the start is a full date and
            // time in seconds. A run time of 37,800,500 becomes 37,800 seconds, so 10:30:00 of
            // that day; the RunTime column keeps the half second.
            const domain::DateTime start = domain::add_seconds({play.day.year, play.day.month, play.day.day, 0, 0, 0, 0},
                                                               play.run_time / 1000);
            NUV_TRY(plays.add({text(play.channel), date_value(play.day), number(play.run_time), Value::date_time(start),
                               number(0), number(play.duration), text(songs), number(play.song)}));
        }
        return plays.flush();
    }

    // Saves the rules before the filters, because a filter holds the IDs of its rules. Both pass
    // the catalog's own sheet checks first, and what is saved is the checked record that these
    // return, not the one built here.
    StationResult<void> save_rules_and_filters() {
        for (const RulePlan& plan : content_.rules) {
            catalog::Rule rule;
            rule.channel = plan.channel;
            rule.description = plan.name;
            rule.from = plan.table;
            rule.important = plan.important;
            catalog::RuleDetail detail;
            detail.rule_type = 0;  // minimum separation
            detail.fieldname = plan.field;
            detail.undefined = true;  // whatever the candidate's value is
            // The plan gives minutes and the rule wants milliseconds: 90 minutes become 5,400,000.
            detail.distance = plan.minutes * 60'000;
            detail.distance_type = 0;  // in time
            detail.selection_mode = plan.field == "ID" ? 0 : 1;
            rule.details.push_back(detail);
            const catalog::Rule checked = NUV_TRY(catalog::filters::validate_filter_head(rule));
            const catalog::EditOutcome saved =
                NUV_TRY(catalog_->filters().save_rule_or_filter(std::nullopt, catalog::RuleOrFilter(checked), options_.computer));
            // The channel is part of the key, so two channels may use the same rule name without
            // mixing up their IDs.
            rule_ids_[{plan.channel, plan.name}] = saved.id;
        }
        for (const FilterPlan& plan : content_.filters) {
            catalog::Filter filter;
            filter.channel = plan.channel;
            filter.description = plan.name;
            filter.table_element = plan.table;
            filter.shuffle_perc = plan.shuffle;
            // Positions run on over all channels in the order of the plan: the map holds the
            // filters saved so far, so the first filter gets 1 and the next 2.
            filter.position = static_cast<std::int64_t>(filter_ids_.size()) + 1;
            for (const std::string& rule : plan.rules) filter.rules.push_back(rule_ids_.at({plan.channel, rule}));
            for (const FilterPlan::Condition& condition : plan.conditions)
                filter.details.push_back({condition.element, condition.from, condition.to, false});
            // A filter can draw on other filters, whose IDs are written as text in the condition.
            // These must stand earlier in the plan, for the same channel: at() throws for a name
            // that has not been saved yet.
            for (const std::string& other : plan.filters)
                filter.details.push_back({"filter", std::to_string(filter_ids_.at({plan.channel, other})), "", false});
            // The validation needs the archives that the sheet offers for this channel, and of
            // each entry only the first part is passed on.
            const catalog::FilterSheetLists lists = NUV_TRY(catalog_->filters().filter_sheet_lists(plan.channel));
            std::vector<std::string> archives;
            for (const auto& archive : lists.archives) archives.push_back(archive.first);
            const catalog::Filter checked = NUV_TRY(catalog::filters::validate_filter(filter, archives));
            const catalog::EditOutcome saved =
                NUV_TRY(catalog_->filters().save_rule_or_filter(std::nullopt, catalog::RuleOrFilter(checked), options_.computer));
            filter_ids_[{plan.channel, plan.name}] = saved.id;
        }
        return {};
    }

    // Finds an element by channel and exact title, and the first match wins. The result 0 means
    // that there is none; element_row then reports an error if no row has that ID.
    std::int64_t element_id(const std::vector<ElementPlan>& list, const std::string& channel, const std::string& title) const {
        for (const ElementPlan& e : list)
            if (e.channel == channel && e.title == title) return e.id;
        return 0;
    }

    // The row a clock takes for the element of the table, read as the clock editor reads it.
    StationResult<schedule::ClockElement> element_row(std::string_view name, std::int64_t id, const std::string& channel) {
        const std::string sql = table(name);
        // The catalog takes a list of IDs; the span makes a list of one out of the parameter,
        // which stays alive for the whole call.
        std::vector<catalog::RowMap> rows = NUV_TRY(catalog_->clocks().clock_element_refs(sql, std::span(&id, 1)));
        if (rows.empty()) return fail(StationError(fmt::format("{} {} non trovato per il Clock", sql, id)));
        return schedule::clock::element_from_row(sql, std::move(rows.front()), channel);
    }

    // Passes a planned note through the conversion that the note form uses, so its text has the
    // form's own format. A refused form comes back as a StationError. The conversion is told
    // whether the channel is without video.
    StationResult<schedule::ClockElement> note_row(const protocol::NoteForm& form, const ChannelPlan& channel) {
        auto note = schedule::notes::note_text_from_form(form, false, !channel.video);
        if (!note) return fail(StationError(std::move(note).error()));
        return schedule::clock::note_element(*note, channel.acronym);
    }

    // The acronym must be that of a planned channel, as there is no result for any other. The
    // reference points into content_ and stays valid while the list of channels is left unchanged.
    const ChannelPlan& channel_plan(const std::string& acronym) const {
        return *std::find_if(content_.channels.begin(), content_.channels.end(),
                             [&](const ChannelPlan& c) { return c.acronym == acronym; });
    }

    // Saves each clock in two steps: the head first, which yields the ID, and then its rows under
    // that ID. The filters must have been saved before, as the filter rows look up their IDs.
    StationResult<void> save_clocks() {
        const domain::DateTime now = domain::local_now();
        for (const ClockPlan& plan : content_.clocks) {
            const ChannelPlan& channel = channel_plan(plan.channel);
            catalog::ClockRecord head;
            head.channel = plan.channel;
            head.name = plan.name;
            head.note = plan.note;
            head.duration = kHour;
            // A user with a list of editable clocks gets an entry for every clock, true only if
            // its name is in the list. A user with an empty list gets no entry at all. Only the
            // name is compared, so a clock of the same name on another channel gets the same
            // answer.
            std::vector<catalog::UserClockRight> rights;
            for (const UserPlan& user : content_.users)
                if (!user.editable_clocks.empty())
                    rights.push_back({user.name, user.id,
                                      std::find(user.editable_clocks.begin(), user.editable_clocks.end(), plan.name) !=
                                          user.editable_clocks.end()});
            const std::int64_t id = NUV_TRY(catalog_->clocks().save_clock(head, options_.computer, rights, now));
            clock_ids_[{plan.channel, plan.name}] = id;

            std::vector<schedule::ClockElement> rows;
            for (const ClockRowPlan& row : plan.rows) {
                using Kind = ClockRowPlan::Kind;
                // Clips, programs and filters are read back from the database by ID, while the
                // time sets, stop sets and notes are built from the plan's own values. There is no
                // default case, so a new kind without a case here would add no row.
                switch (row.kind) {
                case Kind::Clip:
                    rows.push_back(NUV_TRY(element_row("clips", element_id(content_.clips, plan.channel, row.name), plan.channel)));
                    break;
                case Kind::Program:
                    rows.push_back(
                        NUV_TRY(element_row("programs", element_id(content_.programs, plan.channel, row.name), plan.channel)));
                    break;
                case Kind::Filter:
                    rows.push_back(NUV_TRY(element_row("filters", filter_ids_.at({plan.channel, row.name}), plan.channel)));
                    break;
                case Kind::TimeSet:
                    rows.push_back(NUV_TRY(note_row({protocol::NoteForm::TimeSet{row.start, true}}, channel)));
                    break;
                case Kind::StopSet:
                    rows.push_back(NUV_TRY(
                        note_row({protocol::NoteForm::StopSet{row.start, row.end, true, std::nullopt}}, channel)));
                    break;
                case Kind::Note:
                    rows.push_back(NUV_TRY(note_row({protocol::NoteForm::Description{row.name, row.length}}, channel)));
                    break;
                }
            }
            schedule::ClockRows clock;
            clock.rows.replace_all(std::move(rows));
            // Times are worked out only once all the rows are in place, and before element_records
            // turns them into the records to save; in the other order the records would carry
            // times not yet computed.
            schedule::clock::recompute_times(clock);
            NUV_TRY(catalog_->clocks().save_clock_elements(plan.channel, schedule::clock::element_records(clock), options_.computer,
                                                  id, now, catalog::ClockKind::Clock));
        }
        return {};
    }

    // Saves the head of each template and then its week under the ID returned. The clocks must be
    // saved first: at() throws if the week names a clock that its channel does not have.
    StationResult<void> save_templates() {
        const domain::DateTime now = domain::local_now();
        for (const TemplatePlan& plan : content_.templates) {
            catalog::TemplateRecord head;
            head.channel = plan.channel;
            head.name = plan.name;
            head.note = plan.note;
            head.type = 0;
            const std::int64_t id = NUV_TRY(catalog_->clocks().save_template(head, options_.computer, now));
            std::vector<catalog::TemplateRow> rows;
            // The outer index is the day and the inner one the hour. Days count from 1 and hours
            // are milliseconds from midnight: d = 0 and h = 13 give day 1 and a beginning at
            // 46,800,000.
            for (std::size_t d = 0; d < plan.week.size(); ++d)
                for (std::size_t h = 0; h < plan.week[d].size(); ++h) {
                    catalog::TemplateRow row;
                    row.day_of_week = static_cast<std::int64_t>(d) + 1;
                    row.begin_hour = static_cast<std::int64_t>(h) * kHour;
                    row.id_clock = clock_ids_.at({plan.channel, plan.week[d][h]});
                    rows.push_back(std::move(row));
                }
            NUV_TRY(catalog_->clocks().save_template_week(plan.channel, rows, {}, options_.computer, id, now));
        }
        return {};
    }

    // Radio Aurora's opening of the news as a composition, and an evening of songs as a
    // manual playlist.
    StationResult<void> save_composition_and_playlist() {
        const domain::DateTime now = domain::local_now();
        const std::string clips = table("clips");
        std::vector<catalog::CompositionSaveRow> rows;
        std::int64_t duration = 0;
        // The order of the titles is the order of the rows in the composition. They must match the
        // titles of clips planned for channel R1, because the clips are looked up by that text.
        for (const char* title : {"Jingle Radio Aurora", "Sigla notiziario"}) {
            const std::int64_t id = element_id(content_.clips, "R1", title);
            catalog::CompositionSaveRow row;
            row.table_element = clips;
            row.id_element = id;
            // The lookup returns only the ID, so the clip's duration is fetched by a second pass.
            // The total of these durations becomes that of the composition.
            for (const ElementPlan& e : content_.clips)
                if (e.id == id) row.duration = e.duration;
            duration += row.duration;
            rows.push_back(std::move(row));
        }
        catalog::CompositionSave composition;
        composition.channel = "R1";
        composition.description = "Apertura del notiziario";
        composition.category = "Notizie";
        composition.rows = rows;
        composition.duration = duration;
        composition.updater = options_.computer;
        composition.now = now;
        NUV_TRY(catalog_->compositions_and_playlists().save_composition(composition));

        std::vector<catalog::ManualPlaylistRow> songs;
        std::int64_t length = 0;
        for (const SongPlan& song : content_.songs) {
            // Leaves out songs with a validity date at either end, so the playlist does not depend
            // on the day it is used.
            if (song.channel != "R1" || song.category != "Anni 80" || song.valid_from || song.valid_to) continue;
            catalog::ManualPlaylistRow row;
            row.table_element = table("songs");
            row.id_element = song.id;
            row.title = song.title;
            row.category = song.category;
            row.duration = song.duration;
            row.marks.markin = song.mark_in;
            row.marks.markout = song.mark_out;
            row.marks.intro = song.intro;
            // The playlist's length counts only what lies between the marks, not the file's
            // duration: marks at 500 and 200,500 add 200,000. Each row still keeps the full
            // duration beside its marks.
            length += song.mark_out - song.mark_in;
            songs.push_back(std::move(row));
            // Stops at ten songs, the first ten in the plan's order. With fewer that fit, the
            // playlist is simply shorter.
            if (songs.size() == 10) break;
        }
        catalog::ManualPlaylistSave playlist;
        playlist.channel = "R1";
        playlist.description = "Serata anni 80";
        playlist.rows = songs;
        playlist.updater = options_.computer;
        playlist.duration = length;
        playlist.creation_date = now;
        playlist.modify_date = now;
        NUV_TRY(catalog_->compositions_and_playlists().save_manual_playlist(playlist));
        return {};
    }

    // Two artists of Radio Aurora that go together, and a song with two that go with it.
    StationResult<void> save_packets() {
        // Only songs with a single artist are taken, so that the Artist text is one name and not
        // several joined together. The pointers refer to content_.songs, which must not change
        // while they are in use.
        std::vector<const SongPlan*> r1;
        for (const SongPlan& song : content_.songs)
            if (song.channel == "R1" && song.artists.size() == 1) r1.push_back(&song);
        // The song packet below takes the first three songs, so with fewer there is nothing to
        // build. That counts as success, not as an error.
        if (r1.size() < 3) return {};
        catalog::ArtistPacket packet;
        packet.channel = "R1";
        packet.artist = r1[0]->artist;
        // Looks for the first song by someone other than the packet's artist, as an artist should
        // not be paired with himself, and stops there: the packet holds one other name at most.
        for (const SongPlan* song : r1)
            if (song->artist != packet.artist) {
                packet.values.push_back(song->artist);
                break;
            }
        NUV_TRY(catalog_->elements().save_artist_packet(packet, "R1", options_.computer));
        const std::vector<std::int64_t> similar = {r1[1]->id, r1[2]->id};
        NUV_TRY(catalog_->elements().save_song_packet(r1[0]->id, "R1", similar, options_.computer));
        return {};
    }

    const StationOptions& options_;
    StationContent& content_;
    const Progress& progress_;
    catalog::mysql::MysqlCatalog* catalog_ = nullptr;
    // The three maps lead from channel and name to the ID given by the database. They are what
    // links the steps, since the plan refers to rules, filters and clocks by name alone.
    std::map<std::pair<std::string, std::string>, std::int64_t> rule_ids_;
    std::map<std::pair<std::string, std::string>, std::int64_t> filter_ids_;
    std::map<std::pair<std::string, std::string>, std::int64_t> clock_ids_;
};

}  // namespace

// Checks the schema, plans the content, then runs the media and the database work side by side and
// returns the plan once both have succeeded. A refused schema returns before any file is made or
// any thread started.
StationResult<StationContent> fill_station(const StationOptions& options, const Progress& progress) {
    NUV_TRY(check_empty(options.database));
    StationContent content = plan_station(options);
    if (progress) progress("file audio e video con ffmpeg, in parallelo alle tabelle");
    // The media take ffmpeg's time, the rows the database's: both at once.
    StationResult<void> media;
    // The thread works on content.media and content.samples, which Filler does not touch, so no
    // lock is needed. A new step in Filler that used either would have to wait for the join.
    // Progress is reported from the calling thread only.
    std::thread maker([&] {
        media = make_media(options.shared / "Media", content.media);
        // The samples are made only if the station's own media succeeded, so the first error is
        // kept and not overwritten by a later result.
        if (media) media = make_media(options.samples, content.samples);
    });
    Filler filler(options, content, progress);
    StationResult<void> rows = filler.run();
    // Joined before either result is looked at: the thread uses local variables of this function,
    // and destroying a thread that has not been joined ends the program. So a failed fill still
    // waits for ffmpeg to finish.
    maker.join();
    // If both sides failed, the caller gets the database's error and the one from the media is
    // dropped.
    if (!rows) return fail(std::move(rows).error());
    if (!media) return fail(std::move(media).error());
    return content;
}

}  // namespace nuv::tools::station
