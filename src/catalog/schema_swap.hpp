#pragma once
// The statements of a restore through a scratch schema, and of the cleanup of the scratch
// schemas a stopped restore left: the area catalog.schema_swap(). The engine's database module
// does the rest of the work (the backup read and checked, the client programs, the safety
// dump, the messages); the MySQL backend's area is mysql/restore_db/schema_swap_db.hpp.
//
// The mysql client that loads a backup logs in as a user of the restore's own, made by these
// statements just before the load and dropped after it: it reaches the scratch schema and
// nothing else (no global privilege, so neither FILE nor another schema's tables, nor GRANT
// OPTION), so that whatever the backup holds, the database itself keeps it inside the scratch
// schema. Its name is the scratch schema's, which ties a login left by a stopped server to the
// scratch schema the next start drops; its host is the one the settings' own connection comes
// from (USER()), where the client connects from too.
//
// These are the catalog's only operations that a worker thread may call, and they are made so:
// each opens a connection of its own from the settings it is given and closes it before it
// returns, and touches nothing of the catalog (not its pool, which only the engine thread uses,
// unlocked, and whose connections the engine's requests need while a restore runs; nor its
// table list or stamps). The area is shared, not lent, because a restore's worker is detached
// and may still run when the engine and its catalog are gone.

#include "catalog/catalog_error.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nuv::db {
struct DbSettings;
}

namespace nuv::catalog {

// "{live}_ripristino_{hex}", all in lower case: the name of a restore's scratch schema, from
// eight hexadecimal digits chosen at random.
std::string scratch_schema_name(std::string_view live, std::string_view hex);
// Whether the name is exactly one scratch_schema_name makes for the live schema: no other
// schema of the server is a restore's.
bool is_scratch_schema_of(std::string_view name, std::string_view live);

// A schema object that RENAME TABLE cannot move to another schema.
struct UnmovableObject {
    enum class Kind : unsigned char { View, Trigger, Routine, Event, TableWithTrigger };
    Kind kind = Kind::View;
    std::string name;

    friend bool operator==(const UnmovableObject&, const UnmovableObject&) = default;
};

// What the swap did: the loaded tables its one RENAME TABLE was to put in the live schema
// (the others stayed where they are, the live one being the backup's already) and, when the
// statement failed, the server's text.
struct TableSwap {
    std::vector<std::string> moved;
    std::optional<std::string> failure;
};

// A scratch schema dropped at start, or the server's text of why it was not; and whether a
// restore's login of it was found and dropped with it.
struct SchemaDrop {
    std::string name;
    std::optional<std::string> failure;
    bool login_dropped = false;
};

// The restore's own database user.
struct RestoreLogin {
    std::string user;  // the scratch schema's name
    std::string host;  // where the settings' own connection comes from

    friend bool operator==(const RestoreLogin&, const RestoreLogin&) = default;
};

// The privileges a restore's login gets on its scratch schema: what loading a dump takes (its
// DROP TABLE, CREATE TABLE, LOCK TABLES, ALTER TABLE ... KEYS and INSERT), and no more.
inline constexpr std::string_view kRestoreLoginPrivileges = "SELECT, INSERT, CREATE, DROP, ALTER, LOCK TABLES";

// What the settings' user lacks to make a restore's login: the CREATE USER privilege, or the
// GRANT OPTION (with kRestoreLoginPrivileges) on the scratch schema.
enum class LackedPrivilege : unsigned char { CreateUser, GrantOption };

// The login made, or the privilege the settings' user lacks to make it.
using RestoreLoginMade = std::variant<RestoreLogin, LackedPrivilege>;

// Every operation opens its connection from `settings` (the schema in them is only where the
// connection starts); its failures carry the server's or the client's text unchanged.
class SchemaSwap {
public:
    // The server's version as SELECT VERSION() gives it ("" when no row).
    virtual CatalogResult<std::string> server_version(const db::DbSettings& settings) = 0;

    // Creates the scratch schema with the live schema's character set and collation.
    virtual CatalogResult<void> create_scratch_schema(const db::DbSettings& settings, std::string_view live,
                                                      std::string_view scratch) = 0;
    // Drops the schema and what it holds; none there is no failure.
    virtual CatalogResult<void> drop_schema(const db::DbSettings& settings, std::string_view schema) = 0;

    // The schema's base tables; and every table of it, views too.
    virtual CatalogResult<std::vector<std::string>> base_tables(const db::DbSettings& settings,
                                                                std::string_view schema) = 0;
    virtual CatalogResult<std::vector<std::string>> all_tables(const db::DbSettings& settings,
                                                               std::string_view schema) = 0;

