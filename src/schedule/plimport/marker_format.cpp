/*
 * Turns fixed-column playlist text into rows of a day, in two passes. The first classifies each
 * line into records and gathers the codes, code-tracks and titles they name; the catalog is then
 * asked for those keys together, table by table, and the second pass builds rows from records and
 * answers. Categories are the exception: they are looked up while lines are read, because a line's
 * kind depends on whether its category has rows, and the cache carries them into the second pass.
 * Work is done on a separate day that replaces the caller's at the very end.
 */
#include "schedule/plimport/marker_format.hpp"

#include "domain/text.hpp"
#include "schedule/plimport/marker_rows.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>

namespace nuv::schedule::plimport {
namespace marker_format {
namespace {

using catalog::DailyRow;


// Characters `from` to `to`, both included: whatever part of them the line has.
std::string_view columns(std::string_view line, std::size_t from, std::size_t to) {
    // Columns 0 to 6 are seven characters. `from` must not lie past `to`, since the count is
    // unsigned.
    return vb_mid_len(line, from, to - from + 1);
}

std::string trimmed(std::string_view text) { return std::string(domain::trim_white_space(text)); }

// Only the line is upper-cased, so the prefix must be given in capitals.
bool starts_upper(std::string_view line, std::string_view prefix) {
    return domain::to_upper_unicode(line).starts_with(prefix);
}

// A break line: "SPOT" (exact case) somewhere after the first character of a line of five
// characters or more.
bool is_spot_line(std::string_view line) {
    if (domain::character_count(line) < 5) return false;
    // The first occurrence decides: a line that begins with "SPOT" is no break, even if the word
    // comes again later.
    const std::size_t at = line.find("SPOT");
    return at != std::string_view::npos && at != 0;
}

// "10:00 SPOT" passes this test too, so callers rule out break lines before they take a line as
// the start of a clock hour.
bool is_clock_line(std::string_view line) { return is_hour_minute_at(line, 0); }

// Exact case, unlike the command lines, with or without the '#'.
bool is_time_signal_line(std::string_view line) {
    return line.starts_with("SEGNALE ORARIO") || line.starts_with("#SEGNALE ORARIO");
}

// What follows the fifteenth dash does not matter.
bool is_separator_line(std::string_view line) {
    return domain::character_count(line) >= 15 && columns(line, 0, 14) == std::string_view("---------------");
}

PlaylistLine clock_begin_record(std::string_view line) {
    PlaylistLine record;
    record.kind = "CLOCK BEGIN";
    record.text = cut_to_80(line);
    return record;
}

// The '#' goes after the cut, so a long line may leave 79 characters.
PlaylistLine time_signal_record(std::string_view line) {
    PlaylistLine record;
    record.kind = "TIME SIGNAL";
    const std::string text = cut_to_80(line);
    record.text = text.starts_with('#') ? std::string(vb_mid(text, 1)) : text;
    return record;
}

// The decimal digits of k at the start of the line.
bool begins_with_number(std::string_view line, std::size_t k) { return line.starts_with(std::to_string(k)); }

// The first pass over one text. It keeps references to the options, tables, lookup and cache,
// which must outlive it, and gives its result away when it ends, so one reader serves one text.
class LineReader {
public:
    LineReader(const PlaylistImportOptions& options, const PlaylistImportTables& tables,
               const PlaylistElementLookup& lookup, ElementLookupCache& cache, const DailyRow* last_row,
               std::size_t kept_rows)
        : options_(options), tables_(tables), lookup_(lookup), cache_(cache), last_row_(last_row),
          kept_rows_(kept_rows) {}

    // Every record becomes at most one row: reading stops at the first record past what the
    // day may still take, before any row is built.
    catalog::CatalogResult<MarkerLines> read(std::string_view text) {
        // TEMPN takes the cursor itself because it must look past the current line; the other
        // kinds judge each line alone.
        LineCursor lines(text);
        if (options_.kind == PlaylistImportKind::TempN) {
            NUV_TRY(read_numbered(lines));
        } else {
            while (const std::optional<std::string_view> line = lines.next()) {
                if (line->empty()) continue;
                switch (options_.kind) {
                    case PlaylistImportKind::Plain: read_plain(*line); break;
                    case PlaylistImportKind::One: NUV_TRY(read_one(*line)); break;
                    case PlaylistImportKind::Temp: NUV_TRY(read_temp(*line)); break;
                    default: break;
                }
                // Checked after each line. A line can yield two records, so the list may exceed
                // the bound by two at most before the refusal.
                NUV_TRY(within_bound());
            }
        }
        // The records and keys are moved out, which leaves this reader spent.
        return std::move(out_);
    }

private:
    void emit(PlaylistLine record) { out_.records.push_back(std::move(record)); }

