#pragma once
// The setup tables of the station (users, channels, sources, colours, default graphics and
// mixes, properties, user rights, lookup tables) as the setup sheets save them: the area
// catalog.setup(). Records in catalog/setup/setup_records.hpp; the MySQL backend's area is
// mysql/setup_db/setup_db.cpp.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/setup/setup_records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuv::catalog {

class SetupAndUsers {
public:
    // Inserts the record, or updates the row of its id, after the checks that keep the table
    // consistent (required fields, duplicates, a row deleted meanwhile), in one transaction
    // with the table's change stamps; a refusal or a failure writes nothing. Values are bound;
    // the outcome carries one log line, in which a user's password shows as '***'.
    virtual CatalogResult<EditOutcome> save_setup_record(const SetupRecord& record) = 0;

    // The smallest ID of the user's rights row of the operation on the channel (a NULL
    // channel matches ""), so that a copy of rights updates it instead of adding another.
    virtual CatalogResult<std::optional<std::int64_t>> user_right_id(std::string_view user, std::string_view operation,
                                                                     std::string_view channel) = 0;

    // Whether the channel takes part in the desktop program's database export: 1 yes, 2
    // without the common channel's rows, 0 no (also for an unknown channel or a failed read).
    virtual int hosmer_mode(std::string_view acronym) = 0;

    // Owned through the interface by the catalog that holds the area.
    virtual ~SetupAndUsers() = default;
};

// The area on a catalog with no database behind it: a save is refused with kReadOnly, there
// are no rights rows, and no channel takes part in the export.
class ReadOnlySetup : public SetupAndUsers {
public:
    CatalogResult<EditOutcome> save_setup_record(const SetupRecord&) override { return fail(read_only_error()); }
    CatalogResult<std::optional<std::int64_t>> user_right_id(std::string_view, std::string_view,
                                                             std::string_view) override {
        return std::optional<std::int64_t>();
    }
    int hosmer_mode(std::string_view) override { return 0; }
};

}  // namespace nuv::catalog
