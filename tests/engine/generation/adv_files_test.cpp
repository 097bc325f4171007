#include "engine/generation/adv_files.hpp"

#include <gtest/gtest.h>
