// The export groups of the commercial schedule.

#include "catalog/commsched/export_groups.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;

TEST(ExportGroups, CommercialExportGroups) {
    using commsched::ExportGroup;
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // C sends to B, B to A: the chain ends in A's group; a reference to no channel is none.
    const Pairs chain = {{"A", ""}, {"B", "A"}, {"C", "B"}, {"D", "X"}, {"E", "D"}};
    const std::vector<ExportGroup> groups = commsched::build_export_groups(chain);
    EXPECT_EQ(groups, (std::vector<ExportGroup>{{"A", {"A", "B", "C"}}, {"D", {"D", "E"}}}));

    using Texts = std::vector<std::string>;
    EXPECT_EQ(commsched::select_export_groups(false, "B", groups), (commsched::ExportSelection{{}, Texts{"B"}, false}));
    EXPECT_EQ(commsched::select_export_groups(true, "C", groups),
              (commsched::ExportSelection{{{"A", {"A", "B", "C"}}}, Texts{"", "A", "B", "C"}, true}));
    EXPECT_EQ(commsched::select_export_groups(true, "Z", groups),
              (commsched::ExportSelection{{{"Z", {"Z"}}}, Texts{"", "Z"}, true}));
}

}  // namespace
