// A commercial's scheduling periods on its sheet: shown and checked.

#include "catalog/sheet/periods.hpp"
#include "sheet_values.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace nuv::catalog;
using namespace nuv::catalog::sheet;
using namespace nuv::catalog::sheet::testing;
using nuv::domain::JsonValue;

// Builds periods as JSON, has validate_schedule_periods check them, and compares the stored period
// or the whole refusal message. The helper starts from a valid one-day period and appends a case's
// members, so a case with a missing or wrong date builds its own object instead. An accepted
// period also goes through period_to_json and back, which ties both functions to one JSON form.
JsonValue period(JsonValue::Object more) {
    JsonValue::Object members = {{"start", s("2024-05-01")}, {"end", s("2024-05-01")}};
    for (auto& member : more) members.push_back(std::move(member));
    return object(std::move(members));
}

TEST(SchedulePeriods, DatesTimesAndPriority) {
    const auto plain = validate_schedule_periods(period({}), 1);
    ASSERT_TRUE(plain.has_value()) << plain.error();
    EXPECT_EQ(plain->days, (std::array<bool, 7>{}));
    EXPECT_TRUE(plain->times.empty());
    EXPECT_EQ(plain->priority, 4);

    // A time is stored as hour * 100 + minute in rising order: " 8:30 " gives 830 and 23:59 gives
    // 2359, while 00:00 is dropped. The text "true" is no flag and reads as false, as do the days
    // past the end of a short list.
    const auto timed = validate_schedule_periods(period({{"times", list({s("23:59"), s("00:00"), s(" 8:30 ")})},
                                                         {"days", list({b(true), s("true"), b(true)})}}),
                                                 1);
    ASSERT_TRUE(timed.has_value()) << timed.error();
    EXPECT_EQ(timed->times, (std::vector<std::int64_t>{830, 2359}));
    EXPECT_EQ(timed->days, (std::array<bool, 7>{true, false, true, false, false, false, false}));
    const JsonValue shown = period_to_json(*timed);
    const auto read_back = validate_schedule_periods(shown, 1);
    ASSERT_TRUE(read_back.has_value());
    EXPECT_EQ(*read_back, *timed) << "read back unchanged";

    // Times clash by value, not by spelling: " 7:5 " and "07:05" are the same time, and the
    // message shows it padded.
    const std::vector<std::pair<JsonValue, std::string>> refused = {
        {period({{"times", list({s(" 7:5 "), s("07:05")})}}), "Programmazione 3: l'orario 07:05 è già inserito"},
        {period({{"times", list({s("24:00")})}}), "Programmazione 3: l'orario 24:00 deve essere HH:MM"},
        {period({{"times", list({s("12")})}}), "Programmazione 3: l'orario 12 deve essere HH:MM"},
        {object({{"end", s("2024-05-01")}}), "Programmazione 3: data di inizio mancante o non valida"},
        {object({{"start", s("2024-05-01")}, {"end", s("2024-13-01")}}),
         "Programmazione 3: data di fine mancante o non valida"},
        {object({{"start", s("2024-05-02")}, {"end", s("2024-05-01")}}),
         "Programmazione 3: la data di inizio non può essere dopo la fine"},
    };
    for (const auto& [sent, message] : refused) {
        const auto result = validate_schedule_periods(sent, 3);
        ASSERT_FALSE(result.has_value()) << message;
        EXPECT_EQ(result.error(), message);
    }

    // An integer is held within 0 to 9, so 12 gives 9 and -1 gives 0; a real or a text falls back
    // to 4.
    const std::vector<std::pair<JsonValue, std::int64_t>> priorities = {
        {n(12), 9}, {n(-1), 0}, {JsonValue::real(3.0), 4}, {s("3"), 4}, {n(2), 2}};
    for (const auto& [sent, stored] : priorities)
        EXPECT_EQ(validate_schedule_periods(period({{"priority", sent}}), 1)->priority, stored) << stored;
}

}  // namespace
