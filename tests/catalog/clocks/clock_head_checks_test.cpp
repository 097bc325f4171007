// What a clock's or a template's head must be before it is stored, with the messages that
// refuse it.

#include "catalog/clocks/clock_head_checks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace clock_head_checks_test {

using namespace nuv::catalog;

// Runs clock and template heads through their validators and compares the one message that comes
// back, where nullopt means the head is accepted. The first failing check decides: an empty name
// wins over a bad replacement name or duration, and a template's name is judged before its type.
// The refused characters named in the messages are those that forbidden_chars_text lists.
TEST(ClockHeadChecks, FirstFailingCheckGivesTheMessage) {
    const std::string name_chars = "Nome: non può contenere \" < > | : * ? \\ /";
    // The replacement name may contain < and >, so its message names seven characters instead of
    // nine.
    const std::string replace_chars = "Nome sostitutivo: non può contenere \" | : * ? \\ /";
    // Device names are matched without case and on the part before the dot, its trailing blank
    // dropped, so "Lpt9 .notte" is refused. Console and COM10 only begin like a device and pass.
    const struct {
        const char* what;
        std::string name;
        std::string replace_name;
        std::int64_t duration;
        std::optional<std::string> message;
    } cases[] = {
        {"a plain head", "Mattina", "Alba", 3'600'000, std::nullopt},
        {"blanks only", " \t\u00a0", "", 0, "Nome: campo obbligatorio"},
        {"empty before anything else", "", "a/b", -1, "Nome: campo obbligatorio"},
        {"a slash", "Notte/Giorno", "", 0, name_chars},
        {"a control character", "Not\x01te", "", 0, name_chars},
        {"a C1 control character", "Not\u0085te", "", 0, name_chars},
        {"angles in the name", "<Notte>", "", 0, name_chars},
        {"the folder's parent", "..", "", 0, "Nome: \"..\" non può essere il nome di un file, scegline un altro"},
        {"the folder itself", ".", "", 0, "Nome: \".\" non può essere il nome di un file, scegline un altro"},
        {"three dots name a file", "...", "", 0, std::nullopt},
        {"a device", "con", "", 0, "Nome: \"con\" non può essere il nome di un file, scegline un altro"},
        {"a device before a dot", "Lpt9 .notte", "", 0,
         "Nome: \"Lpt9 .notte\" non può essere il nome di un file, scegline un altro"},
        {"a device in a longer name", "Console", "", 0, std::nullopt},
        {"no tenth port", "COM10", "", 0, std::nullopt},
        {"angles in the replacement pass", "Notte", "<Alba>", 0, std::nullopt},
        {"a colon in the replacement", "Notte", "Alba: presto", 0, replace_chars},
        {"equal but for the case", "Notte È", "notte è", 0, "Nome: deve essere diverso da Nome sostitutivo"},
        {"the last millisecond of a day", "Notte", "", 86'399'999, std::nullopt},
        {"a whole day", "Notte", "", 86'400'000, "Durata: il formato deve essere HH:MM:SS"},
        {"a negative length", "Notte", "", -1, "Durata: il formato deve essere HH:MM:SS"},
    };
    for (const auto& c : cases) {
        ClockRecord head;
        head.name = c.name;
        head.replace_name = c.replace_name;
        // The length must lie from 0 to 86,399,999 ms. A day is 24 × 3,600,000 = 86,400,000 ms,
        // which would read 24:00:00 and is already refused.
        head.duration = c.duration;
        EXPECT_EQ(clocks::validate_clock_head(head), c.message) << c.what;
    }
}

// Only emptiness is judged on the trimmed name; the type is checked once the name passes.
TEST(ClockHeadChecks, TemplateHeads) {
    const std::string name_chars = "Nome: non può contenere \" < > | : * ? \\ /";
    // Only types 0 and 1 are accepted. The literal with \x1f is closed before "ate", because a hex
    // escape takes in all the hex digits that follow and would swallow the a.
    const struct {
        const char* what;
        std::string name;
        std::int64_t type;
        std::optional<std::string> message;
    } cases[] = {
        {"offered for generation", "Settimana estiva", 0, std::nullopt},
        {"not offered", "Settimana estiva", 1, std::nullopt},
        {"blanks only", " \t\u00a0 ", 0, "Nome: campo obbligatorio"},
        {"empty before the type", "", 2, "Nome: campo obbligatorio"},
        {"a leading blank", " Settimana", 0, std::nullopt},
        {"a colon", "Estate: luglio", 0, name_chars},
        {"a control character", "Est\x1f" "ate", 0, name_chars},
        {"a name before the type", "a/b", 5, name_chars},
        {"a device", "AUX", 0, "Nome: \"AUX\" non può essere il nome di un file, scegline un altro"},
        {"type 2", "Settimana", 2, "Tipo non valido"},
        {"type -1", "Settimana", -1, "Tipo non valido"},
    };
    for (const auto& c : cases) {
        TemplateRecord head;
        head.name = c.name;
        head.type = c.type;
        EXPECT_EQ(clocks::validate_template_name(head), c.message) << c.what;
    }
}

TEST(ClockHeadChecks, ForbiddenCharactersListedInTheirOrder) {
    // The argument holds the characters to leave out, not those found in a name. Empty gives all
    // nine, and <> gives the seven of the replacement name's message, with the order unchanged.
    EXPECT_EQ(clocks::forbidden_chars_text(U""), "\" < > | : * ? \\ /");
    EXPECT_EQ(clocks::forbidden_chars_text(U"<>"), "\" | : * ? \\ /");
    EXPECT_EQ(clocks::forbidden_chars_text(U"\"/"), "< > | : * ? \\");
}

}  // namespace clock_head_checks_test