    // What the loaded schema holds besides base tables: views, triggers, stored routines and
    // events.
    virtual CatalogResult<std::vector<UnmovableObject>> unmovable_objects(const db::DbSettings& settings,
                                                                          std::string_view schema) = 0;
    // The live objects the swap would have to move away and cannot: views named as a loaded
    // table and tables with triggers of those names. `loaded` in lower case.
    virtual CatalogResult<std::vector<UnmovableObject>> live_objects_in_the_way(const db::DbSettings& settings,
                                                                                std::string_view live,
                                                                                const std::set<std::string>& loaded) = 0;

    // One RENAME TABLE: every live table the backup replaces into the scratch schema under a
    // name the backup does not use, every loaded table into the live schema. A loaded table
    // that is empty, and empty in the live schema with the same CREATE TABLE statement, stays
    // where it is (held with read locks until the statement is over); the others' pages are
    // written to disk first, so that the statement, while it holds every live table, waits only
    // for its renames. `live_tables` in lower case. A failure before the statement moved
    // nothing.
    virtual CatalogResult<TableSwap> swap_tables(const db::DbSettings& settings, std::string_view live,
                                                 std::string_view scratch, const std::vector<std::string>& loaded,
                                                 const std::set<std::string>& live_tables) = 0;

    // Makes the restore's login for the scratch schema, with the password given (which only the
    // client that loads is told). When the server refuses for a missing privilege, the login is
    // not there (one made before its GRANT was refused is dropped again) and the answer names
    // the privilege; any other failure is an error, after which a login may be left.
    virtual CatalogResult<RestoreLoginMade> create_restore_login(const db::DbSettings& settings, std::string_view scratch,
                                                                 std::string_view password) = 0;
    // Drops the login; one that is not there is no failure.
    virtual CatalogResult<void> drop_restore_login(const db::DbSettings& settings, const RestoreLogin& login) = 0;

    // Drops the live schema's scratch schemas (is_scratch_schema_of) that no connection uses,
    // waiting at most 5 s for a lock on each, each after its restore's login when one is left:
    // a scratch schema in use is a restore still loading, by another server on the same
    // database, and that restore's to drop. One whose login could not be dropped stays, for
    // the next start. A failure: nothing was read.
    virtual CatalogResult<std::vector<SchemaDrop>> drop_left_scratch_schemas(const db::DbSettings& settings) = 0;

protected:
    // Shared through the base (std::shared_ptr keeps the derived deleter), never deleted
    // through it.
    ~SchemaSwap() = default;
};

// The area on a catalog with no database behind it: there is no server to restore into, so
// every statement is refused with kReadOnly, and no scratch schema is left to drop.
class ReadOnlySchemaSwap final : public SchemaSwap {
public:
    CatalogResult<std::string> server_version(const db::DbSettings&) override { return fail(read_only_error()); }
    CatalogResult<void> create_scratch_schema(const db::DbSettings&, std::string_view, std::string_view) override {
        return fail(read_only_error());
    }
    CatalogResult<void> drop_schema(const db::DbSettings&, std::string_view) override { return fail(read_only_error()); }
    CatalogResult<std::vector<std::string>> base_tables(const db::DbSettings&, std::string_view) override {
        return fail(read_only_error());
    }
    CatalogResult<std::vector<std::string>> all_tables(const db::DbSettings&, std::string_view) override {
        return fail(read_only_error());
    }
    CatalogResult<std::vector<UnmovableObject>> unmovable_objects(const db::DbSettings&, std::string_view) override {
        return fail(read_only_error());
    }
    CatalogResult<std::vector<UnmovableObject>> live_objects_in_the_way(const db::DbSettings&, std::string_view,
                                                                        const std::set<std::string>&) override {
        return fail(read_only_error());
    }
    CatalogResult<TableSwap> swap_tables(const db::DbSettings&, std::string_view, std::string_view,
                                         const std::vector<std::string>&, const std::set<std::string>&) override {
        return fail(read_only_error());
    }
    CatalogResult<RestoreLoginMade> create_restore_login(const db::DbSettings&, std::string_view, std::string_view) override {
        return fail(read_only_error());
    }
    CatalogResult<void> drop_restore_login(const db::DbSettings&, const RestoreLogin&) override {
        return fail(read_only_error());
    }
    CatalogResult<std::vector<SchemaDrop>> drop_left_scratch_schemas(const db::DbSettings&) override {
        return std::vector<SchemaDrop>();
    }
};

}  // namespace nuv::catalog
