#include "catalog/advimport/spot_keys.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace nuv::catalog::advimport {

std::vector<const AdvSpot*> first_spot_per_code(std::span<const AdvSpot> spots) {
    std::vector<const AdvSpot*> firsts;
    std::unordered_set<std::string_view> seen;
    for (const AdvSpot& spot : spots)
        if (seen.insert(spot.code).second) firsts.push_back(&spot);
    return firsts;
}

std::vector<AdvDay> group_spots_by_day(std::span<const AdvSpot> spots) {
    std::vector<AdvDay> days;
    for (const AdvSpot& spot : spots) {
        if (days.empty() || days.back().date != spot.date) days.push_back({spot.date, {}});
        days.back().spots.push_back(&spot);
    }
    return days;
}

config::SettingsDoc write_spot_keys(std::span<const AdvSpot* const> spots) {
    config::SettingsDoc document;
    // The spots written so far into each section, by its name with ASCII letters folded (the
    // document's own lookup). A break runs its spots on from there: a run of one time counts
    // 1, 2, 3, and a time that comes back after another continues its section instead of
    // writing over the spots it holds.
    std::unordered_map<std::string, std::size_t> written;
    for (const AdvSpot* spot : spots) {
        config::SettingsSection& section = document.section_or_add("h" + spot->time);
        const std::size_t n = ++written[domain::ascii_lower(section.name())];
        section.set(fmt::format("code{}", n), spot->code);
        section.set(fmt::format("title{}", n), spot->title);
        section.set(fmt::format("file{}", n), spot->file);
        section.set(fmt::format("area{}", n), spot->area);
        section.set(fmt::format("certificate{}", n), spot->certificate);
    }
    return document;
}

}  // namespace nuv::catalog::advimport
