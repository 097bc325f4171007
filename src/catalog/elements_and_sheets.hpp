#pragma once
// The catalog's elements (the records of the library tables) and their sheets: reading one
// element with what hangs from it, the starting record of a new one with its code, the
// record locks that keep two editors apart, the last code of the code sequence, the save of
// one element, and deletion. Records in catalog/element_records.hpp and catalog/deletion.hpp.

#include "catalog/catalog_error.hpp"
#include "catalog/deletion.hpp"
#include "catalog/element_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <string_view>

namespace nuv::catalog {

class ElementsAndSheets {
public:
    // The element's row with its artists, events, segments, scheduling periods and packet;
    // none when no row of that id is in the channel's view (not an error).
    virtual CatalogResult<std::optional<ElementRecord>> read_element(std::string_view table, std::int64_t id,
                                                                     std::string_view channel) = 0;
    // The starting values of a new element of the table, with a new code; nothing is written
    // but the code sequence's last code.
    virtual CatalogResult<ElementRecord> new_element(const NewElementRequest& request) = 0;

    // Record locks, shared with the desktop program and the playout system: a lock names its
    // holder and keeps everyone else's sheet of the record read-only. Opening never waits.
    virtual CatalogResult<LockOutcome> lock_record(std::string_view table, std::int64_t id,
                                                   std::string_view lock_name) = 0;
    // Removes a lock the caller took (lock_record answered LockAcquired) and only that: the
    // statement names the holder too, so a read-only sheet closing never frees a lock of
    // another program. Failures are dropped.
    virtual void unlock_record(std::string_view table, std::int64_t id, std::string_view lock_name) = 0;
    // The same for a named resource (a key instead of a table and record).
    virtual CatalogResult<LockOutcome> lock_key(std::string_view key, std::string_view lock_name) = 0;
    virtual void unlock_key(std::string_view key, std::string_view lock_name) = 0;
    // Removes every lock of the holder (left behind by an earlier run). Failures are dropped.
    virtual void release_locks(std::string_view lock_name) = 0;

    // The code sequence's last code handed out; empty when none is stored.
    virtual CatalogResult<std::string> last_code() = 0;
    // Sets the last code under the sequence's lock; refused when another computer holds the
    // lock for a whole second.
    virtual CatalogResult<void> set_last_code(std::string_view code, std::string_view lock_name) = 0;

    // Writes one element with the lists the request carries, its change notices and change
    // stamps in one transaction: a refusal or a failure leaves every table as it was.
    virtual CatalogResult<EditOutcome> save_element(const ElementSave& request) = 0;

    // Deletes the records with their link rows in one transaction, leaving out the ones
    // locked by another computer or still in use; Database for a table without deletion rules.
    virtual CatalogResult<DeleteOutcome> delete_elements(const DeleteRequest& request) = 0;

protected:
    // Used through a reference, never owned through it (see TablesAndChannels).
    ~ElementsAndSheets() = default;
};

}  // namespace nuv::catalog