    catalog::CatalogResult<void> within_bound() const {
        // The first test keeps the unsigned subtraction from wrapping. With a bound of 100 and 40
        // rows kept, 60 records pass and the 61st is refused.
        if (kept_rows_ > options_.max_rows || out_.records.size() > options_.max_rows - kept_rows_)
            return Failure{too_many_rows(options_.max_rows)};
        return {};
    }

    // Kinds 1 and TEMP: a SONG or CLIP line with a code in columns 0-6 is an element, its text
    // in columns 9-32; its code is asked among the songs whatever its word. False: not one.
    bool coded_element(PlaylistLine& record, std::string_view line) {
        // True means the record has already been emitted, so the caller must return at once or the
        // line would count twice. For any other word the record is left untouched.
        if (record.word != "SONG" && record.word != "CLIP") return false;
        record.code = trimmed(columns(line, 0, 6));
        if (record.code.empty()) return false;
        record.kind = "CLIP";
        keys_.push(out_.song_keys.codes, record.code);
        record.text = std::string(domain::trim_white_space_end(columns(line, 9, 32)));
        emit(record);
        return true;
    }

    // The element window of the category lines: characters 9-35 in TEMP, 9-32 otherwise.
    std::string_view element_window(std::string_view line) const {
        return columns(line, 9, options_.kind == PlaylistImportKind::Temp ? 35 : 32);
    }

    // The row compared is the last one the day kept from before the import, not the last record
    // read, so the answer for a category is the same throughout the file. A day that starts empty
    // has no such row and answers false.
    bool last_is_clip_of(std::string_view category) const {
        return last_row_ != nullptr && last_row_->table_element.same_table(tables_.clips_table) &&
               last_row_->category == category;
    }

    // Whether a note line names a category of clips or songs that has rows: it then becomes
    // an element record that the second pass fills with the category's next row. Answers the
    // window the line's text is read from.
    catalog::CatalogResult<std::string_view> category_step(PlaylistLine& record, std::string_view line) {
        // Callers set the kind to "NOTE" first; it changes only when the category has rows. The
        // window depends on the word alone, so a CLIP or SONG line that stays a note still takes
        // its text from column 9 on.
        const std::string_view clips = tables_.clips_table;
        if (record.word == "CLIP") {
            const std::size_t place = NUV_TRY(category_entry(cache_, lookup_, clips, clips, record.category));
            // For the comparison with the day's last row, a blank category counts as "JINGLE".
            const std::string_view looked_up = record.category.empty() ? std::string_view("JINGLE") : record.category;
            // A clip of the category that already closes the kept day keeps the line a note; songs
            // have no such check.
            if (!cache_.entries[place].rows.empty() && !last_is_clip_of(looked_up)) record.kind = "CLIP";
            return element_window(line);
        }
        if (record.word == "SONG") {
            const std::size_t place =
                NUV_TRY(category_entry(cache_, lookup_, tables_.songs_table, clips, record.category));
            if (!cache_.entries[place].rows.empty()) record.kind = "CLIP";
            return element_window(line);
        }
        return columns(line, 0, 79);
    }

    catalog::CatalogResult<void> category_record(PlaylistLine& record, std::string_view line) {
        // The command test comes last and looks at the window's text, so a command there overrides
        // a "CLIP" kind the category step has just set. On a CLIP or SONG line it must therefore
        // begin at column 9.
        const std::string_view window = NUV_TRY(category_step(record, line));
        record.text = std::string(domain::trim_white_space_end(window));
        exec_or_mode_line(record);
        emit(record);
        return {};
    }

