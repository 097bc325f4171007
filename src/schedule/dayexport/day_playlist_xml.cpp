/*
 * Turns a day's rows into the sections of a playlist document, one row at a time in play order.
 * The entry point repairs chain flags on a copy, settles the day's begin and hands each row
 * without errors to a document builder that lives for one export. The builder sorts rows into
 * notes, parametric rows and elements, and finds elements through the same key the caller's
 * context is indexed by. Each written row gets the common row keys first, then those of its kind.
 * Counts, missing elements and sections gather in one result, which is moved out at the end.
 */
#include "schedule/dayexport/day_playlist_xml.hpp"

#include "catalog/sheet/json_reading.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"
#include "schedule/dayexport/day_export_selection.hpp"
#include "schedule/dayexport/sql_like.hpp"
#include "schedule/formats/element_fields.hpp"
#include "schedule/notes/note_fields.hpp"
#include "schedule/timing/fixed_times.hpp"
#include "schedule/timing/timing_item.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace nuv::schedule::dayexport {

using catalog::row_int;
using catalog::row_text;

namespace day_playlist_rows {
namespace {

// An unset flag is written as empty text, not as "0"; the key itself is still present in the
// section.
std::string flag(bool set) { return set ? "1" : ""; }

// Negative values give empty text too, not just zero: 15 gives "15", while 0 and -1 give "".
std::string number_unless_zero(std::int64_t value) { return value > 0 ? std::to_string(value) : std::string(); }

// The zero padding keeps the text at eight digits for years up to 9999: 7 March 2024 gives
// "20240307".
std::string compact_date(const domain::Date& date) {
    return fmt::format("{:04}{:02}{:02}", date.year, date.month, date.day);
}

// Exactly the text "0" is emptied; other spellings of zero such as "00" pass unchanged.
std::string zero_empty(std::string text) { return text == "0" ? std::string() : text; }

// The text of a prefix-and-class table text after "PARAMETRIC-": the parameter's table. Empty when
// the cut would split a character.
std::string parametric_table(std::string_view table) {
    // The length of "PARAMETRIC-": "PARAMETRIC-songs" gives "songs". The text before the cut is
    // not compared, so the caller must have established the row's class.
    constexpr std::size_t kClassPrefix = 11;
    if (table.size() <= kClassPrefix) return {};
    const auto byte = static_cast<unsigned char>(table[kClassPrefix]);
    // A UTF-8 continuation byte has the top bits 10, so a byte such as 0xA9 here means that the
    // cut falls inside a character.
    if ((byte & 0xC0) == 0x80) return {};
    return std::string(table.substr(kClassPrefix));
}

// Unchains every row that a following errored row would leave chained to nothing: the playout
// would otherwise wait for a row that never comes.
void unchain_before_errors(std::vector<catalog::DailyRow>& rows) {
    // Writing the bound as i + 1 keeps an empty list from wrapping around, and leaves the last
    // row's chain flag as it was. Errored rows must still be in the list at this point, or there
    // would be nothing to detect.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].chain && rows[i + 1].errors) rows[i].chain = false;
    }
}

// The day's begin: the caller's, or the time of a STOPSET note that opens the day (the first
// row that plays); 0 otherwise.
std::int64_t day_begin(std::span<const catalog::DailyRow> rows, std::int64_t given) {
    // A begin from the caller wins over a note, even when it is negative; write_row_keys later
    // writes "beginday" only for a positive one.
    if (given != 0) return given;
    const auto first = std::find_if(rows.begin(), rows.end(), [](const catalog::DailyRow& row) { return !row.errors; });
    if (first == rows.end()) return 0;
    const std::vector<TimingItem> items = runtime_items(rows);
    std::int64_t start = 0;
    std::int64_t end = 0;
    const std::size_t stopset = runtime::note_fixed_time(items, 0, start, end);
    // The fixed time counts only when it belongs to the first row without errors. With errored
    // rows at 0 and 1, the note must stand at index 2; one found at index 5 leaves the begin at 0.
    return stopset == static_cast<std::size_t>(first - rows.begin()) ? start : 0;
}

// The channel's rules made ready once for all the day's rows.
struct PreparedRules {
    std::vector<std::string> default_tables;  // the tables alternative files apply to
    std::span<const AlternativeRule> rules;
    std::vector<PreparedSelection> selections;  // one per rule
};

// Selections are pushed in rule order, so selections[i] belongs to rules[i]; write_alternative
// relies on this to get from a match back to its rule. The result keeps a span of the rules, not a
// copy, so the caller's rules must outlive it.
PreparedRules prepare_rules(std::span<const AlternativeRule> rules, std::string_view prefix) {
    PreparedRules prepared{default_alternative_tables(prefix), rules, {}};
    prepared.selections.reserve(rules.size());
    for (const AlternativeRule& rule : rules) {
        prepared.selections.push_back(prepare_selection(
            {rule.rule.table_query, rule.rule.title_query, rule.rule.category_query}, prefix));
    }
    return prepared;
}

// The keys of the rule that picks the row first; none when no rule picks it or the picking
// rule's alternative element is gone (later rules are never asked).
void write_alternative(config::SettingsSection& section, std::string_view table, const catalog::RowMap& element,
                       const PreparedRules& rules) {
    // This gate comes before the rules: a table outside the channel's defaults gets no alternative
    // keys, even if a rule lists it by name.
    if (std::find(rules.default_tables.begin(), rules.default_tables.end(), table) == rules.default_tables.end())
        return;
    // The patterns were folded when the rules were prepared, so the row's texts must be folded as
    // well to compare. Doing it here folds them once per row, not once per rule.
    const std::u32string title = like_folded(row_text(element, "title"));
    const std::u32string category = like_folded(row_text(element, "category"));
    const auto picks = [&](const PreparedSelection& selection) {
        return prepared_row_selected(selection, table, title, category);
    };
    const auto picking = std::find_if(rules.selections.begin(), rules.selections.end(), picks);
    if (picking == rules.selections.end()) return;
    // The match's offset among the selections is the index of its rule.
    const AlternativeRule& rule = rules.rules[static_cast<std::size_t>(picking - rules.selections.begin())];
    if (!rule.element) return;
    const catalog::RowMap& file = *rule.element;
    section.set("alternativefilename", row_text(file, "filename"));
    section.set("alternativesource", std::to_string(row_int(file, "source")));
    section.set("alternativeduration", std::to_string(row_int(file, "duration")));
    // This key says "0" when unset, unlike the row flags, which are left empty.
    section.set("alternativeignoremark", row_int(file, "ignoremark") != 0 ? "1" : "0");
    for (const auto& [key, column] : {std::pair{"alternativemarkin", "markin"}, {"alternativemarkout", "markout"},
                                      {"alternativemixin", "mixin"}, {"alternativemixout", "mixout"},
                                      {"alternativefadein", "fadeinoffset"}, {"alternativefadeout", "fadeoutoffset"}}) {
        section.set(key, std::to_string(row_int(file, column)));
    }
}

// The row keys; the alternative keys when an element row is given with the prepared rules.
void write_row_keys(config::SettingsSection& section, std::string_view table, std::int64_t episode,
                    std::int64_t element_id, const catalog::DailyRow& row, const domain::Date& date, std::int64_t begin_time,
                    const PreparedRules* rules, const catalog::RowMap* element) {
    // For a segment, the episode is the parent's id and the element id is the segment row's own;
    // other rows pass episode 0, which leaves "id_episode" empty.
    section.set("table_element", std::string(table));
    section.set("id_element", number_unless_zero(element_id));
    section.set("id_episode", number_unless_zero(episode));
    // This is the exported day, the same for every row; a row's own position in the day is in
    // "runtime".
    section.set("dt_element", compact_date(date));
    section.set("onairclock", std::to_string(row.clock_begin_hour));
    section.set("id_id", row.key);
    section.set("onairmarkin", std::to_string(row.on_air_mark_in));
    section.set("onairmarkout", std::to_string(row.on_air_mark_out));
    section.set("adjustable", flag(row.adjustable));
    section.set("suspended", flag(row.suspended));
    section.set("chain", flag(row.chain));
    section.set("runtime", std::to_string(row.run_time));
    section.set("certificate", row.certificate);
    // The desktop program's empty date is of 1900 or earlier.
    if (row.break_date && row.break_date->year >= 1901) section.set("breakdate", compact_date(*row.break_date));
    // Without a known begin the key is left out altogether, where an absent id would be written as
    // an empty key.
    if (begin_time > 0) section.set("beginday", std::to_string(begin_time));
    section.set("modifiedbyuser", flag(row.modified_by_user));
    if (row.check_bit > 0) section.set("checkbit", std::to_string(row.check_bit));
    if (element != nullptr && rules != nullptr) write_alternative(section, table, *element, *rules);
}

// A note row with a stored ID: its markout (the note's length on the playout's clock), the
// category of a time signal, and its text with relative times made times of day.
void write_note(config::SettingsSection& section, const catalog::DailyRow& row, const domain::Date& date,
                std::int64_t begin) {
    write_row_keys(section, "NOTE", 0, row.id, row, date, begin, nullptr, nullptr);
    section.set("markout", number_unless_zero(row.marks.markout));
    // A note without text falls back to the start of its title, and that text then goes through
    // the same steps as a real note.
    const std::string_view text = row.note.empty() ? catalog::sheet::first_characters(row.title, 100) : std::string_view(row.note);
    // The category is filled only when the stored note is exactly "TIMESIGNAL". "TIMESIGNAL 12",
    // or a title standing in for an empty note, gets the key with empty text, and other notes get
    // no category key.
    if (text.starts_with("TIMESIGNAL")) section.set("category", row.note == "TIMESIGNAL" ? row.category : "");
    section.set("note", notes::resolve_note_times(text, row.clock_begin_hour));
}

// A parametric row: the parameter's table and the parameter keys, all empty, that the playout
// fills from the parameter's own settings.
void write_parametric(config::SettingsSection& section, const catalog::DailyRow& row, const domain::Date& date,
                      std::int64_t begin) {
    write_row_keys(section, parametric_table(row.table_element.text()), 0, row.id, row, date, begin, nullptr, nullptr);
    for (const std::string_view key : {"groupname", "category", "layer", "layerto", "mood", "moodto", "soundcode",
                                       "country", "voice", "bpm", "bpmto", "energy", "energyto", "texturein",
                                       "textureout", "opener", "year", "yearto"}) {
        section.set(key, "");
    }
}

// The export's state while it walks the rows: the document, the counts and the missing list.
class DayDocument {
public:
    // The context is held by reference and the prefix as a view, so both must outlive the builder.
    // The prepared rules also point into the context's alternatives.
    DayDocument(std::string_view prefix, const DayExportContext& context, std::int64_t begin, const domain::Date& date)
        : prefix_(prefix), context_(context), rules_(prepare_rules(context.alternatives, prefix)), begin_(begin),
          date_(date) {}

