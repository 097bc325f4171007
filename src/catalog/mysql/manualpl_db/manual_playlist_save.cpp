#include "catalog/mysql/manualpl_db/manual_playlist_save.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/change_notices.hpp"
#include "catalog/mysql/core/saved_row.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "db/connection.hpp"
#include "db/param.hpp"
#include "db/pool.hpp"
#include "db/position_rows.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <array>
#include <string>
#include <vector>

namespace nuv::catalog::mysql::manualpl_db {

namespace {

constexpr std::uint8_t kPlaylistInsertedLogKind = 2;
constexpr std::uint8_t kPlaylistModifiedLogKind = 4;
constexpr std::uint8_t kPlaylistDeletedLogKind = 7;

// The columns of a stored row before its marks, each set from one parameter, in this order;
// the 22 mark columns follow in the order of MarkFields.
constexpr std::array<std::string_view, 13> kPlaylistRowAssignments = {
    "ID_Parent", "Table_Element", "ID_Element", "Position", "Duration", "Adjustable", "Chain",
    "ModifiedByUser", "Title", "Note", "Category", "IntermissionType", "IntermissionStartAt"};

std::string playlist_row_set_list() {
    std::string list;
    const auto add = [&](std::string_view column) {
        if (!list.empty()) list += ',';
        list += db::quote_ident(column) + "=?";
    };
    for (std::string_view column : kPlaylistRowAssignments) add(column);
    for (const MarkColumn& mark : mark_columns) add(mark.column);
    return list;
}

// The parameters of one row statement, in the order of its SET list.
std::vector<db::Param> playlist_row_params(std::int64_t playlist, std::int64_t position, const ManualPlaylistRow& row) {
    std::vector<db::Param> params = {playlist,           row.table_element,
                                     row.id_element,     position,
                                     row.duration,       row.adjustable,
                                     row.chain,          row.modified_by_user,
                                     row.title,          row.note,
                                     row.category,       row.intermission_type,
                                     row.intermission_start_at};
    params.reserve(params.size() + mark_columns.size());
    for (const MarkColumn& mark : mark_columns) params.emplace_back(row.marks.*mark.member);
    return params;
}

class PlaylistSaving {
public:
    PlaylistSaving(db::Connection& conn, const ManualPlaylistTables& tables, std::span<const db::Channel> channels,
                   const ManualPlaylistSave& save)
        : conn_(conn),
          save_(save),
          channels_(channels),
          head_table_(tables.head),
          detail_table_(tables.detail),
          head_(db::quote_ident(tables.head)),
          detail_(db::quote_ident(tables.detail)) {}

    CatalogResult<ManualPlaylistSaveOutcome> run();

private:
    CatalogResult<void> write_head();
    CatalogResult<void> write_rows();
    CatalogResult<void> delete_empty_filler();
    CatalogResult<void> write_notices();