    // Kind 0: code 0-6, text 9-32.
    void read_plain(std::string_view line) {
        PlaylistLine record;
        // A ':' as third character is enough here; the characters around it need not be digits.
        // Without the stopset option the line becomes a note with its whole text, uncut.
        if (domain::character_count(line) >= 3 && vb_mid_len(line, 2, 1) == ":") {
            if (options_.stopset) {
                record = clock_begin_record(line);
            } else {
                record.kind = "NOTE";
                record.text = std::string(line);
            }
        } else if (starts_upper(line, "#EXECUTE")) {
            record.kind = "EXEC";
            // Eight characters are the length of "#EXECUTE".
            record.text = trimmed(vb_mid(line, 8));
        } else {
            // Anything in the first seven columns is taken as a code, so free text there also
            // makes an element record and a key to look up.
            record.code = trimmed(columns(line, 0, 6));
            record.kind = record.code.empty() ? "NOTE" : "CLIP";
            if (!record.code.empty()) keys_.push(out_.song_keys.codes, record.code);
            record.text = std::string(domain::trim_white_space_end(columns(line, 9, 32)));
        }
        emit(record);
    }

    // Kind 1: code 0-6, text 9-32, word 80-83, category 100-119.
    catalog::CatalogResult<void> read_one(std::string_view line) {
        PlaylistLine record;
        const std::size_t length = domain::character_count(line);
        // A column field is read only when the line reaches the field's end; on shorter lines it
        // stays empty. The category loses blanks on its right side alone, the word on both.
        if (length >= 120) record.category = std::string(domain::trim_white_space_end(columns(line, 100, 119)));
        if (length >= 84) record.word = trimmed(columns(line, 80, 83));
        // Coded elements go first, so a title that contains "SPOT" or looks like a time does not
        // turn the line into a break or a clock hour.
        if (coded_element(record, line)) return {};
        record.kind = "NOTE";
        if (is_spot_line(line) && (is_hour_minute_at(line, 0) || is_hour_minute_at(line, 1))) {
            // The break's note, then the element that plays it.
            const std::string cut = cut_to_80(line);
            record.text = is_hour_minute_at(line, 0) ? cut : std::string(vb_mid(cut, 1));
            emit(record);
            // emit took a copy, so the same record can be altered and sent again; the second one
            // keeps the break's text and category.
            record.kind = "CLIP";
            record.word = "SONG";
            emit(record);
            return {};
        }
        // With the stopset option off, a clock line goes on to the end of the method and is
        // treated like any other note line.
        if (is_clock_line(line) && !is_spot_line(line) && options_.stopset) {
            emit(clock_begin_record(line));
            return {};
        }
        if (is_time_signal_line(line)) {
            emit(time_signal_record(line));
            return {};
        }
        // When the kept day already ends with a jingle clip, the pair is not added and the line
        // falls through to the category step.
        if (starts_upper(line, "#SPK") && !last_is_clip_of("JINGLE")) {
            // A speaker's slot: its note, then a jingle for it.
            record.text = cut_to_80(line);
            emit(record);
            record.kind = "CLIP";
            record.word = "CLIP";
            emit(record);
            return {};
        }
        return category_record(record, line);
    }

