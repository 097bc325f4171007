// The layouts of the element sheets per table and channel kind.

#include "catalog/sheet/sheet_layouts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

using namespace nuv::catalog;
using namespace nuv::catalog::sheet;
using nuv::config::ChannelKind;
using Tag = FieldKind::Tag;

const Field* find_field(const SheetLayout& layout, std::string_view name) {
    const auto found = std::find_if(layout.fields.begin(), layout.fields.end(),
                                    [&](const Field& field) { return field.name == name; });
    return found == layout.fields.end() ? nullptr : &*found;
}

TEST(SheetLayouts, SongsOnRadioAndTv) {
    const auto radio = sheet_layout("SONGS", ChannelKind::Radio, {});
    const auto lower = sheet_layout("songs", ChannelKind::Radio, {});
    ASSERT_TRUE(radio && lower);
    EXPECT_EQ(*radio, *lower);
    const auto tv = sheet_layout("songs", ChannelKind::TvMusic, {});
    ASSERT_TRUE(tv);

    for (std::string_view name : {"Fileaudio", "RadioFileaudio", "ForceField", "KeepAspect", "VideoFPS",
                                  "VideoAspectRatio", "VideoWidth", "VideoHeight", "CropL", "CropB"}) {
        EXPECT_EQ(find_field(*radio, name), nullptr) << name;
        EXPECT_NE(find_field(*tv, name), nullptr) << name;
    }
    EXPECT_FALSE(find_field(*radio, "Volume")->kind.stereo);
    EXPECT_TRUE(find_field(*tv, "Volume")->kind.stereo);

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
    EXPECT_EQ(radio->artists->table, "songs_artist");
    EXPECT_TRUE(radio->packets && radio->can_insert && radio->events);
    EXPECT_FALSE(radio->commercial_scheduling);
    EXPECT_FALSE(sheet_layout("events", ChannelKind::Radio, {}));
}

TEST(SheetLayouts, DcpShowsAndRequiredNames) {
    const auto dcp = sheet_layout("dcp", ChannelKind::Radio, {});
    ASSERT_TRUE(dcp);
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
    EXPECT_FALSE(shows->not_ported.empty());
    EXPECT_FALSE(shows->can_insert);

    const std::vector<std::string> required = {"artist", "note"};
    const auto songs = sheet_layout("songs", ChannelKind::Radio, required);
    EXPECT_TRUE(find_field(*songs, "Artist")->required);
    EXPECT_FALSE(find_field(*songs, "Note")->required);

    const auto segments = segment_fields(ChannelKind::Radio);
    const auto media = std::find_if(segments.begin(), segments.end(),
                                    [](const Field& field) { return field.name == "MediaExist"; });
    ASSERT_NE(media, segments.end());
    EXPECT_FALSE(media->read_only);
    EXPECT_TRUE(find_field(*songs, "MediaExist")->read_only);
}

}  // namespace
