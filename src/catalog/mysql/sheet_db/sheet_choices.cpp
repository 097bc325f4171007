/*
 * Gathers what a sheet offers for its fields: suggestions from stored values, option lists,
 * properties, artists and the playlist flag. sheet_choices resolves the channel, takes one
 * connection and hands both to a ChoicesReader, which walks the layout's fields and fills the
 * result by field kind. Suggestions are kept in the backend under a change stamp, so later calls
 * can skip the DISTINCT queries while the table is unchanged. The other lists are read by each
 * call, and a failed query leaves its list with what it held so far.
 */
#include "catalog/mysql/sheet_db/sheet_choices.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/table_db/lookup_lists.hpp"
#include "db/connection.hpp"
#include "db/last_update.hpp"
#include "db/row_values.hpp"
#include "db/schema.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <utility>

namespace nuv::catalog::mysql::sheet_db {

namespace {

using domain::Value;
using sheet::FieldKind;
using sheet::OptionSource;

// Group name offered for clips on radio channels even when no clip carries it yet.
constexpr std::string_view kTimeSignal = "Time Signal";

// An absent column reads like a NULL, as empty text; lookup_options and properties count on this
// for columns they did not select.
std::string row_text(const db::Row& row, db::ColumnRef column) {
    return column.found() ? db::column_text(row, column).value_or("") : std::string();
}
std::int64_t row_i64(const db::Row& row, db::ColumnRef column) {
    return column.found() ? db::column_i64(row, column) : 0;
}

// Trailing blanks stripped, blanks-only values dropped, ordered by their lower-case forms
// (a stable sort: values that differ only in letter case both stay), repeats removed.
void add_trimmed(std::vector<std::string>& values, std::string_view value) {
    const std::string_view trimmed = domain::trim_white_space(value);
    if (trimmed.empty()) return;
    // Only the end is cut, so leading blanks stay part of the value. For "  Rock " the trimmed
    // view starts at offset 2 and is 4 long, so the first 6 characters are kept: "  Rock".
    values.emplace_back(value.substr(0, static_cast<std::size_t>(trimmed.data() + trimmed.size() - value.data())));
}
void order_values(std::vector<std::string>& values) {
    domain::sort_by_lower_case(values);
    // std::unique compares neighbours only, so the sort has to come first. The comparison is
    // exact: "Rock" and "rock" both stay.
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Serves a single sheet_choices call. It refers to the backend and the connection without owning
// them, so both must outlive it; the channel condition and the lookup lists are fetched once, on
// construction, and shared by the methods below.
class ChoicesReader {
public:
    ChoicesReader(Backend& backend, db::Connection& conn, TableRef table, const ChannelSelection& selection)
        : backend_(backend),
          conn_(conn),
          table_(table),
          sql_table_(plain_sql_name(backend.prefix(), table_.name())),
          selection_(selection),
          condition_(channel_condition(selection, table_)),
          lookups_(lookup_list(conn, backend, table_.name())) {}

    SheetChoices read(std::string_view channel, const sheet::SheetLayout& layout);

private:
    // Takes the bare table name and adds prefix and quotes, unlike sql_table_, which has the
    // prefix but no quotes.
    std::string quoted(std::string_view table) const { return db::quote_ident(plain_sql_name(backend_.prefix(), table)); }
    // Turns a failed query into "none" and drops the error, so each caller can go on with the
    // items it already has.
    std::optional<db::Rows> rows(const std::string& sql, std::span<const db::Param> params = {}) {
        auto read = conn_.query(sql, params);
        if (!read) return std::nullopt;
        return std::move(read).value();
    }

    std::vector<std::string> combo_values(std::string_view channel, const sheet::Field& field);
    std::vector<std::string> read_combo_values(std::string_view channel, const sheet::Field& field);
    std::optional<domain::DateTime> suggestions_stamp();
    void add_song_artists(std::vector<std::string>& values);
    std::vector<OptionItem> options_of(OptionSource source);
    std::vector<OptionItem> sources();
    std::vector<OptionItem> automations();
    std::vector<OptionItem> epg_categories();
    std::vector<OptionItem> lookup_options(OptionSource source);
    std::vector<SheetProperty> properties();
    bool update_playlists_on_media_modified();

    Backend& backend_;
    db::Connection& conn_;
    // Members are initialised in the order they are declared: the table must stay above the SQL
    // name, the condition and the lookup lists, which are built from it.
    const TableRef table_;
    const std::string sql_table_;
    const ChannelSelection selection_;
    // None means no restriction by channel. The column is not qualified by an alias, so the same
    // condition also serves the automation and properties queries.
    const std::optional<db::BoundSql> condition_;
    const columns::LookupLists lookups_;
    // The outer optional tells whether the stamp was asked for, the inner one whether there is a
    // stamp to keep values under.
    std::optional<std::optional<domain::DateTime>> stamp_;  // read once, when first asked
};

// The stamp the suggestions of this table are kept under: the latest change of the table on
// any channel (a channel may show another's rows), and for songs of their artist lists too.
// None when the table has no stamp, or when its last change is so recent that a change in
// the same second would not move it: then the values are read every time.
std::optional<domain::DateTime> ChoicesReader::suggestions_stamp() {
    if (stamp_) return *stamp_;
    // Set to "no stamp" before the read, so a failed read or a too recent change is remembered as
    // well and not tried again for the next field.
    stamp_.emplace();
    auto stamps = db::last_update::read_all(conn_);
    if (!stamps) return std::nullopt;
    std::optional<domain::DateTime> latest = db::last_update::latest_for_table(*stamps, sql_table_);
    // Artist suggestions for songs also come from songs_artist, so the later of the two stamps
    // counts; otherwise a change to an artist list alone would leave old suggestions in use.
    if (table_ == "songs" && latest) {
        const auto artists = db::last_update::latest_for_table(*stamps, plain_sql_name(backend_.prefix(), "songs_artist"));
        if (artists && *artists > *latest) latest = artists;
    }
    // Stamps are compared by whole seconds: with a last change at 10:00:05, values read at
    // 10:00:06 are not kept, those read at 10:00:07 are. A stamp ahead of the local clock is not
    // used either.
    if (latest && domain::seconds_between(*latest, domain::local_now()) >= 2) *stamp_ = latest;
    return *stamp_;
}

// The stamp is taken before the values are read. A change in between then leaves newer values
// under an older stamp, which the next call replaces; the other way round, old values would pass
// as current.
std::vector<std::string> ChoicesReader::combo_values(std::string_view channel, const sheet::Field& field) {
    const std::optional<domain::DateTime> stamp = suggestions_stamp();
    if (!stamp) return read_combo_values(channel, field);
    // The separator keeps the three parts apart, so that different tables, channels and fields
    // cannot run together into one key. The field name is lowered because column names are matched
    // without regard to case.
    std::string key = std::string(table_.name()) + '\x1f' + std::string(channel) + '\x1f' + domain::ascii_lower(field.name);
    auto& kept = backend_.suggestions();
    // Any other stamp, older or newer, makes the entry stale; insert_or_assign below then replaces
    // it, so a key holds one set of values.
    if (const auto found = kept.find(key); found != kept.end() && found->second.stamp == *stamp) return found->second.values;
    std::vector<std::string> values = read_combo_values(channel, field);
    kept.insert_or_assign(std::move(key), Backend::Suggestions{*stamp, values});
    return values;
}

std::vector<std::string> ChoicesReader::read_combo_values(std::string_view channel, const sheet::Field& field) {
    std::vector<std::string> values = column_distinct_values(conn_, sql_table_, field.name, condition_);
    // Added after the values were ordered, so the extra name stands last. A stored "time signal"
    // in any letter case already counts as listed.
    if (table_ == "clips" && domain::equals_ascii_ci(field.name, "groupname")) {
        const auto resolved = backend_.resolve_channel(channel);
        const bool listed = std::any_of(values.begin(), values.end(),
                                        [](const std::string& value) { return domain::equals_ascii_ci(value, kTimeSignal); });
        if (resolved && resolved->kind == ChannelKind::Radio && !listed) values.emplace_back(kTimeSignal);
    }
    if (table_ == "songs" && domain::equals_ascii_ci(field.name, "artist")) add_song_artists(values);
    return values;
}

// The artists of the songs' artist lists join the Artist values. The channel condition is
// built for the joined songs table itself, qualified by its alias.
void ChoicesReader::add_song_artists(std::vector<std::string>& values) {
    // Without the table the values read from the songs stay as they are, and so they do when the
    // query below fails.
    if (!backend_.has_table("songs_artist")) return;
    std::string sql = "SELECT DISTINCT a.Artist FROM " + quoted("songs_artist") + " a";
    std::vector<db::Param> params;
    const auto joined = channel_condition(selection_, "songs", "b.channel");
    // The songs table is joined only to reach the channel of the song; without a condition nothing
    // of it is needed.
    if (joined) {
        sql += " LEFT JOIN " + quoted("songs") + " b ON a.IDSong=b.ID WHERE " + joined->sql;
        params = joined->params();
    }
    auto read = rows(sql, params);
    if (!read) return;
    const db::ColumnRef artist = read->column("Artist");
    for (db::Row row : *read) add_trimmed(values, row_text(row, artist));
    // Both sources may hold the same artist and the new ones were appended at the end, so the
    // merged list is ordered and freed of repeats again.
    order_values(values);
}

// The codes are texts here, while automations and EPG categories use integers. The third part of
// an item carries the source's type, which the other lists leave unset.
std::vector<OptionItem> ChoicesReader::sources() {
    std::vector<OptionItem> items;
    if (backend_.has_table("source")) {
        if (auto read = rows("SELECT ID, Name, Type FROM " + quoted("source") + " ORDER BY Name")) {
            const db::ColumnRef id = read->column("ID"), name = read->column("Name"), type = read->column("Type");
            for (db::Row row : *read)
                items.push_back({Value::text(row_text(row, id)), row_text(row, name), row_i64(row, type)});
        }
    }
    // Covers a missing table, a failed read and an empty table alike, so the field has at least
    // the blank item with code "0".
    if (items.empty()) items.push_back({Value::text("0"), "", 0});
    return items;
}

std::vector<OptionItem> ChoicesReader::automations() {
    // These two come first and are not rows of the table; they are all that is left when the table
    // is missing or cannot be read.
    std::vector<OptionItem> items = {{Value::integer(-1), "<None>", std::nullopt},
                                     {Value::integer(0), "<Default>", std::nullopt}};
    if (!backend_.has_table("automation")) return items;
    std::string sql = "SELECT ID, NAME FROM " + quoted("automation");
    std::vector<db::Param> params;
    // The element table's condition: a channel that takes its songs from another lists the
    // automations of that channel.
    if (condition_) {
        sql += " WHERE " + condition_->sql;
        params = condition_->params();
    }
    auto read = rows(sql + " ORDER BY NAME", params);
    if (!read) return items;
    const db::ColumnRef id = read->column("ID"), name = read->column("NAME");
    for (db::Row row : *read) items.push_back({Value::integer(row_i64(row, id)), row_text(row, name), std::nullopt});
    return items;
}

// Item 0 with a blank label stands first. Only the description is translated: code "A1" with
// "News" shows as "A1: " and the translation of "News". The query sets no order, so the rows stay
// as the server returns them.
std::vector<OptionItem> ChoicesReader::epg_categories() {
    std::vector<OptionItem> items = {{Value::integer(0), "", std::nullopt}};
    if (!backend_.has_table("epg_category")) return items;
    auto read = rows("SELECT * FROM " + quoted("epg_category"));
    if (!read) return items;
    const db::ColumnRef id = read->column("Id"), code = read->column("Code"), description = read->column("Description");
    for (db::Row row : *read)
        items.push_back({Value::integer(row_i64(row, id)),
                         row_text(row, code) + ": " + backend_.translate(row_text(row, description)), std::nullopt});
    return items;
}

// Two sources, in this order: the lookup lists fetched on construction, then the list's own table.
// Any source other than Origin and Nationality is taken for ProgramDetails, so options_of must
// pass only these three.
std::vector<OptionItem> ChoicesReader::lookup_options(OptionSource source) {
    const library::SpecLookup kind = source == OptionSource::Origin        ? library::SpecLookup::Origin
                                     : source == OptionSource::Nationality ? library::SpecLookup::Nationality
                                                                           : library::SpecLookup::ProgramDetails;
    std::vector<OptionItem> items;
    // A list found here is used as it is, even when empty, and gets no blank "0" item; that one is
    // added only to lists read from a table.
    if (const auto found = lookups_.find(kind); found != lookups_.end()) {
        for (const grid::ValueItem& item : found->second) items.push_back({Value::text(item.code.to_text()), item.description, std::nullopt});
        return items;
    }
    const bool details = kind == library::SpecLookup::ProgramDetails;
    const TableRef table = kind == library::SpecLookup::Origin        ? TableRef("origin")
                           : kind == library::SpecLookup::Nationality ? TableRef("nationality")
                                                                      : TableRef("programdetails");
    if (!backend_.has_table(table)) return items;
    items.push_back({Value::text("0"), "", std::nullopt});
    auto read = rows(details ? "SELECT ID, TYPOLOGY, DETAILS FROM " + quoted(table.name()) + " ORDER BY TYPOLOGY, DETAILS"
                                   : "SELECT ID, DESCRIPTION FROM " + quoted(table.name()) + " ORDER BY DESCRIPTION");
    if (!read) return items;
    // Each of the two queries selects only some of these columns. The others are not found and
    // read as empty text, so one loop serves both.
    const db::ColumnRef id = read->column("ID"), description = read->column("DESCRIPTION");
    const db::ColumnRef typology = read->column("TYPOLOGY"), detail = read->column("DETAILS");
    for (db::Row row : *read) {
        std::string text = row_text(row, description);
        if (details) {
            const std::string what = row_text(row, detail);
            // Details "Live" of typology "Sport" show as "Live (Sport)"; with blank details the
            // typology stands alone as "Sport".
            text = domain::trim_white_space(what).empty() ? row_text(row, typology)
                                                          : what + " (" + row_text(row, typology) + ")";
        }
        items.push_back({Value::text(std::to_string(row_i64(row, id))), std::move(text), std::nullopt});
    }
    return items;
}

// The switch either returns a list built from tables or fixed inputs, or breaks to the label table
// at the end. A new OptionSource needs a case only if its items do not come from
// sheet::value_labels.
std::vector<OptionItem> ChoicesReader::options_of(OptionSource source) {
    switch (source) {
    case OptionSource::Source: return sources();
    case OptionSource::MixerInput: {
        // "<None>" has empty text as its code, followed by the inputs "3" to "8", each labelled
        // with its own number.
        std::vector<OptionItem> items = {{Value::text(""), "<None>", std::nullopt}};
        for (int input = 3; input <= 8; ++input)
            items.push_back({Value::text(std::to_string(input)), std::to_string(input), std::nullopt});
        return items;
    }
    case OptionSource::Automation: return automations();
    case OptionSource::EpgCategory: return epg_categories();
    case OptionSource::Origin:
    case OptionSource::Nationality:
    case OptionSource::ProgramDetails: return lookup_options(source);
    // These have fixed labels, which may depend on the element table, and need no query.
    case OptionSource::ExecutionMode:
    case OptionSource::ForceField:
    case OptionSource::KeepAspect:
    case OptionSource::Archive: break;
    }
    std::vector<OptionItem> items;
    for (const auto& [code, label] : sheet::value_labels(source, table_))
        items.push_back({Value::integer(code), std::string(label), std::nullopt});
    return items;
}

// Properties belong to a channel: those of the table's group that the channel's elements of
// the table may carry are chosen by the table's channel rules (the channel's own, or its
// reference channel's for the table, and the common ones where it uses them), as the list of
// properties and the filter tree choose them. Every channel's for a session on all channels,
// and for a properties table without channels.
std::vector<SheetProperty> ChoicesReader::properties() {
    std::vector<SheetProperty> properties;
    if (!backend_.has_table("properties")) return properties;
    // The table's properties fall into two groups: dcp, clips and commercials take GroupType 1,
    // the other element tables 0.
    const bool second_group = table_ == "dcp" || table_ == "clips" || table_ == "commercials";
    const auto columns = db::schema::show_columns(conn_, plain_sql_name(backend_.prefix(), "properties"));
    // Also false when the columns cannot be read. The Channel column is then neither selected nor
    // used as a filter, and each property gets an empty channel.
    const bool channels = columns && db::schema::find_column(*columns, "Channel");
    std::string sql = std::string("SELECT ID, DESCRIPTION") + (channels ? ", Channel" : "") + " FROM " +
                      quoted("properties") + " WHERE GroupType=" + (second_group ? "1" : "0");
    std::vector<db::Param> params;
    if (channels && condition_) {
        sql += " AND " + condition_->sql;
        params = condition_->params();
    }
    // The ID breaks ties, so properties with the same description keep a steady order.
    auto read = rows(sql + " ORDER BY DESCRIPTION, ID", params);
    if (!read) return properties;
    const db::ColumnRef id = read->column("ID"), description = read->column("DESCRIPTION"), channel = read->column("Channel");
    for (db::Row row : *read)
        properties.push_back({row_i64(row, id), row_text(row, description), row_text(row, channel)});
    return properties;
}

// False in every doubtful case: no single channel selected, a failed read, no row for the acronym,
// no such column, or NULL in it.
bool ChoicesReader::update_playlists_on_media_modified() {
    if (!selection_.channel) return false;
    // Selects all columns because the flag may be absent: naming it would make the query fail,
    // while this way its absence shows in the result.
    auto read =
        rows("SELECT * FROM " + quoted("channel") + " WHERE Acronym=?", std::vector<db::Param>{selection_.channel->acronym});
    if (!read || read->size() == 0) return false;
    const db::ColumnRef flag = read->column("UpdatePlaylistsOnMediaModified");
    if (!flag.found()) return false;
    // Returns on the first row, so further rows with the same acronym would not count.
    for (db::Row row : *read) return db::column_bool(row, flag).value_or(false);
    return false;
}

SheetChoices ChoicesReader::read(std::string_view channel, const sheet::SheetLayout& layout) {
    SheetChoices choices;
    // If the columns cannot be read, choices.columns stays unset, which differs from an empty
    // list: held then lets each field through. The names are moved out, so the definitions are of
    // no use after the loop.
    if (auto columns = db::schema::show_columns(conn_, sql_table_)) {
        choices.columns.emplace();
        for (db::schema::ColumnDef& column : *columns) choices.columns->push_back(std::move(column.name));
    }
    // A column the table lacks has no values to suggest.
    const auto held = [&choices](const sheet::Field& field) {
        return !choices.columns || std::any_of(choices.columns->begin(), choices.columns->end(), [&](const std::string& column) {
                   return domain::equals_ascii_ci(column, field.name);
               });
    };
    for (const sheet::Field& field : layout.fields) {
        switch (field.kind.tag) {
        case FieldKind::Tag::Combo:
            // Keyed by the lower-case field name, the form in which "artist" is looked up further
            // down.
            if (held(field)) choices.choices.insert_or_assign(domain::ascii_lower(field.name), combo_values(channel, field));
            break;
        case FieldKind::Tag::Select:
            // Several fields may share an option source; its list is built for the first of them
            // only.
            if (!choices.options.contains(field.kind.options))
                choices.options.emplace(field.kind.options, options_of(field.kind.options));
            break;
        case FieldKind::Tag::Props: choices.properties = properties(); break;
        default: break;
        }
    }
    // Has to follow the loop, because apart from dcp_protagonist the artist list is a copy of the
    // suggestions gathered for the "artist" field. Without such a field, or without its column,
    // the list stays empty.
    if (layout.artists) {
        if (layout.artists->table == "dcp_protagonist") {
            if (backend_.has_table("dcp_protagonist"))
                choices.artists = column_distinct_values(conn_, plain_sql_name(backend_.prefix(), "dcp_protagonist"),
                                                         "Protagonist", channel_condition(selection_, "dcp_protagonist"));
        } else if (const auto found = choices.choices.find("artist"); found != choices.choices.end()) {
            choices.artists = found->second;
        }
    }
    choices.update_playlists_on_media_modified = update_playlists_on_media_modified();
    return choices;
}

}  // namespace

// An unknown channel or the lack of a connection gives an empty result, with no sign of which it
// was.
SheetChoices sheet_choices(Backend& backend, TableRef table, std::string_view channel,
                           const sheet::SheetLayout& layout) {
    const auto selection = resolve_channel(backend.channels(), channel);
    if (!selection) return {};
    auto conn = backend.pool().acquire();
    if (!conn) return {};
    // The reader lives only for this expression, within the life of the connection it refers to.
    return ChoicesReader(backend, **conn, table, *selection).read(channel, layout);
}

// NULL reads as empty text and is dropped with the blanks. Names are quoted here, so callers pass
// them bare but with the table prefix; the condition must fit an unaliased table.
std::vector<std::string> column_distinct_values(db::Connection& conn, std::string_view sql_table,
                                                std::string_view column, const std::optional<db::BoundSql>& condition) {
    std::string sql = "SELECT DISTINCT " + db::quote_ident(column) + " FROM " + db::quote_ident(sql_table);
    std::vector<db::Param> params;
    if (condition) {
        sql += " WHERE " + condition->sql;
        params = condition->params();
    }
    auto read = conn.query(sql, params);
    std::vector<std::string> values;
    if (!read) return values;
    const db::ColumnRef found = read->column(column);
    for (db::Row row : *read) add_trimmed(values, row_text(row, found));
    // DISTINCT works on the raw values: "Rock" and "Rock  " may arrive as two rows and become
    // equal only once trimmed.
    order_values(values);
    return values;
}

}  // namespace nuv::catalog::mysql::sheet_db