    // Kind 2: code 0-6, element text 9-32 (category text 9-35), title 36-79, word 80-83,
    // code-track or coded note from 84, category 100-119.
    catalog::CatalogResult<void> read_temp(std::string_view whole_line) {
        PlaylistLine record;
        std::string_view line = whole_line;
        const std::size_t length = domain::character_count(line);
        if (length >= 120) record.category = std::string(domain::trim_white_space_end(columns(line, 100, 119)));
        if (length >= 80) record.title = std::string(domain::trim_white_space_end(columns(line, 36, 79)));
        if (length >= 84) record.word = trimmed(columns(line, 80, 83));
        if (record.word == "SONG") {
            // Word SONG implies at least 84 characters. From 95 on, the field is columns 84 to 94;
            // a shorter line gives whatever is left, possibly nothing.
            record.code_track = length >= 95 ? trimmed(columns(line, 84, 94)) : trimmed(vb_mid(line, 84));
            // The catalog keys code-tracks in their normal form; the record keeps them as read.
            if (!record.code_track.empty())
                keys_.push(out_.song_keys.code_tracks, normalize_code_track(record.code_track));
        } else if (record.word == "NOTE") {
            // For a note, everything from column 84 to the line's end is the code, with no upper
            // limit.
            record.code = trimmed(vb_mid(line, 84));
        }
        if (coded_element(record, line)) return {};
        // Only a NOTE line can still hold a code here: for SONG and CLIP, coded_element has
        // overwritten it with columns 0-6 and would have returned true had they not been blank.
        if (!record.code.empty()) {
            // A note that names an element by its code.
            record.kind = "CLIP";
            keys_.push(out_.song_keys.codes, record.code);
            record.text = length <= 80 ? std::string(line) : trimmed(columns(line, 0, 79));
            emit(record);
            return {};
        }
        record.kind = "NOTE";
        std::string cut;
        const bool spot = is_spot_line(line);
        if (spot && (is_hour_minute_at(line, 0) || is_hour_minute_at(line, 1))) {
            cut = cut_to_80(line);
            // `line` now views `cut`, which is declared outside this block so that it lives as
            // long as the view. The word, title and category were read before, from the full line.
            line = cut;
        }
        if (is_clock_line(line) && !spot && options_.stopset) {
            emit(clock_begin_record(line));
            return {};
        }
        if (is_time_signal_line(line)) {
            emit(time_signal_record(line));
            return {};
        }
        const std::string_view window = NUV_TRY(category_step(record, line));
        record.text = std::string(domain::trim_white_space_end(window));
        // The command prefixes are tested here as well as in exec_or_mode_line, because the news
        // and mode branches below must be tried only when the text is no command.
        const std::string upper_text = domain::to_upper_unicode(record.text);
        if (upper_text.starts_with("#EXECUTE") || upper_text.starts_with("#DEZAREDA MODE :") ||
            upper_text.starts_with("DEZAREDA MODE :")) {
            exec_or_mode_line(record);
        } else if (line.starts_with("#NOTIZIARI")) {
            // A news bulletin, found among the clips by its title; a blank after the keyword
            // stays part of the title.
            record.kind = "CLIP";
            record.word = "NEWS";
            const std::string_view news_line = domain::character_count(line) <= 80 ? line : columns(line, 0, 79);
            // Eleven characters go: the ten of the keyword and the one after it.
            record.text = std::string(domain::trim_white_space_end(vb_mid(news_line, 11)));
            keys_.push(out_.clip_keys.titles, record.text);
        } else if (starts_upper(line, "#IMPORT MODE")) {
            record.kind = "MODE";
        }
        emit(record);
        return {};
    }

    // Kind 3: lines read by index, since a numbered block of lines (1..., 2..., 3...) is one
    // element. Separator lines of fifteen '-' are skipped and end a block.
    catalog::CatalogResult<void> read_numbered(LineCursor& lines) {
        while (const std::optional<std::string_view> next = lines.next()) {
            const std::string_view line = *next;
            if (line.empty() || is_separator_line(line)) continue;
            // The run is counted on a copy of the cursor, which reads ahead from the line.
            std::size_t run = 0;
            std::string_view third;
            // The number is tested as a prefix, so a line starting with "10" can open a run as
            // well as one starting with "1".
            if (domain::character_count(line) >= 6 && begins_with_number(line, 1)) {
                run = 1;
                LineCursor ahead = lines;
                while (const std::optional<std::string_view> following = ahead.next()) {
                    // Each further line must begin with the next number. An empty line does not,
                    // so it closes the run just as a separator does.
                    if (is_separator_line(*following) || !begins_with_number(*following, run + 1)) break;
                    if (++run == 3) third = *following;
                }
            }
            // A run that goes on to a fourth line had set `third` on its way; it is cleared
            // because exactly three lines make a song.
            if (run != 3) third = std::string_view();
            NUV_TRY(read_numbered_line(line, run, third));
            // The real cursor catches up with the copy: after a run of three, two lines are passed
            // over. Runs of two, or of four and more, are consumed as well, leaving one element or
            // note read from their first line.
            for (std::size_t skipped = 1; skipped < run; ++skipped) lines.next();
            NUV_TRY(within_bound());
        }
        return {};
    }

