#pragma once
// Where the tests of the database's programs put the programs the server is to run: the
// server runs a program only from folders that no one but root and its own user may write
// (program_safe_to_run). The test's working folder, in the build tree, is such a folder,
// also below the system's temporary folder, whose sticky bit keeps others from replacing it.

#include "engine/database/client_tools.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace nuv::testing {

inline std::filesystem::path program_folder_parent() {
    const std::filesystem::path here = std::filesystem::current_path();
    if (auto safe = engine::database::program_safe_to_run(here); !safe)
        ADD_FAILURE() << safe.error() << " (the tests of the database's programs run in a build folder no other user may write)";
    return here;
}

}  // namespace nuv::testing
