// The layouts of the element sheets per table and channel kind.

#include "catalog/sheet/sheet_layouts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nuv::catalog;
using namespace nuv::catalog::sheet;
using nuv::config::ChannelKind;
using Tag = FieldKind::Tag;

// Asks for the layouts of several tables on several channel kinds and checks which fields they
// hold and how those are captioned, grouped and locked, then splits a field list by the columns a
// table has. The lookup compares names exactly, letter case included, and returns null for a
// missing field, which the tests use to prove absence. Its pointer leads into the layout passed
// in, so that layout must outlive it.
const Field* find_field(const SheetLayout& layout, std::string_view name) {
    const auto found = std::find_if(layout.fields.begin(), layout.fields.end(),
                                    [&](const Field& field) { return field.name == name; });
    return found == layout.fields.end() ? nullptr : &*found;
}

TEST(SheetLayouts, SongsOnRadioAndTv) {
    // The third argument lists extra required names; it is empty here, so what is required below
    // comes from the layout itself.
    const auto radio = sheet_layout("songs", ChannelKind::Radio, {});
    ASSERT_TRUE(radio);
    const auto tv = sheet_layout("songs", ChannelKind::TvMusic, {});
    ASSERT_TRUE(tv);

    // The same names are checked on both layouts, so a field that slips into radio or drops out of
    // TvMusic fails under its own name.
    for (std::string_view name : {"Fileaudio", "RadioFileaudio", "ForceField", "KeepAspect", "VideoFPS",
                                  "VideoAspectRatio", "VideoWidth", "VideoHeight", "CropL", "CropB"}) {
        EXPECT_EQ(find_field(*radio, name), nullptr) << name;
        EXPECT_NE(find_field(*tv, name), nullptr) << name;
    }
    EXPECT_FALSE(find_field(*radio, "Volume")->kind.stereo);
    EXPECT_TRUE(find_field(*tv, "Volume")->kind.stereo);

    // The position matters as well as the flag: Code must be the first field of the layout.
    const Field& code = radio->fields.front();
    EXPECT_EQ(code.name, "Code");
    EXPECT_TRUE(code.required);
    EXPECT_EQ(find_field(*radio, "National")->kind.tag, Tag::Bool);
    EXPECT_EQ(find_field(*radio, "RefrainMixIn")->group, "Refrain");
    EXPECT_EQ(find_field(*radio, "ShortMarkFadeOutOffset")->group, "Short Mark");
    EXPECT_TRUE(find_field(*radio, "String20")->read_only);
    EXPECT_EQ(find_field(*radio, "ValidMonths")->tab, SheetTabId::Scheduling);
    EXPECT_EQ(find_field(*radio, "Props")->tab, SheetTabId::Properties);
    ASSERT_TRUE(radio->artists);
    EXPECT_EQ(radio->artists->table, nuv::catalog::TableRef("songs_artist"));
    EXPECT_TRUE(radio->packets && radio->can_insert && radio->events);
    EXPECT_FALSE(radio->commercial_scheduling);
    // A table without a sheet gives an empty result, not a layout with no fields, so callers must
    // test it before use.
    EXPECT_FALSE(sheet_layout("users", ChannelKind::Radio, {}));
}

