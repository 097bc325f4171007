// The creation of days from the daily scheduler: the dialog "Crea il palinsesto" with its
// template, days, hours or one clock and options (scGenerateDialog), one day made with the
// engine's questions answered (scGenerateOne), and the panel of a partial creation with its
// named selections of filters. The hours of a day, which run to 48:00, are read by scHour48,
// which the print dialog uses too.
'use strict';

// The longest hour of a schedule's day: a clock may begin up to 48 hours after its start.
const SC_HOUR48_MAX = 48 * 3600000;

// "H", "H:MM" or "H:MM:SS" (one or two digits of hours, minutes and seconds below 60, at most
// 48:00) in milliseconds; null for anything else. Blanks around the text are ignored.
function scHour48(text) {
  const m = /^(\d{1,2})(?::(\d{2})(?::(\d{2}))?)?$/.exec(String(text === null || text === undefined ? '' : text).trim());
  if (!m) return null;
  const minutes = m[2] === undefined ? 0 : Number(m[2]);
  const seconds = m[3] === undefined ? 0 : Number(m[3]);
  if (minutes > 59 || seconds > 59) return null;
  const ms = ((Number(m[1]) * 60 + minutes) * 60 + seconds) * 1000;
  return ms <= SC_HOUR48_MAX ? ms : null;
}
