#pragma once
// The small readings the plain second reading of the generator needs, written out again from
// what they must give rather than taken from src/: an element's validity dates, the three row
// orders, the channel whose rows serve a table, the switches of an ANNOUNCE note, a named
// block's rows and the day it is taken from, a rule field's value and a clock name's date and
// time placeholders. Were the reference to call the production helpers, a fault in one of
// them would show on both sides of the identity tests and pass unseen.
#include "catalog/daily/daily_row.hpp"
#include "catalog/daily/generation_records.hpp"
#include "catalog/daily/schedule_records.hpp"
#include "catalog/tables/row_map.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "generate/params/rule_field_codes.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::generate::reference {

// The date of "validityfrom" or "validityto": eight digits YYYYMMDD as the catalog hands them
// over, or a text that begins YYYY-MM-DD (a DATE or DATETIME text). A missing column, another
// form or a day that does not exist set no bound.
std::optional<domain::Date> validity_day(const catalog::RowMap& row, std::string_view column);

// Orders for stable sorts, texts compared byte by byte (a missing column as the empty text):
// "scheduled" then the "position" number; "title"; "lastplay".
bool scheduled_then_position(const catalog::RowMap& a, const catalog::RowMap& b);
bool by_title(const catalog::RowMap& a, const catalog::RowMap& b);
bool by_lastplay(const catalog::RowMap& a, const catalog::RowMap& b);

// The channel code whose rows serve a table (lower case, without prefix): the channel's
// setting for it when not blank, else the channel's own acronym.
std::string serving_channel(const catalog::ChannelRefs& channel, std::string_view table);
// The codes a channel reads a table's history with: "" first when it uses the common
// channel, then the serving channel.
std::vector<std::string> history_channels(const catalog::ChannelRefs& channel, std::string_view table);
// The codes a channel's candidates come from: its acronym, "" when it uses the common
// channel, then the serving channel when not listed yet.
std::vector<std::string> candidate_channels(const catalog::ChannelRefs& channel, std::string_view table);

// The value of switch `key` ("/S") among the blank-separated words of an ANNOUNCE note's
// switches; a word in double quotes keeps its blanks, two double quotes in it are one.
std::string switch_value(std::string_view switches, std::string_view key);

// The day a block row mirrors its block from (the channel's BLOCKBEGIN notes newest first).
std::optional<domain::Date> block_day(std::span<const catalog::BlockBeginNote> notes, std::string_view name,
                                      std::int64_t block_days, const domain::Date& day);
// The rows after the first "BLOCKBEGIN {name}" up to the next BLOCKEND or BLOCKBEGIN; from
// another day, its ADVSPACE and BREAK notes at a fixed time of day stay behind.
std::vector<catalog::DailyRow> rows_of_block(std::span<const catalog::DailyRow> rows, std::string_view name,
                                             bool from_another_day);

// The element's played length in ms, from its marks, duration and "ignoremark" bits.
std::int64_t played_length(const catalog::RowMap& row);
// A rule field's value of an element row, as text.
std::string field_text(const catalog::RowMap& row, RuleFieldCode code, std::uint8_t string_number);

// A clock's replacement name with its date and time placeholders ("<dd>", "<HH+1>") written
// for that moment.
std::string clock_name_at(std::string_view name, domain::DateTime when);

}  // namespace nuv::generate::reference
