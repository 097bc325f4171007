// The notes a move to the recycle bin leaves in a reply.

#include "engine/recycle/recycle_files.hpp"
#include "protocol/replies/transfer_outputs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RecycledNotes, MovedThenKept) {
    nuv::protocol::Recycled recycled;
    EXPECT_TRUE(nuv::engine::recycled_files_lines(recycled).empty());
    recycled.done = {"a", "b"};
    recycled.kept = {{"c", "r"}};
    EXPECT_EQ(nuv::engine::recycled_files_lines(recycled), (std::vector<std::string>{"Nel cestino: a, b", "c: r"}));
    recycled.done.clear();
    EXPECT_EQ(nuv::engine::recycled_files_lines(recycled), (std::vector<std::string>{"c: r"}));
}

}  // namespace