    void add(const catalog::DailyRow& row) {
        switch (catalog::element_table_class(row.table_element)) {
        case catalog::TableClass::Note:
            // Rows without a stored id leave before the count, so they show up neither as counted
            // nor as missing.
            if (row.id <= 0) return;
            ++out_.rows_counted;
            write_note(next_section(), row, date_, begin_);
            return;
        case catalog::TableClass::Parametric:
            if (row.id <= 0) return;
            ++out_.rows_counted;
            write_parametric(next_section(), row, date_, begin_);
            return;
        case catalog::TableClass::Element:
            add_element(row);
            return;
        }
    }

    // Adding "General" here puts it after the row sections, and a day with no written row gets no
    // such section. The result is moved out, so the builder is spent afterwards.
    DayExportXml finish() && {
        if (out_.rows_written > 0) out_.document.section_or_add("General").set("FromApplication", "Velmo");
        return std::move(out_);
    }

private:
    // Raises the count first, so names start at "row1". Callers must ask for a section only once
    // the row is sure to be written, since a row dropped later would leave an empty section and
    // use up a number.
    config::SettingsSection& next_section() {
        ++out_.rows_written;
        return out_.document.add_section(config::SettingsSection("row" + std::to_string(out_.rows_written)));
    }

    void add_element(const catalog::DailyRow& row) {
        std::optional<ElementKey> key = element_key(row, prefix_);
        if (!key) return;
        ++out_.rows_counted;
        // A missing element has already been counted but takes no section: three rows with the
        // middle one missing give three counted, two written, named row1 and row2. For a segment
        // row, the table and id reported are those of the parent.
        const auto found = context_.element_rows.find(TableRowId{key->table, key->id});
        if (found == context_.element_rows.end()) {
            out_.missing.push_back({key->table, row.run_time, key->id, daily_row_title(row)});
            return;
        }
        const catalog::RowMap& element = found->second;
        // A mirrored row plays the file its source day names (dated names filled in).
        exports::ElementFieldExtras extras;
        if (row.block_type == 2) extras.file_name = row.filename;
        extras.time_extension = true;
        // The row's segment number decides, not its table. A program row with segment 2 is written
        // as that segment, while a segment-table row with segment 0 is written as the whole
        // program, under the parent's table.
        if (key->segment_table && row.segment > 0) {
            add_segment(row, *key, element, extras);
        } else {
            add_media(row, key->segment_table ? catalog::RowTable(key->table) : row.table_element, key->id, element,
                      extras);
        }
    }

