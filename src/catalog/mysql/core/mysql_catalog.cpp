/*
 * Opens the station database, builds the catalog over it and works out the start-up warnings.
 * connect loads the channel list, checks the scope and lists the tables before it constructs a
 * MysqlCatalog, so a failure in one of these steps returns its error and no catalog.
 * compatibility_warnings then runs on the finished backend, and a problem there costs warnings,
 * not the connection.
 */
#include "catalog/mysql/core/mysql_catalog.hpp"

#include "catalog/mysql/core/areas.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/users.hpp"
#include "db/locks.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::catalog::mysql {

// Members are initialised in the order of their declaration, not of this list: backend_ is
// declared first because nearly every area below is made from it.
MysqlCatalog::MysqlCatalog(Backend::Parts parts, ChannelScope scope)
    : backend_(std::move(parts)),
      tables_(make_tables_db(backend_, std::move(scope))),
      elements_(make_elements_db(backend_)),
      filters_(make_filters_db(backend_)),
      clocks_(make_clocks_db(backend_)),
      compositions_(make_compositions_db(backend_)),
      imports_(make_imports_db(backend_)),
      transfers_(make_transfers_db(backend_)),
      playlists_(make_playlists_db(backend_)),
      generation_(make_generation_db(backend_)),
      setup_(make_setup_db(backend_)),
      users_(make_users_db(backend_)),
      schema_swap_(make_schema_swap_db()) {}

CatalogResult<Connected> connect(db::DbSettings settings, ChannelScope scope, CatalogOptions options) {
    db::Pool pool = NUV_TRY(db::config::connect(settings));
    std::vector<db::Channel> channels = NUV_TRY(db::channels::load_channels(pool, settings.prefix));
    // The resolved channel is not kept. The call is there for its failure, which ends the connect
    // before the tables are read.
    if (scope.kind() == ChannelScope::Kind::Channel) NUV_TRY(resolve_channel(channels, scope.acronym()));

    std::vector<std::string> present_tables;
    db::LiteralEscapes escapes = db::LiteralEscapes::Backslash;
    {
        // The block ends the loan of this connection before the pool itself is moved into the
        // backend below.
        db::PooledConnection conn = NUV_TRY(pool.acquire());
        // The pattern is spliced (SHOW takes no parameters) by the rule of the session that
        // reads it; every pooled session sets the same mode, so the rule is kept for the
        // other statements that splice literals.
        escapes = NUV_TRY(db::read_literal_escapes(*conn));
        db::Rows rows = NUV_TRY(conn->query(table_list_statement(settings.prefix, escapes)));
        // table_present lower-cases only the name it looks for, so the names kept here must be in
        // lower case already.
        for (db::Row row : rows) present_tables.push_back(domain::ascii_lower(db::column_text(row, db::ColumnRef(0)).value_or("")));
    }
    Connected connected;
    // settings, pool, channels and scope are moved from here, so whatever still reads them has to
    // stay above.
    connected.catalog = std::make_unique<MysqlCatalog>(
        Backend::Parts{std::move(settings), std::move(pool), std::move(channels), std::move(present_tables),
                       std::move(options), escapes},
        std::move(scope));
    connected.warnings = compatibility_warnings(connected.catalog->backend());
    return connected;
}

std::vector<std::string> compatibility_warnings(Backend& backend) {
    std::vector<std::string> warnings;
    const std::string& prefix = backend.prefix();
    if (!backend.has_table("users"))
        warnings.push_back(fmt::format(
            "attenzione: la tabella {}_users non c'è: nessun utente, si entra senza login", prefix));
    // Without a connection the remaining checks are skipped and the warnings found so far are
    // returned.
    auto conn = backend.pool().acquire();
    if (!conn) return warnings;
    if (backend.has_table("userrights")) {
        // A failed read of the rights gives no warning. With two odd rows the text names the count
        // 2 and quotes the first.
        const auto odd = rights_read_as_full(**conn, fmt::format("{}_userrights", prefix));
        if (odd && !odd->empty())
            warnings.push_back(fmt::format("attenzione: {} diritti in {}_userrights hanno un valore diverso da 0, 1 "
                                           "e 2 e valgono come accesso pieno, per esempio {}",
                                           odd->size(), prefix, odd->front()));
    }
    // LIMIT 0 fetches no rows: the statement only shows whether the table can be read. An error
    // other than a missing table stays silent, as it does not prove that locking is off.
    const auto lock_table = (*conn)->query(fmt::format("SELECT 1 FROM {} LIMIT 0", db::locks::kTable));
    if (!lock_table && lock_table.error().has_sqlstate(db::kNoSuchTable))
        warnings.push_back(fmt::format("attenzione: la tabella {} non c'è: i record non vengono bloccati "
                                       "e due utenti possono modificare lo stesso elemento insieme",
                                       db::locks::kTable));
    return warnings;
}

}  // namespace nuv::catalog::mysql
