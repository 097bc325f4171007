/*
 * Answers catalog requests from the channel and table lists held in memory and from the database.
 * Larger jobs go to the free functions of the backend's modules, many of which receive the catalog
 * itself and draw the pool, prefix and lists from it; small queries run here on a borrowed
 * connection. Methods returning a CatalogResult pass failures on, while those returning an
 * optional, a bool or nothing swallow them. connect() must gather the lists before it can build
 * the object, and then prints the start-up warnings.
 */
#include "catalog/mysql/mysql_catalog.hpp"

#include "catalog/channel_refs.hpp"
#include "catalog/detail_tables.hpp"
#include "catalog/mysql/channel_rules.hpp"
#include "catalog/mysql/delete_elements.hpp"
#include "catalog/mysql/filter_db.hpp"
#include "catalog/mysql/sheet_db/element_codes.hpp"
#include "catalog/mysql/sheet_db/element_reader.hpp"
#include "catalog/mysql/sheet_db/element_save.hpp"
#include "catalog/mysql/sheet_db/new_element.hpp"
#include "catalog/mysql/table_names.hpp"
#include "catalog/mysql/table_reader.hpp"
#include "catalog/mysql/users_db.hpp"
#include "db/locks.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <cstdio>

namespace nuv::catalog::mysql {

// Members are initialised in the order the class declares them, whatever the order here. tables_
// reads parts.present_tables and settings_.prefix, so it has to be declared after settings_ and
// before present_tables_, which moves that list away.
MysqlCatalog::MysqlCatalog(Parts parts)
    : settings_(std::move(parts.settings)),
      channels_(std::move(parts.channels)),
      tables_(catalog_tables(settings_.prefix, parts.present_tables)),
      present_tables_(std::move(parts.present_tables)),
      scope_(std::move(parts.scope)),
      translator_(std::move(parts.options.translator)),
      length_zeroes_(parts.options.length_zeroes),
      pool_(std::move(parts.pool)) {}

std::vector<TableInfo> MysqlCatalog::tables() const { return tables_; }

std::vector<ChannelChoice> MysqlCatalog::channel_choices() const {
    // The two fixed choices use the same codes that resolve_channel() returns when no single
    // channel is selected.
    std::vector<ChannelChoice> choices = {{"ALL", "<Tutti>"}, {"CMN", "<Comune>"}};
    for (const auto& channel : channels_) choices.push_back({channel.acronym, channel.name});
    return choices;
}

std::string MysqlCatalog::current_channel() const { return scope_.code(); }

// Empty when the name matches no selection. A single channel gives its own acronym as the code, a
// wider selection "CMN" or "ALL".
std::optional<ResolvedChannel> MysqlCatalog::resolve_channel(std::string_view channel) const {
    auto selection = mysql::resolve_channel(channels_, channel);
    if (!selection) return std::nullopt;
    ResolvedChannel resolved;
    const db::Channel* flags = selection->channel;
    if (flags) resolved.code = flags->acronym;
    else resolved.code = selection->common_only ? "CMN" : "ALL";
    // "ALL" and "CMN" have no settings of their own, so kind and length format come from the first
    // channel while the code stays as set above. With no channels at all, the defaults of
    // ResolvedChannel remain.
    if (!flags && !channels_.empty()) flags = &channels_.front();
    if (!flags) return resolved;
    // Type 0 is radio, 1 music television, and any other number television. A channel of type 2
    // with length_format 1 gives Tv with FramePal; one of type 0 with the same length_format keeps
    // the default format, since frames apply to the television kinds alone.
    resolved.kind = flags->type == 0 ? ChannelKind::Radio : flags->type == 1 ? ChannelKind::TvMusic : ChannelKind::Tv;
    if (flags->type != 0 && flags->length_format == 1) resolved.length_format = domain::LengthFormat::FramePal;
    if (flags->type != 0 && flags->length_format == 2) resolved.length_format = domain::LengthFormat::FrameNtsc;
    return resolved;
}

CatalogResult<grid::GridData> MysqlCatalog::read_table(std::string_view table, std::string_view channel) {
    NUV_TRY(check_table(tables_, table));
    return mysql::read_table(*this, table, channel, std::nullopt);
}

// The table named is the parent; the rows come from its child table, narrowed to the given parent
// by the key column. It fails as unknown in two cases: the parent has no child table defined, or
// the child is not in this database, and then the error names the child.
CatalogResult<grid::GridData> MysqlCatalog::read_detail_table(std::string_view table, std::int64_t parent,
                                                              std::string_view channel) {
    const auto group = table_group_columns(table);
    if (!group) return fail(CatalogError::unknown_table(std::string(table)));
    if (!table_exists(settings_.prefix, present_tables_, group->child_table))
        return fail(CatalogError::unknown_table(group->child_table));
    return mysql::read_table(*this, group->child_table, channel, DetailKey{group->key_column, parent});
}

std::optional<domain::DateTime> MysqlCatalog::last_update(std::string_view table, std::string_view channel) {
    // The cache is handed the time and a way to read all the stamps, rather than the stamps
    // themselves. The steady clock keeps its timing apart from changes to the system's date.
    const auto& stamps = stamps_.stamps(std::chrono::steady_clock::now(),
                                        [this] { return db::last_update::read_all(pool_); });
    const std::string sql_table = fmt::format("{}_{}", settings_.prefix, domain::ascii_lower(table));
    auto selection = mysql::resolve_channel(channels_, channel);
    if (!selection) return std::nullopt;
    // One channel has its own stamp for the table; for "ALL" and "CMN" alike the latest one of the
    // table is taken.
    if (selection->channel) return db::last_update::stamp_for(stamps, sql_table, selection->channel->acronym);
    return db::last_update::latest_for_table(stamps, sql_table);
}

CatalogResult<RightsSnapshot> MysqlCatalog::users_and_rights() {
    db::PooledConnection conn = NUV_TRY(pool_.acquire());
    return read_users_and_rights(*conn, settings_.prefix, present_tables_);
}

// Empty when the source table is absent, when no row has the id, and when the query fails. A row
// whose Path is NULL gives an empty text instead, so the caller can tell it from a missing row.
std::optional<std::string> MysqlCatalog::source_path(std::int64_t source_id) {
    if (!table_exists(settings_.prefix, present_tables_, "source")) return std::nullopt;
    // The return type is spelled out because the lambda returns both an error, through NUV_TRY,
    // and two forms of optional, which could not be deduced as one type.
    auto path = db::with_connection(pool_, [&](db::Connection& conn) -> db::DbResult<std::optional<std::string>> {
        db::Rows rows = NUV_TRY(conn.query(
            fmt::format("SELECT Path FROM {} WHERE ID=?", table_sql_name(settings_.prefix, "source")), {source_id}));
        if (!rows.next()) return std::optional<std::string>();
        return std::optional<std::string>(db::column_text(rows.row(), "Path").value_or(""));
    });
    return path ? std::move(path).value() : std::nullopt;
}

CatalogResult<std::optional<ElementRecord>> MysqlCatalog::read_element(std::string_view table, std::int64_t id,
                                                                       std::string_view channel) {
    return sheet_db::read_element(*this, table, id, channel);
}

CatalogResult<ElementRecord> MysqlCatalog::new_element(const NewElementRequest& request) {
    return sheet_db::new_element(*this, request);
}

// A record's lock names the record by its table's SQL name; a key names itself, with the id 1.
CatalogResult<LockOutcome> MysqlCatalog::lock_record(std::string_view table, std::int64_t id,
                                                     std::string_view lock_name) {
    // NUV_TRY unwraps the database result, so a failure leaves as a catalog error and a lock held
    // by someone else can still be told through the outcome.
    return NUV_TRY(db::locks::lock(pool_, table_name(table), id, lock_name));
}

// Table, id and lock name must be those given to lock_record(). The result is dropped, so a caller
// never learns that the release failed.
void MysqlCatalog::unlock_record(std::string_view table, std::int64_t id, std::string_view lock_name) {
    (void)db::locks::unlock(pool_, table_name(table), id, lock_name);
}

CatalogResult<LockOutcome> MysqlCatalog::lock_key(std::string_view key, std::string_view lock_name) {
    return NUV_TRY(db::locks::lock(pool_, key, 1, lock_name));
}

void MysqlCatalog::unlock_key(std::string_view key, std::string_view lock_name) {
    (void)db::locks::unlock(pool_, key, 1, lock_name);
}

// Frees record locks and key locks alike, since both are taken through db::locks under a lock
// name.
void MysqlCatalog::release_locks(std::string_view lock_name) { (void)db::locks::unlock_all(pool_, lock_name); }

CatalogResult<std::string> MysqlCatalog::last_code() {
    return NUV_TRY(db::with_connection(
        pool_, [&](db::Connection& conn) { return sheet_db::read_last_code(conn, table_name("parameters")); }));
}

CatalogResult<void> MysqlCatalog::set_last_code(std::string_view code, std::string_view lock_name) {
    db::PooledConnection conn = NUV_TRY(pool_.acquire());
    // Two ways to fail: a database error leaves through NUV_TRY, while a plain false means the
    // code was not stored and becomes an error asking the user to try again.
    if (!NUV_TRY(sheet_db::store_last_code(*conn, table_name("parameters"), code, lock_name)))
        return fail(CatalogError::database("ultimo codice in uso da un altro computer, riprovare"));
    return {};
}

CatalogResult<EditOutcome> MysqlCatalog::save_element(const ElementSave& request) {
    return sheet_db::save_element(*this, request);
}

CatalogResult<DeleteOutcome> MysqlCatalog::delete_elements(const DeleteRequest& request) {
    return mysql::delete_elements(*this, request);
}

std::string MysqlCatalog::translate(std::string_view text) const {
    // The test is needed because calling an empty std::function throws.
    return translator_ ? translator_(text) : std::string(text);
}

// With the prefix "abc", "Shows" gives "abc_shows". It doesn't look whether such a table exists.
// Record locks are filed under this text, so changing its form would stop new locks from meeting
// those already held.
std::string MysqlCatalog::table_name(std::string_view table) const {
    return fmt::format("{}_{}", settings_.prefix, domain::ascii_lower(table));
}

// False also covers an unknown table and a failed query, so it means that no user was found, not
// that there is none.
bool MysqlCatalog::count_file_users(std::string_view table, std::string_view file_name) {
    if (!check_table(tables_, table)) return false;
    auto count = db::with_connection(pool_, [&](db::Connection& conn) {
        return conn.query_i64(fmt::format("SELECT COUNT(*) FROM {} WHERE Filename=? OR Filename LIKE ?",
                                          table_sql_name(settings_.prefix, domain::ascii_lower(table))),
                              {file_name, file_name_pattern(file_name)});
    });
    return count && count->value_or(0) > 0;
}

CatalogResult<std::optional<Filter>> MysqlCatalog::read_filter(std::int64_t id) {
    return filter_db::load_filter(*this, id);
}

std::string MysqlCatalog::database_name() const { return settings_.schema; }

void MysqlCatalog::reload_channels() {
    // If the load fails, the old list stays in use. If it succeeds, pointers to the old list's
    // channels no longer hold, so a resolved selection must not be kept across this call. The
    // table lists are not read again.
    if (auto channels = db::channels::load_channels(pool_, settings_.prefix)) channels_ = std::move(channels).value();
}

void MysqlCatalog::set_length_zeroes(bool length_zeroes) { length_zeroes_ = length_zeroes; }

// Empty for an unknown channel and for "ALL" or "CMN". For a single channel, the reference set for
// this table wins, and its own acronym serves when the table has no such setting or the channel
// leaves it unset.
std::optional<std::string> MysqlCatalog::ref_channel(std::string_view channel, std::string_view table) const {
    auto selection = mysql::resolve_channel(channels_, channel);
    if (!selection || !selection->channel) return std::nullopt;
    if (const auto setting = ref_channel_field(table)) {
        if (auto ref = ref_setting(*selection->channel, *setting)) return ref;
    }
    return selection->channel->acronym;
}

CatalogResult<std::unique_ptr<MysqlCatalog>> connect(db::DbSettings settings, ChannelScope scope,
                                                     CatalogOptions options) {
    db::Pool pool = NUV_TRY(db::config::connect(settings));
    std::vector<db::Channel> channels = NUV_TRY(db::channels::load_channels(pool, settings.prefix));
    // Only the failure matters here: a scope naming a channel that is not in the list stops the
    // start, and the selection found is thrown away.
    if (scope.kind() == ChannelScope::Kind::Channel) NUV_TRY(resolve_channel(channels, scope.acronym()));

    std::vector<std::string> present_tables;
    {
        // The inner block gives the connection back before the pool is moved into the catalog
        // below.
        db::PooledConnection conn = NUV_TRY(pool.acquire());
        // The pattern is spliced (SHOW takes no parameters) by the rule of the session that reads it.
        const db::LiteralEscapes escapes = NUV_TRY(db::read_literal_escapes(*conn));
        db::Rows rows = NUV_TRY(conn->query(table_list_statement(settings.prefix, escapes)));
        // Lower-cased once here, because the catalog builds its own table names in lower case.
        for (db::Row row : rows) present_tables.push_back(domain::ascii_lower(db::column_text(row, db::ColumnRef(0)).value_or("")));
    }
    // settings and pool are moved away here, so every step that needs the prefix or a connection
    // has to come before.
    auto catalog = std::make_unique<MysqlCatalog>(MysqlCatalog::Parts{std::move(settings), std::move(pool),
                                                                      std::move(channels), std::move(present_tables),
                                                                      std::move(scope), std::move(options)});
    // Warnings don't stop the start; the catalog is returned all the same.
    for (const auto& warning : compatibility_warnings(*catalog)) fmt::print(stderr, "{}\n", warning);
    return catalog;
}

std::vector<std::string> compatibility_warnings(MysqlCatalog& catalog) {
    std::vector<std::string> warnings;
    const std::string& prefix = catalog.prefix();
    if (!table_exists(prefix, catalog.present_tables(), "users"))
        warnings.push_back(fmt::format(
            "attenzione: la tabella {}_users non c'è: nessun utente, si entra senza login", prefix));
    auto conn = catalog.pool().acquire();
    // The remaining checks need the database. Without a connection the warnings found so far are
    // returned, and the failure itself is not reported.
    if (!conn) return warnings;
    if (table_exists(prefix, catalog.present_tables(), "userrights")) {
        // The message gives the number of odd values and the first as an example. If the check
        // itself fails, nothing is added.
        const auto odd = rights_read_as_full(**conn, fmt::format("{}_userrights", prefix));
        if (odd && !odd->empty())
            warnings.push_back(fmt::format("attenzione: {} diritti in {}_userrights hanno un valore diverso da 0, 1 "
                                           "e 2 e valgono come accesso pieno, per esempio {}",
                                           odd->size(), prefix, odd->front()));
    }
    // LIMIT 0 fetches no row: the query is run just to see whether the server knows the table. Any
    // error other than a missing table is passed over, as it doesn't show that locking is absent.
    const auto lock_table = (*conn)->query(fmt::format("SELECT 1 FROM {} LIMIT 0", db::locks::kTable));
    if (!lock_table && lock_table.error().has_sqlstate(db::kNoSuchTable))
        warnings.push_back(fmt::format("attenzione: la tabella {} non c'è: i record non vengono bloccati "
                                       "e due utenti possono modificare lo stesso elemento insieme",
                                       db::locks::kTable));
    return warnings;
}

}  // namespace nuv::catalog::mysql
