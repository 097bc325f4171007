/*
 * Builds break lists from the numbered keys of a document's sections and completes their spots
 * from catalog records. read_break_lists makes the lists and works the jingles in among the
 * commercials, spot_codes collects the codes to look up, and fill_spot_data writes the records
 * found back into the same spots. They depend on that order, since document and jingle spots start
 * with commercial id 0 and are matched to records by code alone.
 */
#include "schedule/advupdate/filler_lists.hpp"

#include "catalog/tables/row_readers.hpp"
#include "config/settings_doc.hpp"

#include <map>
#include <string_view>

namespace nuv::schedule::advupdate {

namespace filler_lists {
namespace {

// The desktop program's documents never number more spots in one break.
constexpr int kMaxSpots = 1000;

std::string key_text(const config::SettingsSection& section, std::string_view name, int n) {
    const std::string* value = section.find(std::string(name) + std::to_string(n));
    return value ? *value : std::string();
}

std::int64_t key_number(const config::SettingsSection& section, std::string_view name, int n) {
    const std::string* value = section.find(std::string(name) + std::to_string(n));
    return value ? catalog::vb_val(*value) : 0;
}

BreakSpot document_spot(const config::SettingsSection& section, int n) {
    // Only a missing area key becomes "0"; a key that is present but empty keeps its empty text.
    const std::string* area = section.find("area" + std::to_string(n));
    return BreakSpot{.code = key_text(section, "code", n),
                     .title = key_text(section, "title", n),
                     .certificate = key_text(section, "certificate", n),
                     .area = area ? *area : std::string("0"),
                     .file = key_text(section, "file", n),
                     .fileaudio = {},
                     .commercial_id = 0,
                     .source = key_number(section, "source", n),
                     .markin = key_number(section, "markin", n),
                     .markout = key_number(section, "markout", n),
                     .ignoremark = key_number(section, "ignoremark", n),
                     .kind = SpotKind::Commercial};
}

bool spot_exists(const config::SettingsSection& section, int n, bool scan_all) {
    const std::string* value = section.find((scan_all ? "title" : "code") + std::to_string(n));
    return value && !value->empty();
}

// The next code of a jingle list, turning to the first after the last.
const std::string& next_jingle(std::span<const std::string> codes, JinglePosition& position) {
    // With two codes the positions run none, 0, 1, 0. The codes must not be empty, as index 0 is
    // read without a check, so callers test for that first.
    position = position && *position + 1 < codes.size() ? *position + 1 : 0;
    return codes[*position];
}

BreakSpot jingle(std::string code, SpotKind kind) {
    // Indexed by the value of SpotKind, so the order here must follow the enum.
    static constexpr std::string_view titles[] = {"", "OPENER", "INTERMEZZO", "CLOSURE"};
    BreakSpot spot;
    spot.code = std::move(code);
    spot.title = titles[static_cast<int>(kind)];
    spot.kind = kind;
    return spot;
}

// The catalog's own commercial of the channel stands before the common channel's.
int rank(const catalog::CommercialCodeRecord& record) { return record.channel.empty() ? 0 : 1; }

}  // namespace
}  // namespace filler_lists

std::vector<BreakList> read_break_lists(const config::SettingsDoc& document, const domain::Date& date,
                                        const JingleCodes& jingles, bool scan_all) {
    using namespace filler_lists;
    std::vector<BreakList> lists;
    // Holds indexes rather than pointers, because lists grows while sections are read and may move
    // its elements.
    std::map<std::string, std::size_t, std::less<>> by_key;
    // Shared by all sections, so the turns run on from break to break: with openers A and B, three
    // breaks open with A, B and A.
    JinglePosition opener, intermezzo, closure;
    for (const config::SettingsSection& section : document.sections()) {
        // Stays unset until the section's first spot, which keeps sections without spots from
        // creating a list.
        std::optional<std::size_t> index;
        for (int n = 1; n <= kMaxSpots; ++n) {
            if (!spot_exists(section, n, scan_all)) {
                // A gap ends the section unless all numbers are scanned: code1 and code3 without
                // code2 give one spot.
                if (scan_all) continue;
                break;
            }
            if (!index) {
                const auto [it, added] = by_key.try_emplace(section.name(), lists.size());
                if (added) lists.push_back(BreakList{.key = section.name(), .spots = {}, .date = date, .used = false});
                index = it->second;
            }
            std::vector<BreakSpot>& spots = lists[*index].spots;
            if (spots.empty() && !jingles.openers.empty())
                spots.push_back(jingle(next_jingle(jingles.openers, opener), SpotKind::Opener));
            // Looking at the last spot keeps an intermezzo from following an opener or a closure.
            // Two commercials with all jingles set give opener, commercial, intermezzo,
            // commercial, closure. A later section of the same name gets no second opener, and an
            // intermezzo joins it to the earlier part only if no closure ended that part.
            if (!spots.empty() && spots.back().kind == SpotKind::Commercial && !jingles.intermezzos.empty())
                spots.push_back(jingle(next_jingle(jingles.intermezzos, intermezzo), SpotKind::Intermezzo));
            spots.push_back(document_spot(section, n));
        }
        // A section that added no spot adds no closure either, also to a list of its name
        // that an earlier section filled.
        if (index) append_closure(lists[*index], jingles.closures, closure);
    }
    return lists;
}

void append_closure(BreakList& list, std::span<const std::string> closures, JinglePosition& position) {
    using namespace filler_lists;
    if (closures.empty() || list.spots.empty()) return;
    list.spots.push_back(jingle(next_jingle(closures, position), SpotKind::Closure));
}

std::vector<std::string> spot_codes(const std::vector<BreakList>& lists) {
    std::vector<std::string> codes;
    // The views point into the spots' own codes, which stay unchanged during the call.
    std::map<std::string_view, bool, std::less<>> seen;
    for (const BreakList& list : lists)
        for (const BreakSpot& spot : list.spots)
            if (!spot.code.empty() && seen.try_emplace(spot.code, true).second) codes.push_back(spot.code);
    return codes;
}

void fill_spot_data(std::vector<BreakList>& lists, std::span<const catalog::CommercialCodeRecord> records) {
    using namespace filler_lists;
    std::map<std::string_view, const catalog::CommercialCodeRecord*, std::less<>> chosen;
    for (const catalog::CommercialCodeRecord& record : records) {
        const auto [it, added] = chosen.try_emplace(record.code, &record);
        // On equal rank the later record replaces the earlier; a common record (rank 0) never
        // displaces the channel's own (rank 1).
        if (!added && rank(record) >= rank(*it->second)) it->second = &record;
    }
    for (BreakList& list : lists) {
        for (BreakSpot& spot : list.spots) {
            const auto it = chosen.find(spot.code);
            if (it == chosen.end()) continue;
            const catalog::CommercialCodeRecord& record = *it->second;
            spot.commercial_id = record.id;
            // The catalog's marks, ignore bits and source replace those read from the document,
            // while title, certificate, area and file stay as they were.
            spot.markin = record.mark_in;
            spot.markout = record.mark_out;
            spot.ignoremark = record.ignore_mark;
            spot.source = record.source;
            spot.fileaudio = record.fileaudio;
        }
    }
}

}  // namespace nuv::schedule::advupdate
