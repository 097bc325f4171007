/*
 * Saves in a fixed order on one connection: head, rows, table stamps, notices. The head comes
 * first because it yields the composition's id, which the rows and notices carry. One trail is
 * passed through the steps and supplies the log and the notice count of the outcome. The public
 * entry point adds the duplicate check and the transaction around this sequence, while the body
 * can also run inside a transaction the caller already holds.
 */
#include "catalog/mysql/composition_db/composition_save.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/change_notices.hpp"
#include "catalog/mysql/core/list_document.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"

#include <string>
#include <vector>

namespace nuv::catalog::mysql::composition_db {

namespace {

// The columns of a stored row, each set from one parameter, in this order.
constexpr std::string_view kDetailAssignments[] = {
    "IDComposition", "Table_Element", "ID_Element", "Position",      "Duration",      "Mode", "Command",
    "ValidityTime",  "Chain",         "ValidityDayOfWeek", "ValidityGroup", "GainDB", "Agc"};

// Serves one save. It keeps references to the connection and the save and a view of the channels,
// so these must outlive it; the table names are copied.
class CompositionSaving {
public:
    CompositionSaving(db::Connection& conn, const CompositionTables& tables, std::span<const db::Channel> channels,
                      const CompositionSave& save)
        : conn_(conn), save_(save), channels_(channels), tables_{tables.head, tables.detail, "IDComposition"} {}

    CatalogResult<CompositionSaveOutcome> run();

private:
    CatalogResult<void> write_head();
    CatalogResult<void> write_rows();
    CatalogResult<void> write_notices();

    db::Connection& conn_;
    const CompositionSave& save_;
    std::span<const db::Channel> channels_;
    ListTables tables_;
    // Stays 0 until write_head sets it, so no other step may run earlier.
    std::int64_t id_ = 0;
    WriteTrail trail_;
};

// The head of an existing composition takes the values, keeping its creation date.
CatalogResult<void> CompositionSaving::write_head() {
    // The first pair of columns and values serves the update, the second the insert. Only the
    // insert names CreationDate, which is why it passes now twice. Each value list must follow the
    // order of its columns.
    const HeadWrite head{
        "Channel=?,Description=?,Category=?,Groupname=?,Duration=?,ModifyDate=?",
        {save_.channel, save_.description, save_.category, save_.groupname, save_.duration, save_.now},
        "Channel,Description,Category,Groupname,Duration,CreationDate,ModifyDate",
        {save_.channel, save_.description, save_.category, save_.groupname, save_.duration, save_.now, save_.now}};
    id_ = NUV_TRY(write_list_head(conn_, trail_, tables_, save_.channel, save_.id, head));
    return {};
}

CatalogResult<void> CompositionSaving::write_rows() {
    // The 13 values must stay in the order of kDetailAssignments, as they are matched by position
    // alone.
    return write_list_rows(conn_, tables_, id_, set_list(kDetailAssignments), save_.rows.size(),
                           [&](std::size_t i) -> std::vector<db::Param> {
                               const CompositionSaveRow& row = save_.rows[i];
                               // Position is the row's place in the save, counted from 1, so the
                               // first row is stored with 1 and gaps never appear.
                               return {id_, row.table_element, row.id_element, static_cast<std::int64_t>(i + 1),
                                       row.duration, composition_mode_text(row.mode), row.command,
                                       row.validity_time, row.chain, row.validity_day_of_week, row.validity_group,
                                       row.gain_db, row.agc};
                           });
}

// The playout of every channel that plays the composition hears of it: every channel for a
// common one, else the channel whose acronym, or whose compositions' reference channel, is
// the composition's.
CatalogResult<void> CompositionSaving::write_notices() {
    // Without a marker command or without rows nothing is written and the notice count is left as
    // it was.
    if (!save_.marker_command || save_.rows.empty()) return {};
    const NoticeSubject subject{"compositions", tables_.head, id_, save_.channel};
    trail_.count_notices(NUV_TRY(write_change_notices(conn_, channels_, *save_.marker_command, {&subject, 1})));
    return {};
}

CatalogResult<CompositionSaveOutcome> CompositionSaving::run() {
    // A step that fails returns at once and the later ones don't run; undoing what was already
    // written is left to the owner of the transaction.
    NUV_TRY(write_head());
    NUV_TRY(write_rows());
    NUV_TRY(stamp_list_tables(conn_, trail_, tables_, save_.channel, save_.updater));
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
    // The composition's own row is excluded by its ID, and a new one passes 0. Saving composition
    // 12 as "Jingle" ignores row 12 but counts a row 15 named "JINGLE" in the same or the common
    // channel.
    const auto taken = NUV_TRY(pooled->query_i64(
        "SELECT COUNT(*) FROM " + db::quote_ident(tables->head) +
            " WHERE (Channel='' OR Channel=?) AND UPPER(Description)=UPPER(?) AND ID<>?",
        {save.channel, save.description, save.id.value_or(0)}));
    if (taken.value_or(0) > 0) return fail(CatalogError::composed("Descrizione già inserita"));
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    // The body works on the transaction's connection, and an error in it returns before the
    // commit.
    CompositionSaveOutcome outcome = NUV_TRY(save_composition_body(transaction.connection(), *tables, backend.channels(), save));
    // The outcome is returned only once the commit has succeeded, so a caller never gets an id or
    // log line for a save that failed.
    NUV_TRY(transaction.commit());
    return outcome;
}

}  // namespace nuv::catalog::mysql::composition_db
