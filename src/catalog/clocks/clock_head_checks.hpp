#pragma once
// What a clock's or a template's head must be before it is stored: a name that is a file
// name (both are exported as files named after them); for a clock, a name that differs from
// its replacement name and a length within one day; for a template, a known type.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/clocks/template_records.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace nuv::catalog::clocks {

// The message that refuses the head, checked in this order: "Nome: campo obbligatorio" (a
// name of white space only), "Nome: non può contenere {}" (" * / : < > ? \ | or a control
// character), "Nome sostitutivo: non può contenere {}" (the same set without < and >),
// "Nome: deve essere diverso da Nome sostitutivo" (equal once lower-cased), "Durata: il
// formato deve essere HH:MM:SS" (below 0 or from 24 hours on); none when it may be stored.
std::optional<std::string> validate_clock_head(const ClockRecord& head);

// The message that refuses a template's head, checked in this order: "Nome: campo
// obbligatorio" (a name of white space only), "Nome: non può contenere {}" (the characters
// of a clock's name), "Tipo non valido" (a type other than 0 and 1); none when it may be
// stored.
std::optional<std::string> validate_template_name(const TemplateRecord& head);

// The characters a name may not hold, as the messages list them: " < > | : * ? \ / each
// followed by a blank but the last, without those left out. Control characters are refused
// but not listed.
std::string forbidden_chars_text(std::u32string_view left_out);

}  // namespace nuv::catalog::clocks
