#pragma once
// Users and their rights as the catalog reads them, whole, from the users and userrights
// tables that the desktop program shares. The engine keeps the snapshot and asks
// setup::has_right every rights question.

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::catalog {

struct UserAccount {
    std::string user;
    std::string password;   // as stored in Pwd
    std::string user_type;  // such as "M"; "I" is the restricted type
};

struct UserRight {
    std::string user;
    std::string channel;    // empty for a right valid on every channel
    std::string operation;  // a menu key such as MENU-SCHEDULE-DAILY
    // 0 full use, 1 refused, 2 read only; stored values other than 1 and 2 read as 0.
    std::uint8_t level = 0;
};

struct RightsSnapshot {
    std::vector<UserAccount> users;  // by user name
    std::vector<UserRight> rights;   // by user, channel, operation
};

// Who may edit a clock: from the clock-users query, with the rights deciding where the
// clock's own table does not.
struct UserClockRight {
    std::string user;
    std::int64_t user_id = 0;
    bool may_edit = false;
};

}  // namespace nuv::catalog