    catalog::CatalogResult<void> read_numbered_line(std::string_view whole_line, std::size_t run,
                                                    std::string_view third) {
        PlaylistLine record;
        std::string_view line = whole_line;
        // The clip code in columns 76-79 is looked for on lines that stand alone; the first line
        // of a longer run is not searched for one.
        if (run < 2 && domain::character_count(line) >= 80) {
            const std::string code = trimmed(columns(line, 76, 79));
            if (!code.empty()) {
                record.word = "CLIP";
                record.code = code;
            }
        }
        if (run == 3) {
            record.word = "SONG";
            // The third line holds the code and track as "<digit><code>-<track>".
            const std::string_view numbered = domain::trim_white_space(third);
            // Decoded so that the dash's place is a character position, which is what columns and
            // vb_mid expect.
            const std::u32string characters = domain::utf8_characters(numbered);
            const std::size_t dash = characters.find(U'-');
            // "312345-7" has its dash at 6: columns 1-5 give "12345", padded to "0012345", and the
            // track is 7. The limit of 8 holds the code to seven characters; without a dash in
            // range the code stays empty and the block is handled below as a note or category
            // line.
            if (dash != std::u32string::npos && dash >= 1 && dash <= 8) {
                std::string code = dash > 1 ? std::string(columns(numbered, 1, dash - 1)) : std::string();
                const std::size_t code_length = domain::character_count(code);
                if (code_length < 7) code.insert(0, 7 - code_length, '0');
                record.code = std::move(code);
                record.track = leading_count(vb_mid(numbered, dash + 1));
            }
        }
        if ((record.word == "SONG" || record.word == "CLIP") && !record.code.empty()) {
            record.kind = "CLIP";
            // The word says which table the code belongs to, so the key goes to that table's list
            // alone. The song's text starts at column 38 of the block's first line; the clip's
            // stops before its code columns.
            if (record.word == "SONG") {
                keys_.push(out_.song_keys.codes, record.code);
                record.text = std::string(domain::trim_white_space_end(vb_mid(line, 38)));
            } else {
                keys_.push(out_.clip_keys.codes, record.code);
                record.text = std::string(domain::trim_white_space_end(columns(line, 0, 74)));
            }
            emit(record);
            return {};
        }
        record.kind = "NOTE";
        const bool spot = is_spot_line(line);
        if (spot) {
            // The hour is tried at the start, then one character in: "10:30 SPOT" and "#10:30
            // SPOT" both give "BREAK h1030". No element record follows the note, unlike kind 1.
            for (const std::size_t at : {std::size_t{0}, std::size_t{1}}) {
                if (!is_hour_minute_at(line, at)) continue;
                const std::string cut = cut_to_80(line);
                record.text = fmt::format("{} h{}{}", "BREAK", columns(cut, at, at + 1), columns(cut, at + 3, at + 4));
                emit(record);
                return {};
            }
        }
        if (is_clock_line(line) && !spot && options_.stopset) {
            emit(clock_begin_record(line));
            return {};
        }
        if (is_time_signal_line(line)) {
            emit(time_signal_record(line));
            return {};
        }
        // Declared out here because `line` may come to view it until the end of the method.
        std::string replaced;
        const std::string upper = domain::to_upper_unicode(line);
        if (domain::character_count(upper) >= 4 && !upper.starts_with("#SPK")) {
            if (upper.starts_with("EXACT TIME :")) {
                std::string time = trimmed(vb_mid(line, 12));
                // "EXACT TIME : 12:34:56" becomes "TIMESET 12:34:56". When what follows the colon
                // is no full time, such as "9:30:00" with its one-digit hour, that remainder
                // replaces the line and is read as an ordinary one.
                if (is_hour_minute_second(time)) {
                    record.text = fmt::format("{} {}", "TIMESET", columns(time, 0, 7));
                    emit(record);
                    return {};
                }
                replaced = std::move(time);
                line = replaced;
            } else if (upper.starts_with("NOTIZIARI")) {
                record.kind = "CLIP";
                record.word = "CLIP";
                record.text = std::string(domain::trim_white_space_end(vb_mid(line, 10)));
                // A bulletin without a title asks the catalog nothing, yet its record is still
                // emitted.
                if (!record.text.empty()) keys_.push(out_.clip_keys.titles, record.text);
                emit(record);
                return {};
            }
        }
        return category_record(record, line);
    }

