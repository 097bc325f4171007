/*
 * Builds the field lists of the element sheets in code, tab by tab, from the table's name and the
 * channel's kind. sheet_layout lets one helper per tab append to a shared FieldList, then takes
 * the fields out, marks those the station requires and fills in the side parts. The order of the
 * add calls is the order of the fields, and a flag call changes the field appended just before it,
 * so neither can be moved freely. segment_fields reuses some of the same helpers for a single
 * segment, and fields_of_table sorts finished fields by the columns that exist.
 */
#include "catalog/sheet/sheet_layouts.hpp"

#include "catalog/tables/table_traits.hpp"

#include "domain/text.hpp"

#include <algorithm>
#include <array>

namespace nuv::catalog::sheet {

namespace {

using config::ChannelKind;
using Tag = FieldKind::Tag;

// The columns a station may make required besides Code and Title.
bool may_be_required(std::string_view name) {
    // Names are compared as they are, so the caller must pass them in lower case, as sheet_layout
    // does.
    static constexpr std::array<std::string_view, 6> kNamed = {"category", "artist",   "album",
                                                               "label",    "composer", "groupname"};
    if (std::find(kNamed.begin(), kNamed.end(), name) != kNamed.end()) return true;
    const auto numbered = [&](std::string_view prefix, int last) {
        if (!name.starts_with(prefix)) return false;
        const std::string_view digits = name.substr(prefix.size());
        // Comparing with the written number instead of parsing the digits refuses "copyr",
        // "copyr01" and "copyr11" alike.
        for (int n = 1; n <= last; ++n)
            if (digits == std::to_string(n)) return true;
        return false;
    };
    return numbered("copyr", 10) || numbered("string", 20);
}

// Appends fields one at a time; the flags apply to the field appended last.
class FieldList {
public:
    explicit FieldList(SheetTabId tab) : tab_(tab) {}

    // Affects only the fields added afterwards; those already in the list keep their tab.
    void on_tab(SheetTabId tab) { tab_ = tab; }
    FieldList& add(std::string_view name, std::string_view caption, FieldKind kind) {
        Field field;
        field.name = std::string(name);
        // An empty caption means the column name is shown as it is, so "Year" needs no second
        // text.
        field.caption = std::string(caption.empty() ? name : caption);
        field.kind = kind;
        field.tab = tab_;
        fields_.push_back(std::move(field));
        return *this;
    }
    FieldList& add(std::string_view name, std::string_view caption, Tag tag) {
        return add(name, caption, FieldKind::of(tag));
    }
    // Like the other flag calls, this needs a field already in the list, because back() on an
    // empty vector is undefined.
    FieldList& read_only() {
        fields_.back().read_only = true;
        return *this;
    }
    FieldList& required() {
        fields_.back().required = true;
        return *this;
    }
    FieldList& shown(FieldShow show) {
        fields_.back().show = show;
        return *this;
    }
    FieldList& grouped(std::string_view group) {
        fields_.back().group = std::string(group);
        return *this;
    }
    // Moves the fields out, so this is the last call on a list.
    std::vector<Field> take() { return std::move(fields_); }

private:
    SheetTabId tab_;
    std::vector<Field> fields_;
};

// What a table's layout depends on.
struct LayoutOf {
    TableRef table;
    ChannelKind kind;