TEST(SheetLayouts, DcpShowsAndRequiredNames) {
    const auto dcp = sheet_layout("dcp", ChannelKind::Radio, {});
    ASSERT_TRUE(dcp);
    // The dcp layout keeps the field names of the other tables and changes the caption, so code
    // that looks fields up by name still finds them.
    EXPECT_EQ(find_field(*dcp, "Artist")->caption, "Director");
    EXPECT_EQ(find_field(*dcp, "Fileaudio")->caption, "CPL");
    EXPECT_EQ(find_field(*dcp, "RadioFileaudio")->caption, "PKL");
    for (std::string_view name : {"Track", "TimeExtension", "MixIn", "Volume", "MediaExist", "Layer", "ValidMonths"})
        EXPECT_EQ(find_field(*dcp, name), nullptr) << name;
    ASSERT_TRUE(dcp->artists);
    EXPECT_TRUE(dcp->artists->has_channel);

    const auto shows = sheet_layout("shows", ChannelKind::Tv, {});
    ASSERT_TRUE(shows);
    for (const Field& field : shows->fields)
        EXPECT_TRUE(field.tab == SheetTabId::Data || field.tab == SheetTabId::LogRegister) << field.name;
    EXPECT_NE(find_field(*shows, "Duration"), nullptr);
    EXPECT_FALSE(shows->not_edited_here.empty());
    EXPECT_FALSE(shows->can_insert);

    // Required names match in any letter case: "artist" marks Artist. Listing a field is not
    // enough for each one, as Note stays optional although "note" is in the list.
    const std::vector<std::string> required = {"artist", "note"};
    const auto songs = sheet_layout("songs", ChannelKind::Radio, required);
    EXPECT_TRUE(find_field(*songs, "Artist")->required);
    EXPECT_FALSE(find_field(*songs, "Note")->required);

    // MediaExist can be edited in a segment but is read-only on the song's own sheet, so the two
    // lists need separate definitions of the same name.
    const auto segments = segment_fields(ChannelKind::Radio);
    const auto media = std::find_if(segments.begin(), segments.end(),
                                    [](const Field& field) { return field.name == "MediaExist"; });
    ASSERT_NE(media, segments.end());
    EXPECT_FALSE(media->read_only);
    EXPECT_TRUE(find_field(*songs, "MediaExist")->read_only);
}

// What a table can hold decides which fields of its layout a sheet offers: a column in any
// letter case holds its field; an hours field needs all seven of its columns.
TEST(SheetLayouts, FieldsOfATableAreThoseItHasColumnsFor) {
    // Reducing fields to their names lets the comparisons below check the order of each list as
    // well as its content.
    const auto names = [](const std::vector<Field>& fields) {
        std::vector<std::string> listed;
        for (const Field& field : fields) listed.push_back(field.name);
        return listed;
    };
    const auto field = [](std::string name, Tag tag) {
        Field made;
        made.name = std::move(name);
        made.kind = FieldKind::of(tag);
        return made;
    };
    // The hours field stands between text fields, so a split that moved it to the end of its list
    // would fail the comparison.
    const std::vector<Field> fields = {field("Title", Tag::Text), field("Note", Tag::Note), field("Composer", Tag::Text),
                                       field("ValidHoursWeekly", Tag::Hours), field("Album", Tag::Text)};
    struct Case {
        std::vector<std::string> columns;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<std::string> week = {"validhoursweekly1", "VALIDHOURSWEEKLY2", "ValidHoursWeekly3", "ValidHoursWeekly4",
                                           "ValidHoursWeekly5", "ValidHoursWeekly6", "ValidHoursWeekly7"};
    std::vector<std::string> all = {"TITLE", "note", "Composer", "Album"};
    all.insert(all.end(), week.begin(), week.end());
    std::vector<std::string> six_days = {"Title", "Album"};
    // Stopping one short of the end drops the seventh weekday column. Six of seven is not enough,
    // so ValidHoursWeekly is expected among the absent fields.
    six_days.insert(six_days.end(), week.begin(), week.end() - 1);
    // Each field lands in exactly one of the two lists, in its original order; with no columns at
    // all, the five of them are absent.
    const Case cases[] = {
        {all, {"Title", "Note", "Composer", "ValidHoursWeekly", "Album"}, {}},
        {six_days, {"Title", "Album"}, {"Note", "Composer", "ValidHoursWeekly"}},
        {{}, {}, {"Title", "Note", "Composer", "ValidHoursWeekly", "Album"}},
    };
    for (const Case& c : cases) {
        const FieldsOfTable split = fields_of_table(fields, c.columns);
        EXPECT_EQ(names(split.present), c.present);
        EXPECT_EQ(names(split.absent), c.absent);
    }
}

}  // namespace
