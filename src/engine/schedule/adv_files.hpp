#pragma once
// The channel's advertising lists folder (PathImportAdv). The traffic system drops its lists
// of spots there: dated daily lists (dd-mm-yy.txt) in the folder or in its source folders,
// and multi-day lists in the source folders. A run turns them into what the rest of the
// system reads: a per-day playout file per source folder (E_{year}/{YYYY-MM-DD}.txt), and one
// commercials document per day ({year}/{YYYYMMDD}.xml), from which a day's breaks are filled.
//
// Multi-day lists and the transient joined files are consumed by a run, but only once what
// they turned into is safely on disk: a list whose days could not all be written stays for
// the next run, so the traffic system's spots are never lost.

#include "catalog/tables/log_entry.hpp"
#include "domain/date.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::config {
class OpenFolder;
}

namespace nuv::engine {

struct Engine;

namespace advsched {

// What one run of the lists folder did: the days whose document was written (ascending),
// and a line for every file or folder operation that failed (the run goes on after each).
struct ConvertedLists {
    std::vector<domain::Date> days;
    std::vector<catalog::LogEntry> failures;
};

// Reads the lists folder as of today (lists of days before yesterday are left alone) and
// writes the per-day playout files and the day documents.
ConvertedLists convert_lists_folder(std::string_view folder, const domain::Date& today);

// The same, with every failure written to the engine's log; answers the days written.
std::vector<domain::Date> convert_adv_lists(const Engine& engine, std::string_view folder,
                                            const domain::Date& today);

// The day document of a date under the configured folder: {folder}/{YYYY}/{YYYYMMDD}.xml.
// A folder written with backslashes (a Windows share) reads as the same folder, so that
// the writer and every reader find the same file.
std::filesystem::path day_document_path(std::string_view folder, const domain::Date& date);

// A whole text file beneath the folder ("a/b.txt"): as it is when valid UTF-8, otherwise each
// byte as ISO-8859-1. None when it cannot be read, is no regular file or is reached through a
// link.
std::optional<std::string> read_list_text(const config::OpenFolder& folder, std::string_view relative);

// The full paths of the entries of `folder`, a folder beneath `root`, that are folders (or
// that are not, as asked), sorted ascending as texts. The folder is reached beneath the
// descriptor held open, a link at any level below `root` refused: such a folder, or one
// that cannot be had, gives none. Each entry is looked at itself, never through a link: a
// link is no folder, whatever it points to (and reading it as a list is refused).
std::vector<std::string> folder_entries(const config::OpenFolder& root, const std::filesystem::path& folder,
                                        bool folders);

}  // namespace advsched
}  // namespace nuv::engine
