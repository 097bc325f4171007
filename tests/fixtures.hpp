#pragma once
// The fixture files of tests/fixtures, found through NUV_TEST_FIXTURES (set for every test
// by nuv_test).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace nuv::testing {

inline std::filesystem::path fixture_path(const std::filesystem::path& relative) {
    const char* folder = std::getenv("NUV_TEST_FIXTURES");
    if (folder == nullptr) ADD_FAILURE() << "NUV_TEST_FIXTURES is not set";
    return std::filesystem::path(folder != nullptr ? folder : "tests/fixtures") / relative;
}

}  // namespace nuv::testing
