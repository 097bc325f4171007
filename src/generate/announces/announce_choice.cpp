#include "generate/announces/announce_choice.hpp"

namespace nuv::generate::announces {

void choose_announces(AnnounceContext&, std::span<catalog::DailyRow>) {}

std::vector<std::size_t> announce_switches(const AnnounceContext&, const catalog::DailyRow&, std::string_view) {
    return {};
}

AnnouncesByField::AnnouncesByField(const AnnounceContext& context, const catalog::DailyRow&, std::string_view)
    : context_(context) {}

std::size_t AnnouncesByField::next(std::size_t) const { return context_.announces.size(); }

bool AnnouncesByField::matches(const catalog::RowMap&) const { return false; }

}  // namespace nuv::generate::announces
