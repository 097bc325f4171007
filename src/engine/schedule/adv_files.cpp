#include "engine/schedule/adv_files.hpp"

#include "catalog/advimport/spot_keys.hpp"
#include "catalog/advimport/spot_lists.hpp"
#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "config/settings_doc.hpp"
#include "db/vbcompat.hpp"
#include "domain/latin1.hpp"
#include "domain/text.hpp"
#include "engine/core/engine.hpp"
#include "engine/site/engine_log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace nuv::engine::advsched {

namespace adv_files {
namespace {

namespace fs = std::filesystem;
using catalog::advimport::AdvListFormat;
using catalog::advimport::AdvSpot;

// A list of a traffic system is some kilobytes; a file far beyond that in the lists folder
// is no list, and reading it whole must not take the server's memory.
constexpr std::uint64_t kMaxListBytes = 64 * 1024 * 1024;

// What a traffic system appends to a list it wrote completely: the playout reads up to it.
constexpr std::string_view kListEnd = "9999T000001";
constexpr std::string_view kJoinedPrefix = "Zut_FileJoin_";

std::string ymd(const domain::Date& date, std::string_view separator) {
    return fmt::format("{:04}{}{:02}{}{:02}", date.year, separator, date.month, separator, date.day);
}

// The folder text as a path of this system: a Windows share "\\srv\adv\" is "//srv/adv/".
std::string base_text(std::string_view folder) {
    std::string base(folder);
    std::replace(base.begin(), base.end(), '\\', '/');
    return base;
}

std::string file_name(const fs::path& path) { return path.filename().string(); }

// The name without its extension and the extension, when the extension is "txt" in any case.
std::optional<std::string_view> txt_stem(std::string_view name) {
    const auto parts = config::split_extension(name);
    if (!parts || domain::ascii_lower(parts->second) != "txt") return std::nullopt;
    return parts->first;
}

// A name dd-mm-yy: eight characters, the third and the sixth a "-".
bool is_dated_list_stem(std::string_view stem) {
    const std::u32string characters = domain::utf8_characters(stem);
    return characters.size() == 8 && characters[2] == U'-' && characters[5] == U'-';
}

// Year-named folders (2012 to 2299, behind an optional "E_" or "U_") hold what this run and
// the playout write, never the traffic system's lists.
bool is_year_folder(std::string_view name) {
    if (name.starts_with("E_") || name.starts_with("U_")) name.remove_prefix(2);
    const double year = db::vbcompat::val(name);
    return year >= 2012 && year < 2300;
}

// The pair of characters at a pair position of a ddmmyy day text; "00" when the text ends
// before it.
std::string day_pair(std::string_view day_text, std::size_t pair) {
    std::size_t at = 0;
    for (std::size_t skipped = 0; skipped < pair * 2 && at < day_text.size(); ++skipped)
        at += std::max<std::size_t>(1, domain::utf8_sequence_length(day_text.substr(at)));
    std::size_t end = at;
    for (int taken = 0; taken < 2; ++taken) {
        if (end >= day_text.size()) return "00";
        end += std::max<std::size_t>(1, domain::utf8_sequence_length(day_text.substr(end)));
    }
    return std::string(day_text.substr(at, end - at));
}

std::string joined_lines(std::span<const std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// When the file beneath the lists folder was last written, the entry itself looked at: none
// for a link, at the name or on the way, as for a file that is not there.
std::optional<std::pair<std::int64_t, long>> modified(const config::OpenFolder& root, const std::string& relative) {
    const auto status = root.status(relative);
    if (!status || !*status || S_ISLNK((*status)->st_mode)) return std::nullopt;
    return std::pair<std::int64_t, long>((*status)->st_mtim.tv_sec, (*status)->st_mtim.tv_nsec);
}
// A file found under the lists folder, as a path beneath it ("a/b.txt").
std::string beneath(const std::string& base, const fs::path& path) {
    return path.lexically_relative(fs::path(base)).generic_string();
}

// Removes a file beneath the lists folder's descriptor: a link in place of a folder on the way
// is refused, one in place of the file is removed itself, never what it points to. A file or a
// folder that is missing counts as removed.
config::ConfigResult<void> remove_beneath(const config::ConfigResult<config::OpenFolder>& root, const std::string& relative) {
    if (!root) return fail(root.error());
    auto parent = root->parent_of(relative);
    if (!parent && config::missing(parent.error())) return {};
    if (!parent) return fail(std::move(parent.error()));
    return parent->folder.remove(parent->name);
}

// Writes a file beneath the lists folder's descriptor as write_file_atomically writes it, the
// missing folders on the way made: a link in place of a folder on the way is refused, one in
// place of the file is replaced, never written through.
config::ConfigResult<void> write_beneath(const config::ConfigResult<config::OpenFolder>& root, const std::string& relative,
                                         std::string_view bytes) {
    if (!root) return fail(root.error());
    const config::FolderAndName parent = NUV_TRY(root->parent_of(relative, true));
    return parent.folder.write_atomically(parent.name, bytes);
}

// One run over the folder: the failures it meets, in the order met.
class Run {
public:
    // The lists folder is named by the channel's record: opened once, not a link itself, and
    // every list is read and removed beneath it.
    Run(std::string_view folder, const domain::Date& today)
        : folder_(folder), base_(base_text(folder)), root_(config::OpenFolder::open_named(base_)),
          yesterday_(domain::add_days(today, -1)) {}

    ConvertedLists run() {
        std::vector<std::string> sources;
        for (std::string& path : entries(base_, true))
            if (!is_year_folder(file_name(path))) sources.push_back(std::move(path));

        std::vector<std::string> day_texts;
        for (const std::string& source : sources) scan(source, false, day_texts);
        scan(base_, true, day_texts);
        for (const std::string& day_text : day_texts) join_day(sources, day_text);
        // A multi-day list goes only once every day of it is on disk twice over: in its
        // per-day file and in the joined file that this run reads.
        for (const auto& [list, complete] : multi_day_lists_)
            if (complete) remove(list);

        std::vector<AdvSpot> spots;
        std::vector<std::pair<fs::path, std::optional<domain::Date>>> read_joined;
        for (const fs::path& list : lists_) {
            const bool joined = file_name(list).starts_with(kJoinedPrefix);
            const Read read = read_list(list, spots);
            if (!joined) continue;
            if (read.spots_added) read_joined.emplace_back(list, read.date);
            else remove(list);  // nothing in it that the day's document lacks
        }
        std::vector<domain::Date> days = write_documents(spots);
        // The joined file stays for the next run until its day's document holds its spots.
        for (const auto& [joined, date] : read_joined)
            if (date && std::binary_search(days.begin(), days.end(), *date)) remove(joined);
        return {std::move(days), std::move(failures_)};
    }

private:
    struct Read {
        bool spots_added = false;
        std::optional<domain::Date> date;
    };

    // A folder of the lists folder listed beneath it; none when the lists folder could not
    // be opened.
    std::vector<std::string> entries(const std::string& folder, bool folders) const {
        if (!root_) return {};
        return folder_entries(*root_, folder, folders);
    }

    void fail(std::string text) { failures_.push_back({"", std::move(text), catalog::kLogKindFailure}); }

    void remember(const fs::path& list) {
        if (std::find(lists_.begin(), lists_.end(), list) == lists_.end()) lists_.push_back(list);
    }

    void remove(const fs::path& path) {
        const auto removed = remove_beneath(root_, beneath(base_, path));
        if (removed) return;
        // A link met names its own path.
        if (removed.error().kind == config::ConfigError::Kind::Outside)
            fail(fmt::format("Advertising list not removed: {}", removed.error().message()));
        else
            fail(fmt::format("Advertising list not removed: {}: {}", path.string(), removed.error().message()));
    }

    std::optional<std::string> read_text(const fs::path& path) const {
        if (!root_) return std::nullopt;
        return read_list_text(*root_, beneath(base_, path));
    }

    // The lists of one folder: dated lists (and joined files an earlier run could not turn
    // into their document) are remembered, multi-day lists of a source folder are cut into
    // per-day files.
    void scan(const std::string& folder, bool is_base, std::vector<std::string>& day_texts) {
        for (const std::string& path : entries(folder, false)) {
            const std::string name = file_name(path);
            const std::optional<std::string_view> stem = txt_stem(name);
            if (!stem) continue;
            if (is_dated_list_stem(*stem)) {
                const auto date = catalog::advimport::lista_name_date(*stem);
                if (date && *date >= yesterday_) remember(path);
                continue;
            }
            if (is_base) {
                if (stem->starts_with(kJoinedPrefix)) {
                    const auto date = catalog::advimport::etere_list_date(*stem);
                    if (date && *date >= yesterday_) remember(path);
                }
                continue;
            }
            const std::optional<std::string> text = read_text(path);
            if (!text) {
                fail(fmt::format("Advertising list not read: {}", path));
                continue;
            }
            if (catalog::advimport::detect_list_format(*stem, *text) != AdvListFormat::Etere) continue;
            bool complete = true;
            for (const auto& group : catalog::advimport::group_etere_lines_by_date(*text)) {
                if (!write_day_file(folder, group.key, group.lines)) complete = false;
                if (std::find(day_texts.begin(), day_texts.end(), group.key) == day_texts.end())
                    day_texts.push_back(group.key);
                days_of_list_[path].push_back(group.key);
            }
            multi_day_lists_.emplace_back(path, complete);
        }
    }

    bool write_day_file(const std::string& source, std::string_view day_text, std::span<const std::string> lines) {
        const std::string year = day_pair(day_text, 2);
        const std::string file = fmt::format("20{}-{}-{}.txt", year, day_pair(day_text, 1), day_pair(day_text, 0));
        const std::string folder = "E_20" + year;
        const std::optional<fs::path> path = config::join_under(source, {folder, file});
        if (!path) {
            fail(fmt::format("Advertising day file not written: {}/{}/{}: not a plain name", source, folder, file));
            return false;
        }
        const auto written = write_beneath(root_, beneath(base_, *path), joined_lines(lines) + std::string(kListEnd));
        if (!written) {
            fail(fmt::format("Advertising day file not written: {}: {}", path->string(), written.error().message()));
            return false;
        }
        return true;
    }

    // The joined file of a day: the per-day files of every source folder in one list.
    void join_day(std::span<const std::string> sources, const std::string& day_text) {
        const auto date = catalog::advimport::ddmmyy_date(day_text);
        if (!date || *date < yesterday_) return;
        const std::string day = ymd(*date, "-");
        std::string text;
        for (const std::string& source : sources) {
            const auto path = config::join_under(source, {fmt::format("E_{:04}", date->year), day + ".txt"});
            if (!path) continue;
            const std::optional<std::string> lines = read_text(*path);
            if (!lines) continue;
            for (const std::string& line : catalog::advimport::etere_spot_lines(*lines)) {
                text += line;
                text += "\r\n";
            }
        }
        bool written = false;
        if (!text.empty()) {
            const fs::path joined = fs::path(base_) / (std::string(kJoinedPrefix) + day + ".txt");
            const auto saved = write_beneath(root_, beneath(base_, joined), text + std::string(kListEnd));
            if (saved) {
                remember(joined);
                written = true;
            } else {
                fail(fmt::format("Advertising joined list not written: {}: {}", joined.string(), saved.error().message()));
            }
        }
        // A list whose day could not be joined stays, to be cut and joined again.
        if (!written)
            for (auto& [list, complete] : multi_day_lists_)
                if (complete && contains(days_of_list_[list], day_text)) complete = false;
    }

    static bool contains(const std::vector<std::string>& texts, std::string_view text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // Adds the list's spots unless the day's document is already newer than the list.
    Read read_list(const fs::path& list, std::vector<AdvSpot>& spots) {
        Read read;
        const std::optional<std::string> text = read_text(list);
        if (!text) {
            fail(fmt::format("Advertising list not read: {}", list.string()));
            return read;
        }
        const std::string stem = list.stem().string();
        const auto format = catalog::advimport::detect_list_format(stem, *text);
        if (!format) return read;
        read.date = *format == AdvListFormat::Etere ? catalog::advimport::etere_list_date(stem)
                                                   : catalog::advimport::lista_name_date(stem);
        if (!read.date && *format == AdvListFormat::Etere) return read;
        if (read.date) {
            // Looked at beneath the folder (held open, since the list was read): a document
            // reached through a link is as absent, and the list's spots make it again.
            const auto document_time = modified(*root_, beneath(base_, day_document_path(folder_, *read.date)));
            if (document_time) {
                const auto list_time = modified(*root_, beneath(base_, list));
                if (!list_time || *document_time >= *list_time) return read;
            }
        }
        std::vector<AdvSpot> read_spots = catalog::advimport::read_adv_list(*format, stem, *text);
        read.spots_added = !read_spots.empty();
        for (AdvSpot& spot : read_spots) spots.push_back(std::move(spot));
        return read;
    }

    std::vector<domain::Date> write_documents(std::vector<AdvSpot>& spots) {
        std::stable_sort(spots.begin(), spots.end(), [](const AdvSpot& left, const AdvSpot& right) {
            if (left.date != right.date) return left.date < right.date;
            return left.time < right.time;
        });
        std::vector<domain::Date> days;
        for (const auto& day : catalog::advimport::group_spots_by_day(spots)) {
            if (!day.date) continue;
            const fs::path path = day_document_path(folder_, *day.date);
            const config::SettingsDoc document = catalog::advimport::write_spot_keys(day.spots);
            auto saved = document.check_writable();
            if (saved) saved = write_beneath(root_, beneath(base_, path), document.to_xml());
            if (saved) days.push_back(*day.date);
            else fail(fmt::format("Advertising day document not written: {}: {}", path.string(), saved.error().message()));
        }
        return days;
    }

    std::string folder_;
    std::string base_;
    config::ConfigResult<config::OpenFolder> root_;
    domain::Date yesterday_;
    std::vector<fs::path> lists_;  // to read, in the order found
    std::vector<std::pair<std::string, bool>> multi_day_lists_;  // and whether all is on disk
    std::map<std::string, std::vector<std::string>> days_of_list_;
    std::vector<catalog::LogEntry> failures_;
};

}  // namespace

}  // namespace adv_files

ConvertedLists convert_lists_folder(std::string_view folder, const domain::Date& today) {
    return adv_files::Run(folder, today).run();
}

std::vector<domain::Date> convert_adv_lists(const Engine& engine, std::string_view folder, const domain::Date& today) {
    ConvertedLists converted = convert_lists_folder(folder, today);
    write_log_entries(engine.start.site, std::nullopt, converted.failures);
    return std::move(converted.days);
}

std::filesystem::path day_document_path(std::string_view folder, const domain::Date& date) {
    return std::filesystem::path(adv_files::base_text(folder)) / fmt::format("{:04}", date.year) /
           (adv_files::ymd(date, "") + ".xml");
}

std::optional<std::string> read_list_text(const config::OpenFolder& folder, std::string_view relative) {
    const auto bytes = folder.read_whole_file(relative, adv_files::kMaxListBytes);
    if (!bytes || !*bytes) return std::nullopt;
    return domain::utf8_or_latin1(**bytes);
}

std::vector<std::string> folder_entries(const config::OpenFolder& root, const std::filesystem::path& folder,
                                        bool folders) {
    std::vector<std::string> paths;
    const auto relative = config::relative_beneath(root.path(), folder);
    if (!relative) return paths;
    const auto opened = root.folder(*relative);
    if (!opened) return paths;
    const auto entries = opened->entries();
    if (!entries) return paths;
    for (const config::FolderEntry& entry : *entries)
        if ((entry.kind == config::FolderEntry::Kind::Folder) == folders) paths.push_back((folder / entry.name).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace nuv::engine::advsched