    const PlaylistImportOptions& options_;
    const PlaylistImportTables& tables_;
    const PlaylistElementLookup& lookup_;
    ElementLookupCache& cache_;
    // Points into the day being rebuilt, or is null when that starts empty. It holds because no
    // row is added to that day while lines are read.
    const DailyRow* last_row_;
    std::size_t kept_rows_;
    MarkerLines out_;
    // Remembers the lists inside out_ by address, so out_ must stay in place until reading ends.
    UniqueKeys keys_;
};

bool has_keys(const ElementKeyLists& keys) {
    return !keys.codes.empty() || !keys.code_tracks.empty() || !keys.titles.empty();
}

catalog::CatalogResult<FoundRows> find_rows(const PlaylistElementLookup& lookup, std::string_view table,
                                            const ElementKeyLists& keys) {
    // With no key, or no lookup function set, the answer is an empty set and not a failure. The
    // false below leaves out the common channel's rows.
    if (!has_keys(keys) || !lookup.find_by_keys) return FoundRows();
    return FoundRows(NUV_TRY(lookup.find_by_keys(table, keys, false)));
}

bool is_marker_kind(PlaylistImportKind kind) {
    return kind == PlaylistImportKind::Plain || kind == PlaylistImportKind::One || kind == PlaylistImportKind::Temp ||
           kind == PlaylistImportKind::TempN;
}

}  // namespace

}  // namespace marker_format

// A text of 80 characters or fewer comes back as it is, blanks included; a longer one is cut and
// then trimmed on both sides.
std::string cut_to_80(std::string_view text) {
    if (domain::character_count(text) <= 80) return std::string(text);
    return std::string(domain::trim_white_space(vb_mid_len(text, 0, 80)));
}

catalog::CatalogResult<MarkerLines> read_marker_lines(std::string_view text, const PlaylistImportOptions& options,
                                                      const PlaylistImportTables& tables,
                                                      const PlaylistElementLookup& lookup, ElementLookupCache& cache,
                                                      const catalog::DailyRow* last_row, std::size_t kept_rows) {
    // `last_row` and `kept_rows` describe the day before this text: null and 0 when nothing is
    // kept.
    return marker_format::LineReader(options, tables, lookup, cache, last_row, kept_rows).read(text);
}

catalog::CatalogResult<PlaylistImportReport> read_marker_format(std::string_view text,
                                                                const PlaylistImportOptions& options,
                                                                const PlaylistImportTables& tables,
                                                                const PlaylistElementLookup& lookup,
                                                                std::vector<catalog::DailyRow>& rows, bool add) {
    PlaylistImportReport report;
    // The other kinds have readers of their own; a day handed here by mistake stays whole.
    if (!marker_format::is_marker_kind(options.kind)) return report;

    // The day is rebuilt aside and handed back only when every lookup answered.
    std::vector<catalog::DailyRow> day;
    // Adding starts from a copy of the given rows, so they count towards the bound. Replacing
    // starts from an empty day and reports the old rows as removed.
    if (add) day = rows;
    else report.rows_removed = rows.size();
    ElementLookupCache cache;
    MarkerLines lines = NUV_TRY(
        read_marker_lines(text, options, tables, lookup, cache, day.empty() ? nullptr : &day.back(), day.size()));
    report.rows_read = lines.records.size();

    // Codes (and code-tracks) may name songs or clips: the clips are asked for the same keys,
    // except in TEMPN, whose lines say which table they mean.
    if (options.kind != PlaylistImportKind::TempN) {
        // Those kinds file every code under the songs while reading, so the clips' own code list
        // is still empty and the assignment loses nothing.
        lines.clip_keys.codes = lines.song_keys.codes;
        if (options.kind == PlaylistImportKind::Temp) lines.clip_keys.code_tracks = lines.song_keys.code_tracks;
    }
    MarkerElementRows found;
    found.songs = NUV_TRY(marker_format::find_rows(lookup, tables.songs_table, lines.song_keys));
    // TEMP bulletins are asked for on their own, so that clips found by title stay apart from
    // those found by code. The list is emptied afterwards, which keeps titles out of the lookup
    // below; in TEMPN they go together with the clip codes.
    if (options.kind == PlaylistImportKind::Temp && !lines.clip_keys.titles.empty()) {
        ElementKeyLists news;
        news.titles = std::move(lines.clip_keys.titles);
        lines.clip_keys.titles.clear();
        found.clips_by_title = NUV_TRY(marker_format::find_rows(lookup, tables.clips_table, news));
    }
    found.clips = NUV_TRY(marker_format::find_rows(lookup, tables.clips_table, lines.clip_keys));

    // A failure here returns before the assignment below, so the caller's rows are still the ones
    // it gave.
    report.rows_imported = NUV_TRY(build_marker_rows(lines.records, options, tables, lookup, day, cache, found));
    // Set even when the text held no record: a replacing import of an empty text still empties the
    // day.
    report.changed = true;
    rows = std::move(day);
    return report;
}

}  // namespace nuv::schedule::plimport
