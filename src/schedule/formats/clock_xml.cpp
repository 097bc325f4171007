/*
 * Turns a clock, meaning its head record and element rows, into a settings document that the
 * playout system reads. A clock_xml_rows overload first pairs each element with its catalog row,
 * or with null when there is none. clock_xml then writes a Header section and one section for each
 * row it does not skip. The element's table class decides which keys a section gets; catalog
 * tables without a branch of their own go through write_element_keys, driven by the element_keys
 * table. The pairs are pointers into the caller's data, which must outlive them.
 */
#include "schedule/formats/clock_xml.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/row_table.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables/table_traits.hpp"
#include "domain/text.hpp"

#include <string>

namespace nuv::schedule::exports {

using catalog::row_int;
using catalog::row_text;

namespace {

std::string flag(bool set) { return set ? "1" : ""; }

// Negative values come out empty as well, not just 0.
std::string number_unless_zero(std::int64_t value) { return value > 0 ? std::to_string(value) : std::string(); }

// Compares the exact text, so a zero spelled another way, such as "00", is kept.
std::string empty_when_zero(std::string text) { return text == "0" ? std::string() : text; }

// Where the value of an element key comes from.
enum class Source : std::uint8_t {
    ModifiedByUser,   // the row's flag
    Column,           // the catalog row's column, as is
    UserMark,         // the row's own mark when the user changed it, else the column; "0" empty
    ZeroEmpty,        // the column; "0" empty
    NonZero,          // "1" when the column read as an integer is not 0
    UnlessEvery,      // the column; empty when it holds the value meaning "every"
    EpisodeSchedule,  // the row's episode-schedule id, for shows only
    ExecutionMode,    // a user mark, for the tables whose rows the playout system plays with a mode
};

// `column` is the catalog column to read and can differ from the written key, as "months" reads
// validmonths. `every` matters to UnlessEvery alone. A new source needs a case in
// write_element_keys, or its keys are left out of the section.
struct ElementKey {
    std::string_view key;
    Source source;
    std::string_view column = {};
    std::string_view every = {};
};

// The keys of an element row, in the order the playout system's reader expects them.
constexpr ElementKey element_keys[] = {
    {"modifiedbyuser", Source::ModifiedByUser},
    {"filename", Source::Column, "filename"},
    {"fileaudio", Source::Column, "fileaudio"},
    {"radiofileaudio", Source::Column, "radiofileaudio"},
    {"markin", Source::UserMark, "markin"},
    {"markout", Source::UserMark, "markout"},
    {"mixin", Source::UserMark, "mixin"},
    {"mixout", Source::UserMark, "mixout"},
    {"artist", Source::Column, "artist"},
    {"title", Source::Column, "title"},
    {"intro", Source::UserMark, "intro"},
    {"outtro", Source::UserMark, "outtro"},
    {"refrainin", Source::UserMark, "refrainin"},
    {"refrainout", Source::UserMark, "refrainout"},
    {"fadeinoffset", Source::UserMark, "fadeinoffset"},
    {"fadeoutoffset", Source::UserMark, "fadeoutoffset"},
    {"cropl", Source::ZeroEmpty, "cropl"},
    {"cropt", Source::ZeroEmpty, "cropt"},
    {"cropr", Source::ZeroEmpty, "cropr"},
    {"cropb", Source::ZeroEmpty, "cropb"},
    {"volume", Source::UserMark, "volume"},
    {"source", Source::Column, "source"},
    {"category", Source::Column, "category"},
    {"note", Source::Column, "note"},
    {"forcefield", Source::Column, "forcefield"},
    {"keepaspect", Source::Column, "keepaspect"},
    {"ignoremark", Source::ZeroEmpty, "ignoremark"},
    {"mediaexist", Source::NonZero, "mediaexist"},
    {"ignored_unimportant_rules", Source::NonZero, "ignoredunimportantrules"},
    {"default_automation", Source::ZeroEmpty, "id_automationdefault"},
    {"months", Source::UnlessEvery, "validmonths", "8190"},
    {"hours1", Source::UnlessEvery, "validhoursweekly1", "16777215"},
    {"hours2", Source::UnlessEvery, "validhoursweekly2", "16777215"},
    {"hours3", Source::UnlessEvery, "validhoursweekly3", "16777215"},
    {"hours4", Source::UnlessEvery, "validhoursweekly4", "16777215"},
    {"hours5", Source::UnlessEvery, "validhoursweekly5", "16777215"},
    {"hours6", Source::UnlessEvery, "validhoursweekly6", "16777215"},
    {"hours7", Source::UnlessEvery, "validhoursweekly7", "16777215"},
    {"id_episodeschedule", Source::EpisodeSchedule},
    {"executionmode", Source::ExecutionMode, "executionmode"},
    {"audiochannel", Source::Column, "audiochannel"},
    {"audioprofile", Source::ZeroEmpty, "audioprofile"},
    {"shortmarkfadeinoffset", Source::UserMark, "shortmarkfadeinoffset"},
    {"shortmarkfadeoutoffset", Source::UserMark, "shortmarkfadeoutoffset"},
    {"shortmarkmixin", Source::UserMark, "shortmarkmixin"},
    {"shortmarkmixout", Source::UserMark, "shortmarkmixout"},
    {"refrainfadeinoffset", Source::UserMark, "refrainfadeinoffset"},
    {"refrainfadeoutoffset", Source::UserMark, "refrainfadeoutoffset"},
    {"refrainmixin", Source::UserMark, "refrainmixin"},
    {"refrainmixout", Source::UserMark, "refrainmixout"},
    // then "channel", which every element row ends with
};


// Finds the mark by column name and reads it through the pointer to member. A column that is not
// in mark_columns gives 0, which user_mark turns into an empty value.
std::int64_t own_mark(const catalog::MarkFields& marks, std::string_view column) {
    for (const catalog::MarkColumn& mark : catalog::mark_columns)
        if (mark.column == column) return marks.*mark.member;
    return 0;
}

// Walks element_keys in order, so the table's order is the order in which the keys are set. Most
// sources set their key even when the value is empty; EpisodeSchedule and ExecutionMode leave it
// out for tables they do not apply to.
void write_element_keys(config::SettingsSection& section, const catalog::ClockElementRecord& element,
                        const catalog::RowMap& row, const catalog::RowTable& table) {
    // The user flag selects one source for all marks, without falling back mark by mark. If the
    // user changed the row and its own markin is 0 while the catalog has 1500, the key is empty,
    // not 1500.
    const auto user_mark = [&](std::string_view column) {
        return empty_when_zero(element.modified_by_user ? std::to_string(own_mark(element.marks, column))
                                                        : row_text(row, column));
    };
    for (const ElementKey& key : element_keys) {
        switch (key.source) {
        case Source::ModifiedByUser:
            section.set(key.key, flag(element.modified_by_user));
            break;
        case Source::Column:
            section.set(key.key, row_text(row, key.column));
            break;
        case Source::UserMark:
            section.set(key.key, user_mark(key.column));
            break;
        case Source::ZeroEmpty:
            section.set(key.key, empty_when_zero(row_text(row, key.column)));
            break;
        case Source::NonZero:
            section.set(key.key, flag(row_int(row, key.column) != 0));
            break;
        case Source::UnlessEvery: {
            std::string text = row_text(row, key.column);
            // The comparison is on text: for months, "8190" is written as empty and "6" stays "6".
            section.set(key.key, text == key.every ? std::string() : std::move(text));
            break;
        }
        case Source::EpisodeSchedule:
            if (table.is("shows")) section.set(key.key, std::to_string(element.id_episode_schedule));
            break;
        case Source::ExecutionMode:
            // table() can be without a value, so it is tested before being dereferenced.
            if (table.table() && catalog::has_media_file(*table.table())) section.set(key.key, user_mark(key.column));
            break;
        }
    }
}

// Duration is left out unless positive. The automation id and its channel go in together or not at
// all, so a channel name passed for a clock without an automation is ignored.
void write_header(config::SettingsDoc& document, const catalog::ClockRecord& head,
                  std::string_view automation_channel) {
    config::SettingsSection header("Header");
    header.set("id", std::to_string(head.id));
    header.set("ReplaceName", head.replace_name);
    if (head.duration > 0) header.set("Duration", std::to_string(head.duration));
    if (head.id_automation > 0) {
        header.set("AutomationID", std::to_string(head.id_automation));
        header.set("AutomationChannel", std::string(automation_channel));
    }
    document.add_section(std::move(header));
}

}  // namespace

ClockXml clock_xml(const catalog::ClockRecord& head, std::string_view automation_channel,
                   std::span<const ClockXmlRow> rows) {
    ClockXml out;
    // Counts the rows given, including those skipped below, so it can exceed the number of row
    // sections.
    out.row_count = rows.size();
    // A clock without rows yields a document without even the Header.
    if (rows.empty()) return out;
    write_header(out.document, head, automation_channel);

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const catalog::ClockElementRecord& element = *rows[i].element;
        const catalog::RowMap* row = rows[i].row;
        const catalog::TableClass table_class = catalog::element_table_class(element.table_element);
        // Only class Element needs a catalog row here. For that class, this check is what
        // guarantees that `row` is not null where the last branch below dereferences it.
        if (table_class == catalog::TableClass::Element && (row == nullptr || element.id_element <= 0)) {
            // An id of 0 or less names no catalog row and is skipped silently. A positive id whose
            // row was not found is reported in `missing`, so the caller can tell which elements
            // were left out.
            if (row == nullptr && element.id_element > 0)
                out.missing.push_back({element.table_element.text(), element.id_element, element.title});
            continue;
        }

        // Numbered by place in the input, not by sections written: if the second of three rows is
        // skipped, the document holds row1 and row3.
        config::SettingsSection section("row" + std::to_string(i + 1));
        section.set("table_element", element.table_element.text());
        section.set("id_element", number_unless_zero(element.id_element));
        section.set("adjustable", flag(element.adjustable));
        section.set("suspended", flag(element.suspended));
        section.set("chain", flag(element.chain));

        if (table_class == catalog::TableClass::Parametric) {
            section.set("category", element.category);
        } else if (table_class == catalog::TableClass::Note) {
            section.set("note", element.note);
            // The title stands in for an empty note in this test only; the "note" key set above
            // stays empty. An empty note with a title starting with "TIMESIGNAL" therefore still
            // gets its category.
            const std::string& text = element.note.empty() ? element.title : element.note;
            if (text.starts_with("TIMESIGNAL")) section.set("category", element.category);
        } else {
            const catalog::RowTable& named = element.table_element;
            // These named tables get a handful of keys instead of the full element_keys list, so
            // their title comes from whichever column holds their name.
            if (named.is("filters")) {
                section.set("title", row_text(*row, "description"));
                // Taken from the element's own mark whether or not the user flag is set, unlike
                // the marks in write_element_keys.
                section.set("markout", number_unless_zero(element.marks.markout));
            } else if (named.is("automation")) {
                section.set("title", row_text(*row, "name"));
            } else if (named.is("compositions")) {
                const std::string description = row_text(*row, "description");
                section.set("title", description);
                // A composition's file name is derived from its description: "Morning" gives
                // "Morning.xml".
                section.set("filename", description + ".xml");
            } else if (named.is("manual_playlist")) {
                section.set("title", row_text(*row, "description"));
            } else {
                write_element_keys(section, element, *row, named);
            }
            // Set after the branches so that it is the last key for every table handled here.
            section.set("channel", row_text(*row, "channel"));
        }
        out.document.add_section(std::move(section));
    }
    return out;
}

std::vector<ClockXmlRow> clock_xml_rows(const catalog::ClockRead& clock) {
    std::vector<ClockXmlRow> rows;
    rows.reserve(clock.elements.size());
    // Iterates by reference because the address of `element` is stored; a copy would leave the
    // pointer dangling after each pass.
    for (const catalog::ClockElementRecord& element : clock.elements) {
        const auto found =
            clock.rows.find(catalog::ElementRowKey{element.table_element.sql_name(), element.id_element});
        // A failed lookup becomes null rather than dropping the element, which keeps the row
        // numbering and lets clock_xml decide whether a catalog row was needed.
        rows.push_back({&element, found == clock.rows.end() ? nullptr : &found->second});
    }
    return rows;
}

// Does the same pairing for elements that already carry their optional catalog row. The pointer
// refers to the value inside that optional, so `elements` must stay alive and unchanged while the
// result is in use.
std::vector<ClockXmlRow> clock_xml_rows(std::span<const catalog::ClockElementRow> elements) {
    std::vector<ClockXmlRow> rows;
    rows.reserve(elements.size());
    for (const catalog::ClockElementRow& element : elements)
        rows.push_back({&element.element, element.row ? &*element.row : nullptr});
    return rows;
}

}  // namespace nuv::schedule::exports