    // One segment of a program or show episode; a segment the element no longer has is counted
    // and left out.
    void add_segment(const catalog::DailyRow& row, const ElementKey& key, const catalog::RowMap& element,
                     exports::ElementFieldExtras extras) {
        const std::string& segment_table = *key.segment_table;
        const auto segments = context_.segment_rows.find(TableRowId{segment_table, key.id});
        if (segments == context_.segment_rows.end()) return;
        // Segments are matched by their stored number, not by position, so gaps in the numbering
        // do no harm.
        const auto segment = std::find_if(segments->second.begin(), segments->second.end(),
                                          [&](const catalog::RowMap& each) { return row_int(each, "segment") == row.segment; });
        if (segment == segments->second.end()) return;
        std::int64_t automation = 0;
        if (catalog::RowTable(key.table).is("shows_episodes")) {
            // The show comes from the episode's catalog row, not from the day's row. An unknown
            // show or automation just leaves its part out.
            const std::int64_t show = row_int(element, "id_shows");
            if (const auto found = context_.show_rows.find(show); found != context_.show_rows.end())
                extras.show = &found->second;
            if (const auto found = context_.show_segment_automations.find(ShowSegment{show, row.segment});
                found != context_.show_segment_automations.end())
                automation = found->second;
        }
        // The section is taken only after both segment lookups have succeeded, which keeps the
        // numbering free of gaps.
        config::SettingsSection& section = next_section();
        write_row_keys(section, segment_table, key.id, row_int(*segment, "id"), row, date_, begin_, &rules_,
                       &element);
        section.set("channel", row_text(element, "channel"));
        if (automation > 0) section.set("segment_automation", std::to_string(automation));
        exports::write_element_fields(section, segment_table, element, *segment, exports::ElementFieldMode::Segment,
                                      row.marks, row.modified_by_user, extras);
    }

