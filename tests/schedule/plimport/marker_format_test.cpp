#include "schedule/plimport/marker_format.hpp"

#include <gtest/gtest.h>
