/*
 * Classifies a stored row by its table and derives from that the execution modes it may take. The
 * class comes from the start of the text, the kind from the class and the resolved table, and the
 * general mode list from the kind. Day rows add exclusions before using that general list, while
 * clock rows follow a separate chain of tests. The same code copies a row's mark columns into a
 * struct through one list of names and members.
 */
#include "catalog/tables/table_kinds.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_traits.hpp"
#include "domain/text.hpp"


namespace nuv::catalog {

namespace {

// Includes last itself: ModeBackground gives 0 to 7. The counter is as narrow as last, so a last
// of 255 would never end the loop.
ExecutionModes modes_up_to(std::uint8_t last) {
    ExecutionModes modes;
    for (std::uint8_t m = 0; m <= last; ++m) modes.push_back(m);
    return modes;
}

ExecutionModes song_modes() { return {ModeDefault, ModeShortMark, ModeRefrain}; }

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

// A position here is not the mode's number: index 3 holds mode 4. Find a caption by its mode
// field.
const std::array<ModeCaption, 10> execution_mode_captions = {{
    {ModeDefault, "Default"},
    {ModeLinerIntro, "Liner : Intro"},
    {ModeLinerBeginOrIntro, "Liner : Begin or Intro"},
    {ModeLinerBeginOrIntroNoOverwrite, "Liner : Begin or Intro without overwrite"},
    {ModeLinerIntroNoOverwrite, "Liner : Intro without overwrite"},
    {ModeVoiceOver, "Voice Over"},
    {ModeAutoVoiceOver, "Auto Voice Over"},
    {ModeBackground, "Use as background"},
    {ModeShortMark, "Short mark"},
    {ModeRefrain, "Refrain"},
}};

TableClass element_table_class(const RowTable& table) {
    // Only the first bytes decide; upper-casing a long text whole would be wasted, but the
    // Unicode mapping may change lengths, so the prefix taken is generous.
    const std::string upper = domain::to_upper_unicode(std::string_view(table.text()).substr(0, 64));
    // "PARAMETRIC-zn_songs" is Parametric here, yet its own name after the first underscore is
    // "songs", so it still passes is("songs") and takes the song modes.
    if (starts_with(upper, "PARAMETRIC-")) return TableClass::Parametric;
    if (upper.size() >= 4 && starts_with(upper, "NOTE")) return TableClass::Note;
    return TableClass::Element;
}

bool is_automation_table(const RowTable& table) { return table.is("automation"); }

bool is_blocks_table(const RowTable& table) { return table.is("blocks"); }

TableKind table_kind(const RowTable& table) {
    // An empty text needs its own test, since element_table_class gives Element for it.
    if (table.empty() || element_table_class(table) == TableClass::Note) return TableKind::Note;
    if (is_automation_table(table)) return TableKind::Automation;
    // Media is also the fallback for texts that resolve to no catalog table, such as "EMPTYROW".
    return TableKind::Media;
}

ExecutionModes allowed_execution_modes(const RowTable& table) {
    if (table_kind(table) != TableKind::Media) return {};
    if (table.is("songs")) return song_modes();
    if (table.is("clips")) return modes_up_to(ModeBackground);
    return modes_up_to(ModeAutoVoiceOver);
}

ExecutionModes daily_row_execution_modes(const RowTable& table) {
    // These tables count as Media, so without this line the general rule would give them modes 0
    // to 6.
    if (table.is("dcp") || table.is("shows") || table.is("blocks")) return {};
    // EMPTYROW is the desktop program's marker of an empty row, in the case it wrote it.
    if (element_table_class(table) == TableClass::Note || domain::equals_ascii_ci(table.text(), "emptyrow")) return {};
    return allowed_execution_modes(table);
}

ExecutionModes clock_element_execution_modes(const RowTable& table, std::int64_t id_element,
                                             const RowTable& filter_table) {
    // The kind is not asked here: an automation row with an element id goes on to modes 0 to 6.
    if (id_element == 0 || table.empty() || element_table_class(table) == TableClass::Note) return {};
    if (table.is("songs")) return song_modes();
    if (table.is("dcp")) return {};
    if (table.is("filters")) {
        if (filter_table.is("songs")) return song_modes();
        // A filter drawing from clips also ends at 6, without the background mode a direct clips
        // row gets.
        return modes_up_to(ModeAutoVoiceOver);
    }
    if (table.is("clips")) return modes_up_to(ModeBackground);
    return modes_up_to(ModeAutoVoiceOver);
}

const std::array<MarkColumn, 22> mark_columns = {{
    {"markin", &MarkFields::markin},
    {"markout", &MarkFields::markout},
    {"intro", &MarkFields::intro},
    {"outtro", &MarkFields::outtro},
    {"refrainin", &MarkFields::refrainin},
    {"refrainout", &MarkFields::refrainout},
    {"mixin", &MarkFields::mixin},
    {"mixout", &MarkFields::mixout},
    {"shortmarkin", &MarkFields::shortmarkin},
    {"shortmarkout", &MarkFields::shortmarkout},
    {"volume", &MarkFields::volume},
    {"executionmode", &MarkFields::executionmode},
    {"fadeinoffset", &MarkFields::fadeinoffset},
    {"fadeoutoffset", &MarkFields::fadeoutoffset},
    {"shortmarkfadeinoffset", &MarkFields::shortmarkfadeinoffset},
    {"shortmarkfadeoutoffset", &MarkFields::shortmarkfadeoutoffset},
    {"shortmarkmixin", &MarkFields::shortmarkmixin},
    {"shortmarkmixout", &MarkFields::shortmarkmixout},
    {"refrainfadeinoffset", &MarkFields::refrainfadeinoffset},
    {"refrainfadeoutoffset", &MarkFields::refrainfadeoutoffset},
    {"refrainmixin", &MarkFields::refrainmixin},
    {"refrainmixout", &MarkFields::refrainmixout},
}};

MarkFields mark_fields(const RowMap& row) {
    MarkFields marks;
    // The pointer to member picks the field to fill, so a field of MarkFields missing from
    // mark_columns would stay 0.
    for (const MarkColumn& c : mark_columns) marks.*c.member = row_int(row, c.column);
    return marks;
}

}  // namespace nuv::catalog