    void add_media(const catalog::DailyRow& row, const catalog::RowTable& table, std::int64_t id,
                   const catalog::RowMap& element, const exports::ElementFieldExtras& extras) {
        config::SettingsSection& section = next_section();
        write_row_keys(section, table.text(), 0, id, row, date_, begin_, &rules_, &element);
        section.set("channel", row_text(element, "channel"));
        if (table.is("manual_playlist")) {
            section.set("title", row_text(element, "description"));
            section.set("duration", zero_empty(row_text(element, "duration")));
        } else if (table.is("compositions")) {
            const std::string description = row_text(element, "description");
            section.set("title", description);
            section.set("filename", description + ".xml");
            section.set("duration", zero_empty(row_text(element, "duration")));
            if (std::string modified = row_text(element, "modifydate"); !modified.empty())
                section.set("datemodified", std::move(modified));
            section.set("category", row_text(element, "category"));
            section.set("groupname", row_text(element, "groupname"));
        } else if (table.is("automation")) {
            section.set("title", row_text(element, "name"));
        } else {
            // A whole element has no separate segment row, so it is passed in both places;
            // add_segment passes the segment as the second.
            exports::write_element_fields(section, table.text(), element, element, exports::ElementFieldMode::Element,
                                          row.marks, row.modified_by_user, extras);
        }
    }

    std::string_view prefix_;
    const DayExportContext& context_;
    PreparedRules rules_;
    std::int64_t begin_;
    domain::Date date_;
    DayExportXml out_;
};

}  // namespace
}  // namespace day_playlist_rows

// Works on a copy because unchaining changes rows. Errored rows stay in the copy until the final
// loop: with A chained, B errored and C fine, A is unchained because of B, then A and C become
// row1 and row2.
DayExportXml playlist_xml(std::string_view prefix, std::span<const catalog::DailyRow> rows, const DayExportContext& context,
                          std::int64_t begin_time, const domain::Date& date) {
    std::vector<catalog::DailyRow> copy(rows.begin(), rows.end());
    day_playlist_rows::unchain_before_errors(copy);
    day_playlist_rows::DayDocument document(prefix, context, day_playlist_rows::day_begin(copy, begin_time), date);
    for (const catalog::DailyRow& row : copy) {
        if (!row.errors) document.add(row);
    }
    return std::move(document).finish();
}

// The context's element rows are stored under these keys, so a change here must also hold for
// whoever fills them. A positive element id is required even for segment rows, whose parent is
// then found through another id.
std::optional<ElementKey> element_key(const catalog::DailyRow& row, std::string_view prefix) {
    if (row.errors || catalog::element_table_class(row.table_element) != catalog::TableClass::Element ||
        row.id_element <= 0) {
        return std::nullopt;
    }
    const auto named = [&](std::string_view base) { return std::string(prefix) + "_" + std::string(base); };
    const catalog::RowTable& table = row.table_element;
    if (table.is("programs_segment")) {
        // A row tied to a show takes the program's id from its loaded element row; without a show
        // or a loaded element, the episode id is used.
        const std::int64_t id = row.id_shows > 0 && row.element ? row_int(*row.element, "id_element") : row.id_episode;
        return ElementKey{named("programs"), id, named("programs_segment")};
    }
    if (table.is("shows_episodes_segment"))
        return ElementKey{named("shows_episodes"), row.id_episode, named("shows_episodes_segment")};
    // A whole program or episode also names its segment table, because the row may still carry a
    // segment number that add_element acts on.
    if (table.is("programs")) return ElementKey{named("programs"), row.id_element, named("programs_segment")};
    if (table.is("shows_episodes"))
        return ElementKey{named("shows_episodes"), row.id_element, named("shows_episodes_segment")};
    return ElementKey{table.sql_name(), row.id_element, std::nullopt};
}

}  // namespace nuv::schedule::dayexport
