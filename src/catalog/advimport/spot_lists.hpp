#pragma once
// The commercial lists that traffic systems hand the station, one per broadcast day: which
// spots run in which break. Two formats exist, named as the import reports them:
//
// - `Etere`: fixed columns, one spot a line, ended by a trailer line whose character 4 is
//   "T" (a list the system joined itself ends with "9999T000001"). Its name is the day as
//   YYYY-MM-DD, or the same behind "Zut_FileJoin_". Lines carry their own day (characters
//   5-10), so one text may hold several days: the line operations below cut it by day.
// - `Lista`: comma-separated records; a line beginning "20" opens a break (20,"HH:MM...),
//   one beginning "21" closes it, any other is a spot. Its name begins with the day as
//   dd?mm?yy.
//
// The daily export's folder scan calls a `Lista` a daily list and an `Etere` a multi-day
// list: it cuts the latter into per-day files with group_etere_lines_by_date, joins those
// with etere_spot_lines, reads the day keys with ddmmyy_date and the joined files' names
// with etere_list_date.
//
// Pure text work: the callers read and decode the files and write what comes of them.
// Nothing here fails: a line that does not fit is skipped, a name without a valid date gives
// spots without date. Lines are cut at LF with one trailing CR dropped, and empty lines are
// ignored everywhere. Positions count characters (a byte that starts no well-formed UTF-8
// character counts as one), from 0; a field that reaches beyond the end of its line is
// absent, never shortened. Numbers in dates and areas are read with the desktop program's
// Val, so lists read here as they read there.

#include "domain/date.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::advimport {

enum class AdvListFormat : std::uint8_t { Lista = 0, Etere = 1 };

// One spot of a list. All spots read from one list carry the same date.
struct AdvSpot {
    std::string time;         // the break's time as four characters HHMM, as written (not
                              // checked); empty for a spot outside any break
    std::string code;         // the commercial's code
    std::string file;         // the media file name: always the code
    std::string title;
    std::string area;         // `Lista` only: the area number in decimal
    std::string certificate;  // `Lista` only
    std::optional<domain::Date> date;  // the broadcast day from the list's name

    friend bool operator==(const AdvSpot&, const AdvSpot&) = default;
};

// The lines of a fixed-column list that share one day field (characters 5-10).
struct EtereDateGroup {
    std::string key;                 // the six characters of the day field
    std::vector<std::string> lines;  // whole, in file order, without their CR

    friend bool operator==(const EtereDateGroup&, const EtereDateGroup&) = default;
};

// The format of a list from its file name (without extension) and its text; none when the
// text is no list. A first line of the form 20,"..." decides alone: `Lista` when its
// character 6 is ":" and the name's date is in 2011 or later, else no list. Otherwise the
// first line must carry numbers in characters 0-3 and 5-10 and the last line must be a
// trailer for `Etere`.
std::optional<AdvListFormat> detect_list_format(std::string_view name, std::string_view text);

// The spots of a list in line order, dated by its name.
std::vector<AdvSpot> read_adv_list(AdvListFormat format, std::string_view name, std::string_view text);

// The lines of a fixed-column list grouped by their day field: groups in order of first
// appearance, lines in file order. Trailer lines and lines shorter than 11 characters are
// left out.
std::vector<EtereDateGroup> group_etere_lines_by_date(std::string_view text);

// The spot lines of a fixed-column list, whole and in order: the lines of at least five
// characters whose character 4 is not "T".
std::vector<std::string> etere_spot_lines(std::string_view text);

// A day written DDMMYY in the first six bytes (year 2000 + YY); none when the text is
// shorter, when byte 2, 4 or 6 falls inside a multi-byte character or when the day is not
// in the calendar.
std::optional<domain::Date> ddmmyy_date(std::string_view text);

// The day of a fixed-column list's name: YYYY-MM-DD, alone or behind "Zut_FileJoin_"
// (compared byte for byte); none for any other name or a day not in the calendar.
std::optional<domain::Date> etere_list_date(std::string_view name);

// The day a `Lista` name begins with: dd?mm?yy, year 2000 + yy, any separators; none when
// the name has fewer than eight characters or the day is not in the calendar.
std::optional<domain::Date> lista_name_date(std::string_view name);

}  // namespace nuv::catalog::advimport
