#include "generate/create/mirror_blocks.hpp"

#include "catalog/catalog.hpp"
#include "generate/create/fill_state.hpp"

namespace nuv::generate::create {

std::vector<catalog::DailyRow> block_rows(FillState&, std::size_t, std::size_t, catalog::DailyRow,
                                          const domain::Date&, std::span<const catalog::DailyRow>) {
    return {};
}
std::vector<std::string> block_names(std::span<const catalog::DailyRow>) { return {}; }
std::vector<BlockBeginEntry> block_begin_list(std::vector<BlockBeginEntry> entries, const domain::Date&,
                                              std::span<const catalog::DailyRow>) {
    return entries;
}
bool update_mirror_row(catalog::DailyRow&, const domain::Date&, const domain::Date&, std::span<const catalog::DailyRow>) {
    return false;
}
std::size_t update_mirror_rows(std::vector<catalog::DailyRow>&, const domain::Date&, const domain::Date&,
                               std::span<const catalog::DailyRow>, std::span<const std::string>,
                               std::span<const BlockBeginEntry>) {
    return 0;
}
GenerateResult<GeneratedBlocks> update_own_mirrors(catalog::Catalog&, std::string_view channel,
                                                   const domain::Date& generated, std::vector<catalog::DailyRow>&) {
    GeneratedBlocks blocks;
    blocks.channel = std::string(channel);
    blocks.date = generated;
    return blocks;
}
MirrorUpdate update_later_mirrors(catalog::Catalog&, const GeneratedBlocks&, const MirrorSaveSettings&) { return {}; }

}  // namespace nuv::generate::create
