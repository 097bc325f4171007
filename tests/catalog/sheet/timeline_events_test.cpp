// Timeline events on a sheet: shown, checked with their messages, and read back.

#include "catalog/sheet/timeline_events.hpp"
#include "sheet_values.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace nuv::catalog;
using namespace nuv::catalog::sheet;
using namespace nuv::catalog::sheet::testing;
using nuv::domain::JsonValue;

// Sends single timeline events as JSON through validate_events, whose second argument is the event
// number quoted in messages, and compares the stored event or the refusal. One accepted event is
// then shown by event_to_json and read again, so both functions must agree on the JSON form. The
// helper puts the type ahead of the other members; a case whose type is not a text builds its
// object directly.
JsonValue event_object(std::string type, JsonValue::Object more = {}) {
    more.insert(more.begin(), {"type", s(std::move(type))});
    return object(std::move(more));
}

TEST(TimelineEvents, TypesItemsAndMessages) {
    struct TypeCase {
        JsonValue sent;
        std::optional<std::pair<std::int64_t, std::string>> read;  // type and item; none: refused
    };
    // A type starting with "CL_" is stored as 5 and the rest of it becomes the item, so "CL_Logo"
    // gives "Logo" and the sent "other" is ignored. Otherwise the type is a number in a text,
    // blanks around it allowed, and the sent item is kept. A JSON number as type is refused.
    const std::vector<TypeCase> cases = {
        {event_object("CL_Logo", {{"item", s("other")}}), std::pair<std::int64_t, std::string>{5, "Logo"}},
        {event_object("CL_"), std::pair<std::int64_t, std::string>{5, ""}},
        {event_object(" 12 ", {{"item", s("x")}}), std::pair<std::int64_t, std::string>{12, "x"}},
        {event_object(" "), std::nullopt},
        {object({{"type", n(3)}}), std::nullopt},
        {s("not an object"), std::nullopt},
    };
    for (const auto& test : cases) {
        const auto event = validate_events(test.sent, 2, kMs);
        if (test.read) {
            ASSERT_TRUE(event.has_value()) << event.error();
            EXPECT_EQ(event->type, test.read->first);
            EXPECT_EQ(event->item, test.read->second);
        } else {
            ASSERT_FALSE(event.has_value());
            EXPECT_EQ(event.error(), "Evento 2: tipo non valido");
        }
    }
    // An item that is too long is cut to its first 100 characters rather than refused.
    const auto long_item = validate_events(event_object("1", {{"item", s(std::string(150, 'a'))}}), 1, kMs);
    EXPECT_EQ(long_item->item, std::string(100, 'a'));

    const auto bad_start = validate_events(event_object("1", {{"start", s("abc")}}), 3, kMs);
    ASSERT_FALSE(bad_start.has_value());
    EXPECT_EQ(bad_start.error(), "Evento 3, inizio: il formato deve essere come 00:03:35,400");
    const auto bad_show = validate_events(event_object("1", {{"show", s("abc")}}), 4, kMs);
    EXPECT_EQ(bad_show.error(), "Evento 4, visibile: il formato deve essere come 00:03:35,400");
}

TEST(TimelineEvents, TimeReferencesParametersAndTheWayBack) {
    struct TimeCase {
        JsonValue time_ref;
        std::int64_t stored_ref;
        std::int64_t end;
        std::int64_t duration;
    };
    // The time reference is held within 0 to 4, and a text counts as 0. It decides which sent
    // times count: for 0 and 3 the end is start plus duration, 10,000 + 5,000 = 15,000; for 1 it
    // is the duration alone, 5,000; for 4 the sent end of 60,000 stays and the duration becomes 0.
    const std::vector<TimeCase> cases = {
        {n(-2), 0, 15'000, 5'000},
        {n(1), 1, 5'000, 5'000},
        {n(3), 3, 15'000, 5'000},
        {n(7), 4, 60'000, 0},
        {s("x"), 0, 15'000, 5'000},
    };
    for (const auto& test : cases) {
        const auto event = validate_events(event_object("1", {{"time_ref", test.time_ref},
                                                              {"start", s("00:00:10,000")},
                                                              {"end", s("00:01:00,000")},
                                                              {"duration", s("00:00:05,000")}}),
                                           1, kMs);
        ASSERT_TRUE(event.has_value()) << event.error();
        EXPECT_EQ(event->time_ref, test.stored_ref);
        EXPECT_EQ(event->end, test.end) << test.stored_ref;
        EXPECT_EQ(event->duration, test.duration) << test.stored_ref;
    }

    // Values of the wrong JSON type fall back instead of failing: the number 1000 as start gives 0
    // and the text "true" as loop gives false. Line breaks become "\r\n" without doubling one that
    // already is.
    const auto event = validate_events(event_object("CL_Logo", {{"param", s("a\nb\r\nc")},
                                                                {"start", n(1000)},
                                                                {"destination", n(5)},
                                                                {"enable", b(true)},
                                                                {"loop", s("true")},
                                                                {"x", s(" 12 ")}}),
                                       1, kMs);
    ASSERT_TRUE(event.has_value()) << event.error();
    EXPECT_EQ(event->param, "a\r\nb\r\nc");
    EXPECT_EQ(event->start, 0);
    EXPECT_EQ(event->destination, 1);
    EXPECT_TRUE(event->enable);
    EXPECT_FALSE(event->loop);
    EXPECT_EQ(event->x, 12);
    EXPECT_EQ(validate_events(event_object("1", {{"destination", n(-3)}}), 1, kMs)->destination, 0);

    const JsonValue shown = event_to_json(*event, kMs);
    const auto* members = shown.if_object();
    ASSERT_NE(members, nullptr);
    const auto member = [&](std::string_view name) {
        // The result of the search is read at once, so this may be called only with names the
        // shown object holds.
        return std::find_if(members->begin(), members->end(), [&](const auto& m) { return m.name == name; })->value;
    };
    EXPECT_EQ(member("type"), s("CL_Logo"));
    EXPECT_EQ(member("item"), s("Logo"));
    EXPECT_EQ(member("start"), s("00:00:00,000"));
    // The shown item "Logo" and type "CL_Logo" agree, so taking the item from the type again
    // changes nothing.
    const auto read_back = validate_events(shown, 1, kMs);
    ASSERT_TRUE(read_back.has_value());
    EXPECT_EQ(*read_back, *event) << "read back unchanged";
}

}  // namespace
