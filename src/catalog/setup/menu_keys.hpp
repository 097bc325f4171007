#pragma once
// The menu keys: every table, form and tool is guarded by the key of the desktop program's
// menu entry that opens the same thing (MENU-DB-SONGS...). The 53 keys with the parts of
// their captions, and the properties a rights row of a key has; the properties are rules on
// the key's text, so that they also answer for texts outside the table.

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog::setup {

// The caller's translation of an untranslated (English) text into the user's language.
using Translate = std::function<std::string(std::string_view)>;

struct MenuKey {
    std::string_view key;
    // Untranslated, joined by menu_caption; unused parts are empty. A part "-" is a
    // separator written as it is.
    std::array<std::string_view, 4> caption_parts;
};

// The 53 keys in the order the rights form offers them.
std::span<const MenuKey> menu_keys();

// One of the 53 keys, compared with ASCII letters folded.
bool is_menu_key(std::string_view key);

// Keys closed to users of type "I" whatever their rights rows say: the schedule and the
// setup of the station.
bool denied_to_type_i(std::string_view key);

// Whether a right on the key may be "read only" (2) as well as "not permitted" (1): not for
// the exports nor for the tools, but for the recycle bin.
bool allows_read_only(std::string_view key);

// Whether the key's rights rows are held per channel; for the others the row's channel is
// empty (the device manager, the alternatives, the database export and most of the setup).
bool is_channel_right(std::string_view key);

// Whether a rights row of the key may leave its channel empty: all but MENU-CHANNELS.
bool channel_optional(std::string_view key);

// The caption of a key, its parts translated and joined: "Database : Songs",
// "Schedule : Scheduler - Export". A key outside the table is its own caption, untranslated.
std::string menu_caption(std::string_view key, const Translate& translate);

}  // namespace nuv::catalog::setup
