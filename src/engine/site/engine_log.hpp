#pragma once
// The engine log: one text file per day and computer in the shared folder
// ({shared}/Log/Application/Zentaro/{year}/{computer}/{YYYYMMDD}.txt), in English, one line
// appended per LogEntry, stamped with the local time and the user. Written in a single-byte
// encoding (Windows-1252), as the playout system's log viewer and the desktop program read
// it. Failures are swallowed: an operation never fails because its log line could not be
// written.

#include "catalog/tables/log_entry.hpp"
#include "domain/date_time.hpp"
#include "engine/site/site.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::config {
class OpenFolder;
}

namespace nuv::engine {

// "HH:MM:SS.mmm " then "(Channel:{})", "(Type:{})", "(User={}) " when present, the message
// and CR LF. Control characters of the parts (a CR or LF in a client's text above all) are
// written as blanks, so that one entry is always one line.
std::string format_log_line(const domain::DateTime& time, std::optional<std::string_view> user,
                            const catalog::LogEntry& entry);

// Appends the line to the day's file of the site's computer, creating the folders and the
// file as needed, beneath the shared folder's descriptor: never through a link, at the file's
// name or at any folder below the shared folder.
void append_log_entry(const Site& site, const domain::DateTime& time, std::optional<std::string_view> user,
                      const catalog::LogEntry& entry);

// Appends every entry with one local time and the user; nothing without a site.
void write_log_entries(const std::optional<Site>& site, std::optional<std::string_view> user,
                       std::span<const catalog::LogEntry> entries);

// UTF-8 text as one byte per character of Windows-1252 (domain::encode_windows_1252):
// ASCII and Latin-1 as themselves, the characters of 0x80..0x9F as their bytes, everything
// else "?".
std::string encode_single_byte(std::string_view text);

// Bytes as UTF-8 text: without a byte-order mark; as they are when they are valid UTF-8,
// otherwise each byte read as Windows-1252 (the inverse of encode_single_byte).
std::string decode_utf8_or_cp1252(std::string bytes);

// A whole file as UTF-8 text: without its byte-order mark; as it is when it is valid UTF-8,
// otherwise each byte read as Windows-1252 (the inverse of encode_single_byte). None when
// the file cannot be read. The file is looked up beneath a folder held open with links
// refused (a link there, or on the way, is a file that cannot be read).
std::optional<std::string> read_text_utf8_or_cp1252(const config::OpenFolder& folder, std::string_view relative);

}  // namespace nuv::engine
