#include "schedule/plimport/typed_lines.hpp"

#include <gtest/gtest.h>