    db::Connection& conn_;
    const ManualPlaylistSave& save_;
    std::span<const db::Channel> channels_;
    const std::string& head_table_;  // SQL names, unquoted
    const std::string& detail_table_;
    const std::string head_;  // quoted
    const std::string detail_;
    std::int64_t id_ = 0;
    bool deleted_ = false;
    WriteTrail trail_;
};

// An existing head takes the description, length and date, keeping its channel and creation
// date; the log line shows the statement as run, with its marks.
CatalogResult<void> PlaylistSaving::write_head() {
    if (save_.id) {
        id_ = *save_.id;
        NUV_TRY(lock_saved_row(conn_, head_, id_));
        const std::string update =
            "UPDATE " + head_ + " SET Description=?,Duration=?,ModifyDate=? WHERE ID=" + std::to_string(id_);
        NUV_TRY(conn_.execute(update, {save_.description, save_.duration, save_.modify_date}));
        trail_.log(std::string(save_.channel), "Record modified : " + update, kPlaylistModifiedLogKind);
        return {};
    }
    const std::string insert =
        "INSERT INTO " + head_ + " (Channel,Description,Duration,CreationDate,ModifyDate) VALUES (?,?,?,?,?)";
    NUV_TRY(conn_.execute(insert, {save_.channel, save_.description, save_.duration, save_.creation_date,
                                   save_.modify_date}));
    id_ = static_cast<std::int64_t>(conn_.last_insert_id());
    trail_.log(std::string(save_.channel), "Record inserted : " + insert + " (ID " + std::to_string(id_) + ")",
               kPlaylistInsertedLogKind);
    return {};
}

// The stored rows are reused by position: the first ones are rewritten in place, rows beyond
// them added, and the stored rows beyond the new length deleted together.
CatalogResult<void> PlaylistSaving::write_rows() {
    std::vector<std::int64_t> stored;
    {
        db::Rows rows = NUV_TRY(conn_.query(
            "SELECT CAST(ID AS SIGNED) FROM " + detail_ + " WHERE ID_Parent=? ORDER BY Position, ID", {id_}));
        stored.reserve(rows.size());
        for (db::Row row : rows) stored.push_back(db::column_i64(row, db::ColumnRef(0)));
    }
    NUV_TRY(db::write_rows_by_position(conn_, detail_, playlist_row_set_list(), stored, save_.rows.size(),
                                       [&](std::size_t i) {
                                           return playlist_row_params(id_, static_cast<std::int64_t>(i + 1),
                                                                      save_.rows[i]);
                                       }));
    return {};
}

// A Filler without rows is no Filler: the playout finds none and fills no gap.
CatalogResult<void> PlaylistSaving::delete_empty_filler() {
    if (!save_.filler || !save_.rows.empty()) return {};
    NUV_TRY(conn_.execute("DELETE FROM " + head_ + " WHERE ID=" + std::to_string(id_)));
    trail_.log(std::string(save_.channel), "Record deleted : " + head_table_ + " ID " + std::to_string(id_),
               kPlaylistDeletedLogKind);
    deleted_ = true;
    return {};
}

// The playout of every channel that plays a playlist it already knew hears of the change:
// every channel for a common one, else the channel whose acronym, or whose playlists'
// reference channel, is the playlist's. A playlist this save created is news to nobody.
CatalogResult<void> PlaylistSaving::write_notices() {
    if (!save_.marker_command || !save_.id || deleted_ || id_ <= 0) return {};
    const NoticeSubject subject{"manual_playlist", head_table_, id_, save_.channel};
    trail_.count_notices(NUV_TRY(write_change_notices(conn_, channels_, *save_.marker_command, {&subject, 1})));
    return {};
}

CatalogResult<ManualPlaylistSaveOutcome> PlaylistSaving::run() {
    NUV_TRY(write_head());
    NUV_TRY(write_rows());
    NUV_TRY(delete_empty_filler());
    trail_.stamp_channel(detail_table_, save_.channel);
    trail_.stamp(detail_table_);
    trail_.stamp_channel(head_table_, save_.channel);
    trail_.stamp(head_table_);
    NUV_TRY(trail_.touch_stamps(conn_, save_.updater));
    NUV_TRY(write_notices());
    ManualPlaylistSaveOutcome outcome;
    outcome.log = trail_.take_log();
    outcome.id = deleted_ ? 0 : id_;
    outcome.notices = trail_.notices();
    return outcome;
}

// The Filler is found by its description alone: another list under it would be taken for
// the Filler by the playout and by the editor.
bool takes_filler_description(const ManualPlaylistSave& save) {
    return !save.filler && domain::equals_ascii_ci(domain::trim_white_space(save.description), kFillerDescription);
}

}  // namespace

CatalogResult<ManualPlaylistSaveOutcome> save_playlist_body(db::Connection& conn, const ManualPlaylistTables& tables,
                                                            std::span<const db::Channel> channels,
                                                            const ManualPlaylistSave& save) {
    return PlaylistSaving(conn, tables, channels, save).run();
}

CatalogResult<ManualPlaylistSaveOutcome> save_manual_playlist(Backend& backend, const ManualPlaylistSave& save) {
    const auto tables = manual_playlist_tables(backend);
    if (!tables) return fail(CatalogError::unknown_table("manual_playlist"));
    if (takes_filler_description(save)) return fail(CatalogError::composed("Descrizione riservata al Filler"));
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    const auto taken = NUV_TRY(pooled->query_i64("SELECT COUNT(*) FROM " + db::quote_ident(tables->head) +
                                                     " WHERE Channel=? AND UPPER(Description)=UPPER(?) AND ID<>?",
                                                 {save.channel, save.description, save.id.value_or(0)}));
    if (taken.value_or(0) > 0) return fail(CatalogError::composed("Descrizione già inserita"));
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    ManualPlaylistSaveOutcome outcome =
        NUV_TRY(save_playlist_body(transaction.connection(), *tables, backend.channels(), save));
    NUV_TRY(transaction.commit());
    return outcome;
}

}  // namespace nuv::catalog::mysql::manualpl_db