    bool is(std::string_view name) const { return table.name() == name; }
    bool any_of(std::initializer_list<std::string_view> names) const {
        return std::find(names.begin(), names.end(), table.name()) != names.end();
    }
    // Every kind but Radio counts as video, so TvMusic does too.
    bool video() const { return kind != ChannelKind::Radio; }
};

void log_register_fields(FieldList& list) {
    list.add("CopyR1", "Description", Tag::Text);
    list.add("CopyR2", "Program Details", FieldKind::select(OptionSource::ProgramDetails));
    list.add("CopyR3", "Origin", FieldKind::select(OptionSource::Origin));
    list.add("CopyR4", "Nationality", FieldKind::select(OptionSource::Nationality));
    list.add("CopyR5", "Production Year", Tag::Text);
    list.add("CopyR6", "Trademark", Tag::Text);
    list.add("CopyR7", "Code ISRC", Tag::Text);
    list.add("CopyR8", "Copyright8", Tag::Text);
    list.add("CopyR9", "Copyright9", Tag::Text);
    list.add("CopyR10", "Fingerprint date", Tag::Text);
    list.add("ID_EpgCategory", "EPG Category", FieldKind::select(OptionSource::EpgCategory));
    list.add("AgeTarget", "Age", FieldKind::integer(0, 100));
}

// The force-field, aspect, video and crop fields of channels with pictures.
void video_fields(FieldList& list, bool files_only) {
    // With files_only the first two fields are tied to FieldShow::Files. The flag call is repeated
    // after each add because it reaches one field only; the fields from VideoFPS on are not tied
    // either way.
    list.add("ForceField", "Force Field", FieldKind::select(OptionSource::ForceField));
    if (files_only) list.shown(FieldShow::Files);
    list.add("KeepAspect", "Keep Aspect", FieldKind::select(OptionSource::KeepAspect));
    if (files_only) list.shown(FieldShow::Files);
    list.add("VideoFPS", "Fps", Tag::Info).read_only();
    list.add("VideoAspectRatio", "Aspect Ratio", Tag::Info).read_only();
    list.add("VideoWidth", "Width", FieldKind::integer(0, 8192));
    list.add("VideoHeight", "Height", FieldKind::integer(0, 8192));
    list.add("CropL", "Crop Left", FieldKind::integer(0, 2000));
    list.add("CropR", "Crop Right", FieldKind::integer(0, 2000));
    list.add("CropT", "Crop Top", FieldKind::integer(0, 2000));
    list.add("CropB", "Crop Bottom", FieldKind::integer(0, 2000));
}

void data_fields(FieldList& list, const LayoutOf& of) {
    const bool dcp = of.is("dcp");
    // These two tables get Category on this tab in place of the artist, album and year fields. The
    // scheduling tab must then not offer it again.
    const bool titled_only = of.any_of({"shows", "announces"});
    list.add("Code", "", Tag::Text).required();
    list.add("Title", "", Tag::Text).required();
    // A show's layout has neither the mark tab nor the scheduling tab, where other tables have
    // Duration and Hide, so both are placed here.
    if (of.is("shows")) {
        list.add("Duration", "", Tag::Length);
        list.add("Hide", "", Tag::Bool);
    }
    if (titled_only) list.add("Category", "", Tag::Combo);
    if (!titled_only) {
        list.add("Artist", dcp ? "Director" : of.is("commercials") ? "Customer" : "Artist", Tag::Combo);
        list.add("Album", dcp ? "Producer" : "Album", Tag::Text);
        list.add("Label", dcp ? "Distributor" : "Label", Tag::Text);
        list.add("Composer", dcp ? "Screenwriter" : "Composer", Tag::Text);
        if (!dcp) list.add("Track", "", FieldKind::integer(0, 999));
        list.add("Year", "", FieldKind::integer(0, 2200));
    }
    list.add("GroupName", "Group", Tag::Combo);
    if (of.is("songs")) list.add("National", "", Tag::Bool);
    list.add("Note", "", Tag::Note);
    list.add("CreationDate", "Inserted at", Tag::Stamp).read_only();
    list.add("ModifyDate", "Modified at", Tag::Stamp).read_only();
}

void mark_fields(FieldList& list, const LayoutOf& of) {
    const bool dcp = of.is("dcp");
    list.add("Source", "", FieldKind::select(OptionSource::Source));
    // Filename is added twice, once as a choice of mixer input for FieldShow::Live and once as
    // text for FieldShow::Files. A field name is therefore not unique within a layout, and a
    // search by name alone finds just the first.
    list.add("Filename", "Input", FieldKind::select(OptionSource::MixerInput)).shown(FieldShow::Live);
    list.add("Filename", dcp ? "Folder" : "Filename", Tag::Text).shown(FieldShow::Files);
    // A dcp reuses the audio columns under its own captions, so it gets them on every kind of
    // channel, Radio included.
    if (dcp || of.video()) list.add("Fileaudio", dcp ? "CPL" : "File audio", Tag::Text).shown(FieldShow::Files);
    if (dcp || of.kind == ChannelKind::TvMusic)
        list.add("RadioFileaudio", dcp ? "PKL" : "Radio File audio", Tag::Text).shown(FieldShow::Files);
    list.add("Duration", "", Tag::Length).shown(FieldShow::Files);
    if (!of.any_of({"dcp", "announces", "voiceover"})) list.add("TimeExtension", "Time extension", Tag::Length);
    list.add("MarkIn", "Mark IN", Tag::Length);
    list.add("MarkOut", "Mark OUT", Tag::Length);
    list.add("IgnoreMark", "Ignore", Tag::IgnoreMark).shown(FieldShow::Files);
    list.add("Intro", "", Tag::Length);
    list.add("Outtro", "Outro", Tag::Length);
    if (!dcp) {
        list.add("MixIn", "Mix In", Tag::Length);
        list.add("MixOut", "Mix Out", Tag::Length);
        list.add("FadeInOffset", "Fade IN", Tag::Length);
        list.add("FadeOutOffset", "Fade OUT", Tag::Length);
    }
    if (of.any_of({"songs", "clips"})) {
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kMarks = {{
            {"In", "Mark IN"},
            {"Out", "Mark OUT"},
            {"MixIn", "Mix In"},
            {"MixOut", "Mix Out"},
            {"FadeInOffset", "Fade IN"},
            {"FadeOutOffset", "Fade OUT"},
        }};
        // Each prefix is joined to each suffix to form the column name, giving twelve fields from
        // RefrainIn to ShortMarkFadeOutOffset. The captions repeat those of the plain marks, so
        // the group is what tells them apart.
        for (const auto& [prefix, group] : {std::pair<std::string_view, std::string_view>{"Refrain", "Refrain"},
                                            {"ShortMark", "Short Mark"}})
            for (const auto& [suffix, caption] : kMarks)
                list.add(std::string(prefix) + std::string(suffix), caption, Tag::Length).grouped(group);
    }
    if (!dcp) list.add("Volume", "", FieldKind::volume(of.video()));
    if (of.any_of({"clips", "voiceover", "announces"}))
        list.add("ExecutionMode", "Execution mode", FieldKind::select(OptionSource::ExecutionMode));
    if (of.video()) video_fields(list, true);
    if (!dcp) list.add("MediaExist", "Media Exist", Tag::Bool).read_only();
}

void scheduling_fields(FieldList& list, const LayoutOf& of) {
    const bool dcp = of.is("dcp");
    // Announces already have Category from data_fields; adding it here would put the column on the
    // sheet twice.
    if (!of.is("announces")) list.add("Category", "", Tag::Combo);
    list.add("Hide", "", Tag::Bool);
    list.add("ValidityFrom", "From", Tag::Date).grouped("Validity");
    list.add("ValidityTo", "To", Tag::Date).grouped("Validity");
    if (!dcp) list.add("SoundCode", "Sound code", Tag::Combo);
    list.add("Country", "", Tag::Combo);
    list.add("Voice", "", Tag::Combo);
    // The remaining fields are not offered for a dcp, so a field meant for every table on this tab
    // must be added above this line.
    if (dcp) return;
    list.add("Layer", "", FieldKind::integer(0, 999));
    list.add("Mood", "", FieldKind::integer(0, 9));
    list.add("Bpm", "BPM", FieldKind::integer(0, 999));
    list.add("Energy", "", FieldKind::integer(0, 100));
    list.add("Opener", "", Tag::Bool);
    list.add("TextureIn", "Texture IN", Tag::Combo);
    list.add("TextureOut", "Texture OUT", Tag::Combo);
    list.add("ValidMonths", "Months enabled", Tag::Months);
    list.add("ValidHoursWeekly", "Hours enabled", Tag::Hours);
}

// All fields sit on the data tab. Artists, segments table, commercial scheduling and packets keep
// their defaults, none or off.
SheetLayout automation_layout() {
    FieldList list(SheetTabId::Data);
    list.add("Channel", "", Tag::Info).read_only();
    list.add("Name", "", Tag::Text).required();
    list.add("GroupName", "Group", Tag::Combo);
    list.add("Category", "", Tag::Combo);
    SheetLayout layout;
    layout.fields = list.take();
    layout.can_insert = true;
    layout.events = true;
    return layout;
}

}  // namespace

std::optional<SheetLayout> sheet_layout(TableRef table, ChannelKind kind, std::span<const std::string> required) {
    // Tables without the Sheet trait stop here, before any name is compared.
    if (!table->has(TableTrait::Sheet)) return std::nullopt;
    const LayoutOf of{table, kind};
    // Returning here means the required names and the common side parts below never touch the
    // automation layout.
    if (of.is("automation")) return automation_layout();

    FieldList list(SheetTabId::Data);
    data_fields(list, of);
    // Shows, programs and episodes get no marks of their own; for programs and episodes the next
    // block adds Source on the segments tab instead.
    if (!of.any_of({"shows", "programs", "shows_episodes"})) {
        list.on_tab(SheetTabId::Mark);
        mark_fields(list, of);
    }
    if (of.any_of({"programs", "shows_episodes"})) {
        list.on_tab(SheetTabId::Segments);
        list.add("Source", "", FieldKind::select(OptionSource::Source));
    }
    list.on_tab(SheetTabId::LogRegister);
    log_register_fields(list);
    if (!of.is("shows")) {
        list.on_tab(SheetTabId::Scheduling);
        scheduling_fields(list, of);
        list.on_tab(SheetTabId::AdditionalInfo);
        // Must stay directly before the read_only call below, which acts on the last field added,
        // String20.
        for (int n = 1; n <= 20; ++n) list.add("String" + std::to_string(n), "", Tag::Text);
        // The save writes the editor's stamp into String20.
        if (stamps_writer(of.table)) list.read_only();
    }
    if (of.any_of({"songs", "clips", "dcp", "commercials"})) {
        list.on_tab(SheetTabId::Properties);
        list.add("Props", "Properties", Tag::Props);
    }

    SheetLayout layout;
    layout.fields = list.take();
    // This pass only switches the flag on, so Code and Title stay required whatever the station
    // lists. The field name is lowered to match the list: "CopyR3" is looked up as "copyr3". A
    // listed name such as "note" has no effect, since may_be_required refuses it.
    for (Field& field : layout.fields) {
        const std::string name = domain::ascii_lower(field.name);
        if (may_be_required(name) && std::find(required.begin(), required.end(), name) != required.end())
            field.required = true;
    }
    if (of.is("shows")) layout.not_edited_here = {"episodi", "programmazione degli episodi", "automazioni"};
    layout.artists = artist_list(of.table);
    // The optional stays empty for a table that has no segments table.
    if (const auto segments = segments_table(of.table)) layout.segments_table = std::string(segments->name());
    layout.can_insert = !of.any_of({"shows", "shows_episodes"});
    layout.events = true;
    layout.commercial_scheduling = of.is("commercials");
    layout.packets = of.is("songs");
    return layout;
}

// Unlike the mark tab of an element, nothing here depends on FieldShow: there is no Source field
// and no mixer input, so file names and duration carry no show flag.
std::vector<Field> segment_fields(ChannelKind kind) {
    FieldList list(SheetTabId::Data);
    list.add("Segment", "", FieldKind::integer(1, 999)).read_only();
    list.add("Title", "", Tag::Text).required();
    list.add("Filename", "", Tag::Text);
    if (kind != ChannelKind::Radio) list.add("Fileaudio", "File audio", Tag::Text);
    if (kind == ChannelKind::TvMusic) list.add("RadioFileaudio", "Radio File audio", Tag::Text);
    list.add("Image", "", Tag::Text);
    list.add("Duration", "", Tag::Length);
    list.add("TimeExtension", "Time extension", Tag::Length);
    list.add("MarkIn", "Mark In", Tag::Length);
    list.add("MarkOut", "Mark Out", Tag::Length);
    list.add("IgnoreMark", "Ignore", Tag::IgnoreMark);
    list.add("Intro", "", Tag::Length);
    list.add("Outtro", "Outro", Tag::Length);
    list.add("Volume", "", FieldKind::volume(kind != ChannelKind::Radio));
    list.add("ExecutionMode", "Execution mode", FieldKind::select(OptionSource::ExecutionMode));
    // False leaves Force Field and Keep Aspect without the FieldShow::Files condition they have on
    // an element's sheet.
    if (kind != ChannelKind::Radio) video_fields(list, false);
    list.add("AudioChannel", "Audio channel", Tag::Text);
    list.add("Content", "", Tag::Note);
    list.add("MediaExist", "Media Exist", Tag::Bool);
    log_register_fields(list);
    return list.take();
}

FieldsOfTable fields_of_table(std::vector<Field> fields, std::span<const std::string> columns) {
    // Scans every column for each name, ignoring ASCII case, so "markin" in the table satisfies
    // the field MarkIn.
    const auto has_column = [columns](std::string_view name) {
        return std::any_of(columns.begin(), columns.end(),
                           [name](const std::string& column) { return domain::equals_ascii_ci(column, name); });
    };
    const auto holds = [&has_column](const Field& field) {
        // An hours field has no column of its own name but one for each day, numbered 1 to 7. With
        // six of the seven there it still counts as absent, since it could not be written whole.
        if (field.kind.tag != Tag::Hours) return has_column(field.name);
        for (int day = 1; day <= 7; ++day)
            if (!has_column(field.name + std::to_string(day))) return false;
        return true;
    };
    FieldsOfTable split;
    // The list is chosen by reading the field before push_back moves it away. Going through the
    // fields once, front to back, keeps the layout's order in both lists.
    for (Field& field : fields) (holds(field) ? split.present : split.absent).push_back(std::move(field));
    return split;
}

}  // namespace nuv::catalog::sheet
