/*
 * Writes one request onto many rows of a table through a one-use object. Before the transaction
 * opens, the mask, property and artist changes are cut down to those the tables present can take,
 * and an edit with nothing left ends there. Inside it the rows are locked and read first, because
 * their old property lists, groups, categories and channels steer the statements that follow.
 * Those statements gather log lines, change stamps and a notice count in one shared trail. The
 * stamps are written just before the commit, and the log is handed to the caller after it.
 */
#include "catalog/mysql/multi_db/edit_elements.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/change_notices.hpp"
#include "catalog/mysql/core/column_values.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "catalog/sheet/field_values.hpp"
#include "catalog/sheet/sheet_tables.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog::mysql::multi_db {

namespace {

constexpr std::uint8_t kModifiedLogKind = 4;
// The bits a mask column may hold: the desktop program keeps its masks positive.
constexpr std::uint32_t kMaskBits = 0x7FFF'FFFF;

using domain::Value;

// A selected element as the transaction reads it before changing it.
struct ElementRow {
    // In the four texts below, an empty string stands alike for an empty value, a NULL and a
    // column the table lacks.
    std::int64_t id = 0;
    std::string channel;  // empty for the common channel and in tables without channels
    std::string props;
    std::string category;
    std::string group_name;
};

// Good for one run() only: prepare() appends to the members and run() moves the outcome out. It
// keeps references to the backend and the request, so both must outlive it.
class ManyElementsEdit {
public:
    ManyElementsEdit(Backend& backend, const ElementsEdit& request)
        : backend_(backend),
          request_(request),
          table_(request.table),
          sql_table_(plain_sql_name(backend.prefix(), table_.name())),
          quoted_table_(db::quote_ident(sql_table_)),
          ids_text_(db::join_ids(request.ids)) {}

    CatalogResult<EditOutcome> run();

private:
    // Null when the table lacks the column. The answer rests on columns_, so prepare() has to come
    // first.
    const db::schema::ColumnDef* column(std::string_view name) const { return db::schema::find_column(columns_, name); }
    // Asked twice, in prepare() and again in run(), with the same answer: the modification stamps
    // join values_ only when something else is already to be written.
    bool nothing_to_write() const { return values_.empty() && bits_.empty() && !props_ && !artists_; }
    void log(std::string channel, std::string text) {
        trail_.log(std::move(channel), "Record modified : " + std::move(text), kModifiedLogKind);
    }

    CatalogResult<void> prepare(db::Connection& conn);
    CatalogResult<void> read_rows(db::Connection& conn);
    CatalogResult<void> write_values(db::Connection& conn);
    CatalogResult<void> write_props(db::Connection& conn);
    CatalogResult<void> write_artists(db::Connection& conn);
    CatalogResult<void> carry_to_episodes(db::Connection& conn);
    CatalogResult<void> write_notices(db::Connection& conn);

