#include "catalog/tables/table_kinds.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_traits.hpp"
#include "domain/text.hpp"


namespace nuv::catalog {

namespace {

ExecutionModes modes_up_to(std::uint8_t last) {
    ExecutionModes modes;
    for (std::uint8_t m = 0; m <= last; ++m) modes.push_back(m);
    return modes;
}

ExecutionModes song_modes() { return {ModeDefault, ModeShortMark, ModeRefrain}; }

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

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

TableClass element_table_class(std::string_view table) {
    // Only the first bytes decide; upper-casing a long text whole would be wasted, but the
    // Unicode mapping may change lengths, so the prefix taken is generous.
    const std::string upper = domain::to_upper_unicode(table.substr(0, 64));
    if (starts_with(upper, "PARAMETRIC-")) return TableClass::Parametric;
    if (upper.size() >= 4 && starts_with(upper, "NOTE")) return TableClass::Note;
    return TableClass::Element;
}

std::string_view table_without_channel(std::string_view table) {
    const auto underscore = table.find('_');
    return underscore == std::string_view::npos ? table : table.substr(underscore + 1);
}

bool is_automation_table(std::string_view table) {
    return domain::equals_ascii_ci(table_without_channel(table), "automation");
}

bool is_blocks_table(std::string_view table) { return domain::equals_ascii_ci(table_without_channel(table), "blocks"); }

TableKind table_kind(std::string_view table) {
    if (table.empty() || element_table_class(table) == TableClass::Note) return TableKind::Note;
    if (is_automation_table(table)) return TableKind::Automation;
    return TableKind::Media;
}

ExecutionModes allowed_execution_modes(std::string_view table) {
    if (table_kind(table) != TableKind::Media) return {};
    const std::string own = domain::ascii_lower(table_without_channel(table));
    if (own == "songs") return song_modes();
    if (own == "clips") return modes_up_to(ModeBackground);
    return modes_up_to(ModeAutoVoiceOver);
}

ExecutionModes daily_row_execution_modes(std::string_view table) {
    const std::string own = domain::ascii_lower(table_without_channel(table));
    if (own == "dcp" || own == "shows" || own == "blocks") return {};
    if (element_table_class(table) == TableClass::Note || domain::equals_ascii_ci(table, "emptyrow")) return {};
    return allowed_execution_modes(table);
}

ExecutionModes clock_element_execution_modes(std::string_view table, std::int64_t id_element,
                                             std::string_view filter_table) {
    const std::string own = domain::ascii_lower(table_without_channel(table));
    if (id_element == 0 || table.empty() || element_table_class(table) == TableClass::Note) return {};
    if (own == "songs") return song_modes();
    if (own == "dcp") return {};
    if (own == "filters") {
        if (domain::equals_ascii_ci(table_without_channel(filter_table), "songs")) return song_modes();
        return modes_up_to(ModeAutoVoiceOver);
    }
    if (own == "clips") return modes_up_to(ModeBackground);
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
    for (const MarkColumn& c : mark_columns) marks.*c.member = row_int(row, c.column);
    return marks;
}

}  // namespace nuv::catalog
