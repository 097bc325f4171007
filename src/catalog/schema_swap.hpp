#pragma once
// The statements of a restore through a scratch schema, and of the cleanup of the scratch
// schemas a stopped restore left: the area catalog.schema_swap(). The engine's database module
// does the rest of the work (the backup read and checked, the client programs, the safety
// dump, the messages); the MySQL backend's area is made in mysql/restore_db/schema_swap_db.cpp.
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

#include "catalog/area_operations.hpp"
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
    // Owned through the interface by the catalog that holds the area, and shared with a
    // restore's detached worker.
    virtual ~SchemaSwap() = default;

    // The operations are the rows of schema_swap.def. On a catalog with no database behind it there is
    // no server to restore into, so every statement is refused with kReadOnly, and no scratch schema
    // is left to drop.
#define NUV_AREA_OPERATIONS "catalog/schema_swap.def"
#include "catalog/read_only_operations.inc"
};

}  // namespace nuv::catalog