    Backend& backend_;
    const ElementsEdit& request_;
    // Members are initialised in the order declared here: sql_table_ is built from table_, and
    // quoted_table_ from sql_table_, so these three must keep their order.
    const TableRef table_;
    const std::string sql_table_;
    const std::string quoted_table_;
    // Goes inside "IN (...)" in several statements. An empty list would give "IN ()", which MySQL
    // refuses, so edit_elements() turns away a request without ids.
    const std::string ids_text_;
    std::vector<db::schema::ColumnDef> columns_;
    std::vector<FieldValue> values_;      // checked, with the modification stamps
    std::vector<BitFieldChange> bits_;    // of columns the table has, under their own spelling
    bool props_ = false;                  // properties to add or remove, and a Props column
    std::optional<sheet::ArtistList> artists_;  // the artists apply: given, with a link table
    std::string artist_table_;
    std::vector<FieldValue> episode_values_;  // a show's GroupName and Category
    bool marker_ = false;
    std::vector<ElementRow> rows_;
    WriteTrail trail_;
    EditOutcome outcome_;
};

CatalogResult<void> ManyElementsEdit::prepare(db::Connection& conn) {
    columns_ = NUV_TRY(db::schema::show_columns(conn, sql_table_));
    values_ = NUV_TRY(check_text_lengths(columns_, request_.values));
    // With the prefix "abc", a table_element of " songs " becomes "abc_songs".
    if (table_ == "filters") {
        // A filter names its archive by the archive's SQL name.
        for (FieldValue& field : values_)
            if (domain::equals_ascii_ci(field.name, "table_element"))
                field.value = Value::text(backend_.prefix() + "_" +
                                          std::string(domain::trim_white_space(field.value.to_text())));
    }
    // A change that sets and clears nothing leaves every element's mask as it is: written, it
    // would still turn a NULL mask into 0 (a day left alone in the hours grid).
    for (const BitFieldChange& bits : request_.bit_changes)
        if (const auto* mask_column = column(bits.column); mask_column && (bits.set != 0 || bits.clear != 0))
            bits_.push_back({mask_column->name, bits.set, bits.clear});
    props_ = column("Props") && (!request_.props_add.empty() || !request_.props_remove.empty());
    // A missing artist list leaves the links alone, while a list that is given but empty still
    // counts as a change: write_artists() then deletes the old links and inserts none.
    if (const auto list = sheet::artist_list(table_); list && request_.artists && backend_.has_table(list->table)) {
        artists_ = list;
        artist_table_ = backend_.prefix() + "_" + std::string(list->table.name());
    }
    // Must come before the stamps below, or an edit that changes nothing would still give every
    // selected row a new modification date.
    if (nothing_to_write()) return {};

    set_column_value(columns_, "ModifyDate", Value::date_time(request_.now), values_);
    if (stamps_writer(table_))
        set_column_value(columns_, "String20", Value::text(editor_text(request_.user, request_.now)), values_);
    // Looks at bits_ rather than at the request, so a mask change that sets and clears nothing, or
    // whose column the table lacks, raises no notice.
    marker_ = std::any_of(values_.begin(), values_.end(), [](const FieldValue& field) { return is_marker_column(field.name); }) ||
              std::any_of(bits_.begin(), bits_.end(), [](const BitFieldChange& bits) { return is_marker_column(bits.column); });
    if (table_ == "shows" && backend_.has_table("shows_episodes"))
        for (const FieldValue& field : values_)
            if (domain::equals_ascii_ci(field.name, "GroupName") || domain::equals_ascii_ci(field.name, "Category"))
                episode_values_.push_back(field);
    return {};
}

// The selected rows, locked until the change ends: a save elsewhere of one of them waits,
// and the property lists merged below are the ones written over.
CatalogResult<void> ManyElementsEdit::read_rows(db::Connection& conn) {
    // ID stays first in the list because the loop below reads it by position 0, while the other
    // columns are found by name.
    std::string select = "CAST(ID AS SIGNED) AS ID";
    // Naming a column the table lacks would make the server refuse the whole query, so those are
    // left out and read back as empty texts.
    for (std::string_view name : {"Channel", "Props", "Category", "GroupName"})
        if (const auto* read = column(name)) select += "," + db::quote_ident(read->name);
    // An id whose row is gone simply yields no row, so rows_ may be shorter than the request's
    // ids, or empty. The order by ID makes rows_.front() the lowest id, whose channel the shared
    // log lines use.
    db::Rows rows = NUV_TRY(conn.query("SELECT " + select + " FROM " + quoted_table_ + " WHERE ID IN (" + ids_text_ +
                                       ") ORDER BY ID FOR UPDATE"));
    const db::ColumnRef channel = rows.column("Channel"), props = rows.column("Props");
    const db::ColumnRef category = rows.column("Category"), group_name = rows.column("GroupName");
    const auto text = [](const db::Row& row, db::ColumnRef ref) {
        return ref.found() ? db::column_text(row, ref).value_or("") : std::string();
    };
    rows_.reserve(rows.size());
    for (db::Row row : rows)
        rows_.push_back({db::column_i64(row, db::ColumnRef(0)), text(row, channel), text(row, props), text(row, category),
                         text(row, group_name)});
    return {};
}

// The values and the bit changes in one statement over every id.
CatalogResult<void> ManyElementsEdit::write_values(db::Connection& conn) {
    // Two texts grow side by side: statement_set carries "?" for the bound values and is the one
    // executed, logged_set carries the values as literals for the log. They gain an assignment
    // together, so one test for the separator serves both.
    std::string statement_set, logged_set;
    std::vector<db::Param> params;
    const auto assign = [&](const std::string& column, std::string_view bound, std::string_view logged) {
        const std::string_view separator = statement_set.empty() ? "" : ",";
        statement_set.append(separator).append(column).append("=").append(bound);
        logged_set.append(separator).append(column).append("=").append(logged);
    };
    // The parameters must follow the order of the "?" marks. The mask assignments further down
    // bind nothing, so they can't upset it.
    for (const FieldValue& field : values_) {
        assign(db::quote_ident(field.name), "?", sql_literal(field.value));
        params.emplace_back(field.value);
    }
    // MySQL works out the assignments of an UPDATE from left to right, so a mask change on a
    // column also given a plain value above applies to that new value.
    for (const BitFieldChange& bits : bits_) {
        const std::string quoted = db::quote_ident(bits.column);
        // A blank month or hour column is every month or hour (as generation reads it), so
        // that a month taken away leaves the others; a blank mask of any other kind is none.
        const std::optional<std::int64_t> every = sheet::blank_validity_code(bits.column);
        const std::string stored =
            every ? "IF(TRIM(IFNULL(" + quoted + ",''))=''," + std::to_string(*every) + "," + quoted + ")"
                  : "IFNULL(" + quoted + ",0)";
        // Clears first, then sets, so a bit in both ends up set. A stored 7 with clear 2 and set 8
        // gives (7 & 2147483645) | 8 = 5 | 8 = 13. The AND also drops any stored bit above the 31
        // that a mask may hold.
        const std::string masked =
            "((" + stored + " & " + std::to_string(~bits.clear & kMaskBits) + ") | " + std::to_string(bits.set) + ")";
        assign(quoted, masked, masked);
    }
    // Only properties or artists to write, on a table without modification columns: no row
    // statement at all, rather than one with nothing to set that the server refuses.
    if (statement_set.empty()) return {};
    const std::string where = " WHERE ID IN (" + ids_text_ + ")";
    NUV_TRY(conn.execute("UPDATE " + quoted_table_ + " SET " + statement_set + where, params));
    // One line covers all the rows, filed under the channel of the first one, or under the common
    // channel when no row was found.
    log(rows_.empty() ? std::string() : rows_.front().channel, "UPDATE " + quoted_table_ + " SET " + logged_set + where);
    return {};
}

// Each row's list merged with the codes; rows that end with the same list are written by one
// statement.
CatalogResult<void> ManyElementsEdit::write_props(db::Connection& conn) {
    if (!props_) return {};
    // Say code 5 is added and 1 removed: rows holding "1,2" and "2" both end as "2,5" and share
    // one UPDATE, while a row already holding "2,5" is skipped.
    std::map<std::string, std::vector<std::int64_t>> ids_by_props;
    for (const ElementRow& row : rows_) {
        std::string merged = merge_props(row.props, request_.props_add, request_.props_remove);
        // The comparison is on the text, so a list that merging merely tidies, such as "1, 2" into
        // "1,2", is written too.
        if (merged == row.props) continue;
        // Logged row by row, though the statements below work by groups, because each line belongs
        // to its own row's channel. If a statement then fails, run() returns the error without
        // taking the log.
        log(row.channel, "UPDATE " + quoted_table_ + " SET Props=" +
                             db::quote_literal(merged, db::LiteralEscapes::Backslash) + " WHERE ID=" +
                             std::to_string(row.id));
        // Moves merged into the map, so this has to stay after the log call that still reads it.
        ids_by_props[std::move(merged)].push_back(row.id);
    }
    for (const auto& [props, ids] : ids_by_props)
        NUV_TRY(conn.execute("UPDATE " + quoted_table_ + " SET Props=? WHERE " + db::ids_in_condition("ID", ids),
                             {props}));
    return {};
}

// Every row's artists replaced by the list: the insert walks the rows in ID order and, within
// each, the artists in order, as one statement.
CatalogResult<void> ManyElementsEdit::write_artists(db::Connection& conn) {
    if (!artists_) return {};
    const std::string link = db::quote_ident(artist_table_);
    const std::string key = db::quote_ident(artists_->key);
    NUV_TRY(conn.execute("DELETE FROM " + link + " WHERE " + key + " IN (" + ids_text_ + ")"));
    std::vector<std::string> artists;
    // The list is present whenever artists_ is set, since prepare() checks both together. Blank
    // names are dropped here, and a list of blanks alone leaves the elements without artists.
    for (const std::string& artist : *request_.artists) {
        const std::string_view trimmed = domain::trim_white_space(artist);
        if (!trimmed.empty()) artists.emplace_back(trimmed);
    }
    // Without artists there would be no SELECT to join, and the INSERT would not parse.
    if (!artists.empty() && !rows_.empty()) {
        std::string listed;
        std::vector<db::Param> params;
        // Two artists give "SELECT ? AS Artist,0 AS Position UNION ALL SELECT ?,1"; the first
        // SELECT names the columns for the rest. UNION ALL keeps an artist listed twice. Joined
        // with elements 3 and 8, artists A and B insert (3,A), (3,B), (8,A), (8,B).
        for (std::size_t i = 0; i < artists.size(); ++i) {
            listed += i == 0 ? "SELECT ? AS Artist,0 AS Position" : " UNION ALL SELECT ?," + std::to_string(i);
            params.emplace_back(artists[i]);
        }
        // A link row takes its element's channel, with '' for a NULL one and for element tables
        // without channels.
        const auto* channel = column("Channel");
        const std::string channel_value = channel ? "IFNULL(e." + db::quote_ident(channel->name) + ",'')" : "''";
        const std::string columns = key + "," + db::quote_ident(artists_->column) + (artists_->has_channel ? ",Channel" : "");
        const std::string values = std::string("e.ID,a.Artist") + (artists_->has_channel ? "," + channel_value : "");
        // Selecting from the element table, rather than listing the ids as values, keeps links
        // from being made for an id whose row is gone.
        NUV_TRY(conn.execute("INSERT INTO " + link + " (" + columns + ") SELECT " + values + " FROM " + quoted_table_ +
                                 " e JOIN (" + listed + ") a WHERE e.ID IN (" + ids_text_ + ") ORDER BY e.ID,a.Position",
                             params));
    }
    log(rows_.empty() ? std::string() : rows_.front().channel,
        std::string(artists_->column) + " of ID IN (" + ids_text_ + "): " + domain::join_all(artists, ", "));
    trail_.stamp(artist_table_);
    return {};
}

// A show's new group or category reaches its episodes that had the show's old one, or none.
CatalogResult<void> ManyElementsEdit::carry_to_episodes(db::Connection& conn) {
    if (episode_values_.empty()) return {};
    const std::string episodes_table = backend_.prefix() + "_shows_episodes";
    const std::string episodes = db::quote_ident(episodes_table);
    for (const FieldValue& field : episode_values_) {
        const std::string quoted = db::quote_ident(field.name);
        const bool category = domain::equals_ascii_ci(field.name, "Category");
        const std::string new_text = field.value.to_text();
        // Each show may have had a different old value, so each needs its own statement. If show
        // 12 goes from "News" to "Talk", its episodes with "News", '' or NULL become "Talk", and
        // one with "Sport" keeps it.
        for (const ElementRow& row : rows_) {
            // Comes from read_rows(), which ran before write_values() replaced it; read from the
            // table now, it would be the new value.
            const std::string& old = category ? row.category : row.group_name;
            const std::uint64_t changed = NUV_TRY(conn.execute(
                "UPDATE " + episodes + " SET " + quoted + "=? WHERE ID_SHOWS=? AND (" + quoted + "=? OR " + quoted +
                    "='' OR " + quoted + " IS NULL)",
                {new_text, row.id, old}));
            // A show none of whose episodes changed leaves no log line and no stamp on the
            // episodes table.
            if (changed == 0) continue;
            log(row.channel, "UPDATE " + episodes + " SET " + quoted + "=" + sql_literal(field.value) + " WHERE (ID_SHOWS=" +
                                 std::to_string(row.id) + ") AND (" + quoted + "=" +
                                 db::quote_literal(old, db::LiteralEscapes::Backslash) + " OR " + quoted + "='')");
            trail_.stamp(episodes_table);
            trail_.stamp_channel(episodes_table, row.channel);
        }
    }
    return {};
}

CatalogResult<void> ManyElementsEdit::write_notices(db::Connection& conn) {
    // Takes both a command in the request and a written marker column. The subjects come from the
    // rows found, so an id without a row gets no notice.
    if (!request_.marker_command || !marker_) return {};
    std::vector<NoticeSubject> subjects;
    subjects.reserve(rows_.size());
    for (const ElementRow& row : rows_) subjects.push_back({table_, sql_table_, row.id, row.channel});
    trail_.count_notices(NUV_TRY(write_change_notices(conn, backend_.channels(), *request_.marker_command, subjects)));
    return {};
}

CatalogResult<EditOutcome> ManyElementsEdit::run() {
    outcome_.table = sql_table_;
    // front() needs at least one id, which edit_elements() has made sure of.
    outcome_.id = request_.ids.front();
    db::PooledConnection pooled = NUV_TRY(backend_.pool().acquire());
    NUV_TRY(prepare(*pooled));
    if (nothing_to_write()) return std::move(outcome_);

    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    NUV_TRY(read_rows(conn));
    // The stamps are only collected here and by the write methods, and touch_stamps() writes them
    // in one go.
    trail_.stamp(sql_table_);
    if (table_ == "filters") trail_.stamp(backend_.prefix() + "_filters_detail");
    if (stamps_channel(table_))
        for (const ElementRow& row : rows_) trail_.stamp_channel(sql_table_, row.channel);
    NUV_TRY(write_values(conn));
    NUV_TRY(write_props(conn));
    NUV_TRY(write_artists(conn));
    NUV_TRY(carry_to_episodes(conn));
    NUV_TRY(write_notices(conn));
    // Has to follow every step that adds a stamp, and to precede the commit so that the stamps are
    // kept or rolled back together with the rows they speak of.
    NUV_TRY(trail_.touch_stamps(conn, request_.updater));
    NUV_TRY(transaction.commit());
    outcome_.log = trail_.take_log();
    outcome_.notices = trail_.notices();
    return std::move(outcome_);
}

}  // namespace

