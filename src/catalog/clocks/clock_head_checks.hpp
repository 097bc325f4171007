#pragma once
// What a clock's or a template's head must be before it is stored: a name that is a file
// name (both are exported as files named after them, as compositions and manual playlists
// are, whose names pass the same rule); for a clock, a name that differs from its
// replacement name and a length within one day; for a template, a known type.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/clocks/template_records.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace nuv::catalog::clocks {

// The message that refuses a name that names a file of the shared folder (a clock's, a
// template's, a composition's, a manual playlist's, each with ".xml" after it), headed by the
// field's label; checked in this order: "{label}: campo obbligatorio" (white space only),
// "{label}: non può contenere {}" (" * / : < > ? \ | or a control character), and
// "{label}: "{name}" non può essere il nome di un file, scegline un altro" for "." and ".."
// and for the device names of the stations' systems (CON, PRN, AUX, NUL, COM1 to COM9 and
// LPT1 to LPT9 in any letter case, alone or before a dot); none for a name that may be stored.
std::optional<std::string> file_name_refusal(std::string_view label, std::string_view name);

// The message that refuses the head, checked in this order: the refusals of
// file_name_refusal under the label "Nome", "Nome sostitutivo: non può contenere {}" (the
// characters of a name but < and >), "Nome: deve essere diverso da Nome sostitutivo" (equal
// once lower-cased), "Durata: il formato deve essere HH:MM:SS" (below 0 or from 24 hours
// on); none when it may be stored.
std::optional<std::string> validate_clock_head(const ClockRecord& head);

// The message that refuses a template's head, checked in this order: the refusals of
// file_name_refusal under the label "Nome", "Tipo non valido" (a type other than 0 and 1);
// none when it may be stored.
std::optional<std::string> validate_template_name(const TemplateRecord& head);

// The characters a name may not hold, as the messages list them: " < > | : * ? \ / each
// followed by a blank but the last, without those left out. Control characters are refused
// but not listed.
std::string forbidden_chars_text(std::u32string_view left_out);

}  // namespace nuv::catalog::clocks
