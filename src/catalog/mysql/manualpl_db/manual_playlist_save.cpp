#include "catalog/mysql/manualpl_db/manual_playlist_save.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/change_notices.hpp"
#include "catalog/mysql/core/list_document.hpp"
#include "db/connection.hpp"
#include "db/param.hpp"
#include "db/pool.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <array>
#include <string>
#include <vector>

namespace nuv::catalog::mysql::manualpl_db {

namespace {

constexpr std::uint8_t kPlaylistDeletedLogKind = 7;

// The columns of a stored row before its marks, each set from one parameter, in this order;
// the 22 mark columns follow in the order of MarkFields.
constexpr std::array<std::string_view, 13> kPlaylistRowAssignments = {
    "ID_Parent", "Table_Element", "ID_Element", "Position", "Duration", "Adjustable", "Chain",
    "ModifiedByUser", "Title", "Note", "Category", "IntermissionType", "IntermissionStartAt"};

std::string playlist_row_set_list() {
    std::vector<std::string_view> columns(kPlaylistRowAssignments.begin(), kPlaylistRowAssignments.end());
    for (const MarkColumn& mark : mark_columns) columns.push_back(mark.column);
    return set_list(columns);
}

// The parameters of one row statement, in the order of its SET list.
std::vector<db::Param> playlist_row_params(std::int64_t playlist, std::int64_t position, const ManualPlaylistRow& row) {
    std::vector<db::Param> params = {playlist,           row.table_element.text(),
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
        : conn_(conn), save_(save), channels_(channels), tables_{tables.head, tables.detail, "ID_Parent"} {}

    CatalogResult<ManualPlaylistSaveOutcome> run();

private:
    CatalogResult<void> write_head();
    CatalogResult<void> write_rows();
    CatalogResult<void> delete_empty_filler();
    CatalogResult<void> write_notices();

    db::Connection& conn_;
    const ManualPlaylistSave& save_;
    std::span<const db::Channel> channels_;
    ListTables tables_;
    std::int64_t id_ = 0;
    bool deleted_ = false;
    WriteTrail trail_;
};

// An existing head takes the description, length and date, keeping its channel and creation
// date.
CatalogResult<void> PlaylistSaving::write_head() {
    const HeadWrite head{"Description=?,Duration=?,ModifyDate=?",
                         {save_.description, save_.duration, save_.modify_date},
                         "Channel,Description,Duration,CreationDate,ModifyDate",
                         {save_.channel, save_.description, save_.duration, save_.creation_date, save_.modify_date}};
    id_ = NUV_TRY(write_list_head(conn_, trail_, tables_, save_.channel, save_.id, head));
    return {};
}

CatalogResult<void> PlaylistSaving::write_rows() {
    return write_list_rows(conn_, tables_, id_, playlist_row_set_list(), save_.rows.size(), [&](std::size_t i) {
        return playlist_row_params(id_, static_cast<std::int64_t>(i + 1), save_.rows[i]);
    });
}

// A Filler without rows is no Filler: the playout finds none and fills no gap.
CatalogResult<void> PlaylistSaving::delete_empty_filler() {
    if (!save_.filler || !save_.rows.empty()) return {};
    NUV_TRY(conn_.execute("DELETE FROM " + db::quote_ident(tables_.head) + " WHERE ID=" + std::to_string(id_)));
    trail_.log(std::string(save_.channel), "Record deleted : " + std::string(tables_.head) + " ID " + std::to_string(id_),
               kPlaylistDeletedLogKind);
    deleted_ = true;
    return {};
}

// The playout of every channel that plays a playlist it already knew hears of the change:
// every channel for a common one, else the channel whose acronym, or whose playlists'
// reference channel, is the playlist's. A playlist this save created is news to nobody.
CatalogResult<void> PlaylistSaving::write_notices() {
    if (!save_.marker_command || !save_.id || deleted_ || id_ <= 0) return {};
    const NoticeSubject subject{"manual_playlist", tables_.head, id_, save_.channel};
    trail_.count_notices(NUV_TRY(write_change_notices(conn_, channels_, *save_.marker_command, {&subject, 1})));
    return {};
}

CatalogResult<ManualPlaylistSaveOutcome> PlaylistSaving::run() {
    NUV_TRY(write_head());
    NUV_TRY(write_rows());
    NUV_TRY(delete_empty_filler());
    NUV_TRY(stamp_list_tables(conn_, trail_, tables_, save_.channel, save_.updater));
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