CatalogResult<EditOutcome> edit_elements(Backend& backend, const ElementsEdit& request) {
    NUV_TRY(check_table(backend.tables(), request.table));
    // Refused before the object is built, as both its SQL and run() count on at least one id.
    if (request.ids.empty()) return fail(CatalogError::composed("nessun elemento"));
    return ManyElementsEdit(backend, request).run();
}

std::string merge_props(std::string_view props, std::span<const std::int64_t> add,
                        std::span<const std::int64_t> remove) {
    std::vector<std::int64_t> codes;
    // With " 4, x,7,4", 7 and 9 to add and 7 to remove, the pieces leave 4,4 and the result is
    // "4,4,7,9": a code both removed and added stays, but moves to the end. An empty text has no
    // numeric piece and gives just the added codes.
    for (std::string_view piece : domain::split_all(props, ',')) {
        const auto code = domain::parse_i64_exact(domain::trim_white_space(piece));
        if (code && std::find(remove.begin(), remove.end(), *code) == remove.end()) codes.push_back(*code);
    }
    // Searches the list as it grows, so a code given twice in add is appended once.
    for (std::int64_t code : add)
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    std::string merged;
    for (std::int64_t code : codes) {
        if (!merged.empty()) merged += ',';
        merged += std::to_string(code);
    }
    return merged;
}

}  // namespace nuv::catalog::mysql::multi_db
