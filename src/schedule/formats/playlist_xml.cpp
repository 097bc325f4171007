/*
 * Builds the playlist document for the playout: a "General" section with the duration, then
 * numbered row sections in the order of the given rows. Each row is sorted by its element's table
 * into a note, an automation, a program written segment by segment, or any other element. The
 * shared keys from write_row_keys go in first, followed by the fields of that kind. Rows without a
 * usable catalog element are collected in the missing list instead.
 */
#include "schedule/formats/playlist_xml.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"
#include "schedule/formats/element_fields.hpp"

#include <string>
#include <utility>

namespace nuv::schedule::exports {

using catalog::row_int;
using catalog::row_text;

namespace playlist_xml_rows {
namespace {

std::string flag(bool set) { return set ? "1" : ""; }

// Negative values give an empty text as well, not only 0.
std::string number_unless_zero(std::int64_t value) { return value > 0 ? std::to_string(value) : std::string(); }

// A note row: its markout (a note's length on the playout's clock), its text and, for a time
// signal, the category that names the signal.
void write_note(config::SettingsSection& section, const PlaylistRow& row) {
    // Both ids are passed as 0 and so come out empty, even when the row itself holds an id.
    write_row_keys(section, row.table_element.text(), 0, 0, row);
    section.set("markout", number_unless_zero(row.marks.markout));
    // The title stands in for an empty note, and the TIMESIGNAL test looks at whichever text was
    // chosen, at its start and in upper case only.
    const std::string& text = row.note.empty() ? row.title : row.note;
    if (text.starts_with("TIMESIGNAL")) section.set("category", row.category);
    section.set("note", text);
}

bool is_program(const catalog::RowTable& table) { return table.is("programs"); }

}  // namespace
}  // namespace playlist_xml_rows

// For a segment, element is the segment's id and episode the id of its program: program 12 with
// segment 34 gives id_element "34" and id_episode "12". The other kinds pass episode 0, which
// leaves id_episode empty.
void write_row_keys(config::SettingsSection& section, std::string_view table, std::int64_t episode,
                    std::int64_t element, const PlaylistRow& row) {
    using playlist_xml_rows::flag;
    using playlist_xml_rows::number_unless_zero;
    section.set("table_element", std::string(table));
    section.set("id_element", number_unless_zero(element));
    section.set("id_episode", number_unless_zero(episode));
    section.set("adjustable", flag(row.adjustable));
    section.set("chain", flag(row.chain));
    section.set("modifiedbyuser", flag(row.modified_by_user));
    // Only a row of an intermission run says so: a stored 2 or 3 of the desktop program is no
    // intermission for the playout either.
    if (row.intermissiontype) {
        section.set("intermissiontype", "1");
        // The start is written even when it is 0, unlike the ids above. Outside an intermission
        // both keys are absent rather than empty.
        section.set("intermissionstart", std::to_string(row.intermissionstartat));
    }
}

PlaylistXml playlist_xml(std::span<const PlaylistXmlRow> rows, std::int64_t total) {
    PlaylistXml out;
    config::SettingsSection general("General");
    // The total is taken as the caller gives it; it is not summed from the rows, so left-out rows
    // do not change it.
    general.set("Duration", std::to_string(total));
    out.document.add_section(std::move(general));

    // Takes the next number and names the section, but does not put it in the document; the caller
    // does that once it is filled. Numbers are used up only by written sections, so of three songs
    // whose second is missing the others become row1 and row2, without a gap.
    const auto add_section = [&out]() {
        ++out.rows_written;
        return config::SettingsSection("row" + std::to_string(out.rows_written));
    };
    for (const PlaylistXmlRow& given : rows) {
        const PlaylistRow& row = *given.row;
        // Parametric rows are dropped silently; testing them first keeps them off the missing
        // list.
        if (catalog::element_table_class(row.table_element) == catalog::TableClass::Parametric) continue;
        const catalog::TableKind kind = catalog::table_kind(row.table_element);
        // Notes are handled before the catalog row is tested, because they are written from the
        // playlist row alone.
        if (kind == catalog::TableKind::Note) {
            config::SettingsSection section = add_section();
            playlist_xml_rows::write_note(section, row);
            out.document.add_section(std::move(section));
            continue;
        }
        const bool automation = kind == catalog::TableKind::Automation;
        // An id of 0 or less counts as missing even when a catalog row is attached. Past this test
        // row.row can be dereferenced.
        if (!row.row || row.id_element <= 0) {
            // An attached catalog row supplies the name, from the column its kind uses; otherwise
            // the playlist row's own title serves.
            std::string name = row.row ? row_text(*row.row, automation ? "name" : "title") : row.title;
            out.missing.push_back({row.table_element.text(), row.id_element, std::move(name)});
            continue;
        }
        const catalog::RowMap& element = *row.row;
        if (automation) {
            config::SettingsSection section = add_section();
            write_row_keys(section, row.table_element.text(), 0, row.id_element, row);
            section.set("channel", row_text(element, "channel"));
            // An automation's "name" column is written under the key "title", and the general
            // element fields are not written for it.
            section.set("title", row_text(element, "name"));
            out.document.add_section(std::move(section));
        } else if (playlist_xml_rows::is_program(row.table_element)) {
            // The playout plays a program segment by segment; one without segments plays nothing.
            for (const catalog::RowMap& segment : given.segments) {
                // Each segment takes a number of its own, so rows_written can exceed the number of
                // rows given.
                config::SettingsSection section = add_section();
                write_row_keys(section, given.segment_table, row.id_element, row_int(segment, "id"), row);
                // The program row is the parent and the segment the media row. The playlist row
                // has one set of marks, so marks changed by the user are repeated in every
                // segment.
                write_element_fields(section, given.segment_table, element, segment, ElementFieldMode::Segment,
                                     row.marks, row.modified_by_user, {});
                out.document.add_section(std::move(section));
            }
        } else {
            config::SettingsSection section = add_section();
            write_row_keys(section, row.table_element.text(), 0, row.id_element, row);
            // The same catalog row serves as parent and media row, as Element mode expects.
            write_element_fields(section, row.table_element.text(), element, element, ElementFieldMode::Element, row.marks,
                                 row.modified_by_user, {});
            out.document.add_section(std::move(section));
        }
    }
    return out;
}

}  // namespace nuv::schedule::exports
