#include "catalog/mysql/composition_db/composition_save.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/change_notices.hpp"
#include "catalog/mysql/core/saved_row.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/position_rows.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"

#include <string>
#include <vector>

namespace nuv::catalog::mysql::composition_db {

namespace {

constexpr std::uint8_t kHeadInsertedLogKind = 2;
constexpr std::uint8_t kHeadModifiedLogKind = 4;

// The columns of a stored row, each set from one parameter, in this order.
constexpr std::string_view kDetailAssignments[] = {
    "IDComposition", "Table_Element", "ID_Element", "Position",      "Duration",      "Mode", "Command",
    "ValidityTime",  "Chain",         "ValidityDayOfWeek", "ValidityGroup", "GainDB", "Agc"};

std::string detail_set_list() {
    std::string list;
    for (std::string_view column : kDetailAssignments) {
        if (!list.empty()) list += ',';
        list += db::quote_ident(column) + "=?";
    }
    return list;
}

class CompositionSaving {
public:
    CompositionSaving(db::Connection& conn, const CompositionTables& tables, std::span<const db::Channel> channels,
                      const CompositionSave& save)
        : conn_(conn),
          save_(save),
          channels_(channels),
          head_table_(tables.head),
          detail_table_(tables.detail),
          head_(db::quote_ident(tables.head)),
          detail_(db::quote_ident(tables.detail)) {}

    CatalogResult<CompositionSaveOutcome> run();

private:
    CatalogResult<void> write_head();
    CatalogResult<void> write_rows();
    CatalogResult<void> write_notices();

    db::Connection& conn_;
    const CompositionSave& save_;
    std::span<const db::Channel> channels_;
    const std::string& head_table_;    // SQL names, unquoted
    const std::string& detail_table_;
    const std::string head_;           // quoted
    const std::string detail_;
    std::int64_t id_ = 0;
    WriteTrail trail_;
};

// The head of an existing composition takes the values, keeping its creation date; the log
// line shows the statement as run, with its marks.
CatalogResult<void> CompositionSaving::write_head() {
    if (save_.id) {
        id_ = *save_.id;
        NUV_TRY(lock_saved_row(conn_, head_, id_));
        const std::string update = "UPDATE " + head_ +
                                   " SET Channel=?,Description=?,Category=?,Groupname=?,Duration=?,ModifyDate=? "
                                   "WHERE ID=" + std::to_string(id_);
        NUV_TRY(conn_.execute(
            update, {save_.channel, save_.description, save_.category, save_.groupname, save_.duration, save_.now}));
        trail_.log(std::string(save_.channel), "Record modified : " + update, kHeadModifiedLogKind);
        return {};
    }
    const std::string insert = "INSERT INTO " + head_ +
                               " (Channel,Description,Category,Groupname,Duration,CreationDate,ModifyDate) "
                               "VALUES (?,?,?,?,?,?,?)";
    NUV_TRY(conn_.execute(insert, {save_.channel, save_.description, save_.category, save_.groupname, save_.duration,
                                   save_.now, save_.now}));
    id_ = static_cast<std::int64_t>(conn_.last_insert_id());
    trail_.log(std::string(save_.channel), "Record inserted : " + insert + " (ID " + std::to_string(id_) + ")",
               kHeadInsertedLogKind);
    return {};
}

// The stored rows are reused by position: the first ones are rewritten in place, rows beyond
// them added, and the stored rows beyond the new length deleted together.
CatalogResult<void> CompositionSaving::write_rows() {
    std::vector<std::int64_t> stored;
    {
        db::Rows rows = NUV_TRY(conn_.query(
            "SELECT CAST(ID AS SIGNED) FROM " + detail_ + " WHERE IDComposition=? ORDER BY Position, ID", {id_}));
        stored.reserve(rows.size());
        for (db::Row row : rows) stored.push_back(db::column_i64(row, db::ColumnRef(0)));
    }
    NUV_TRY(db::write_rows_by_position(conn_, detail_, detail_set_list(), stored, save_.rows.size(),
                                       [&](std::size_t i) -> std::vector<db::Param> {
                                           const CompositionSaveRow& row = save_.rows[i];
                                           return {id_, row.table_element, row.id_element,
                                                   static_cast<std::int64_t>(i + 1), row.duration,
                                                   composition_mode_text(row.mode), row.command, row.validity_time,
                                                   row.chain, row.validity_day_of_week, row.validity_group,
                                                   row.gain_db, row.agc};
                                       }));
    return {};
}

// The playout of every channel that plays the composition hears of it: every channel for a
// common one, else the channel whose acronym, or whose compositions' reference channel, is
// the composition's.
CatalogResult<void> CompositionSaving::write_notices() {
    if (!save_.marker_command || save_.rows.empty()) return {};
    const NoticeSubject subject{"compositions", head_table_, id_, save_.channel};
    trail_.count_notices(NUV_TRY(write_change_notices(conn_, channels_, *save_.marker_command, {&subject, 1})));
    return {};
}

CatalogResult<CompositionSaveOutcome> CompositionSaving::run() {
    NUV_TRY(write_head());
    NUV_TRY(write_rows());
    trail_.stamp_channel(detail_table_, save_.channel);
    trail_.stamp(detail_table_);
    trail_.stamp_channel(head_table_, save_.channel);
    trail_.stamp(head_table_);
    NUV_TRY(trail_.touch_stamps(conn_, save_.updater));
    NUV_TRY(write_notices());
    CompositionSaveOutcome outcome;
    outcome.log = trail_.take_log();
    outcome.id = id_;
    outcome.notices = trail_.notices();
    return outcome;
}

}  // namespace

CatalogResult<CompositionSaveOutcome> save_composition_body(db::Connection& conn, const CompositionTables& tables,
                                                            std::span<const db::Channel> channels,
                                                            const CompositionSave& save) {
    return CompositionSaving(conn, tables, channels, save).run();
}

CatalogResult<CompositionSaveOutcome> save_composition(Backend& backend, const CompositionSave& save) {
    const auto tables = composition_tables(backend);
    if (!tables) return fail(CatalogError::unknown_table("compositions"));
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    const auto taken = NUV_TRY(pooled->query_i64(
        "SELECT COUNT(*) FROM " + db::quote_ident(tables->head) +
            " WHERE (Channel='' OR Channel=?) AND UPPER(Description)=UPPER(?) AND ID<>?",
        {save.channel, save.description, save.id.value_or(0)}));
    if (taken.value_or(0) > 0) return fail(CatalogError::composed("Descrizione già inserita"));
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    CompositionSaveOutcome outcome = NUV_TRY(save_composition_body(transaction.connection(), *tables, backend.channels(), save));
    NUV_TRY(transaction.commit());
    return outcome;
}

}  // namespace nuv::catalog::mysql::composition_db
