#include "schedule/plimport/marker_rows.hpp"

#include <gtest/gtest.h>
