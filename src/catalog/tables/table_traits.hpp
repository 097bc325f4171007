#pragma once
// Named questions about a catalog table, answered from the one table of tables
// (table_traits.def): code asks these rather than keeping its own list of table names.

#include <optional>
#include <string_view>

namespace nuv::catalog {

// The channel setting naming the channel whose rows of `table` a channel uses (RefChannel_Songs
// for songs...); none for a table without one. `table` is the table's own name in any ASCII case.
std::optional<std::string_view> ref_channel_setting(std::string_view table);

// The channel setting through which a filter reads the rows of `table`; none for a table without
// one. The name is compared exactly, as a filter's table is stored in lower case.
std::optional<std::string_view> filter_ref_channel_setting(std::string_view table);

// Whether a save of a record of `table` writes the user and the time into its String20 column
// (dcp, announces, voiceover, songs, clips); `table` in any ASCII case.
bool stamps_writer(std::string_view table);

}  // namespace nuv::catalog
