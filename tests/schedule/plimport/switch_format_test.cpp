#include "schedule/plimport/switch_format.hpp"

#include <gtest/gtest.h>
