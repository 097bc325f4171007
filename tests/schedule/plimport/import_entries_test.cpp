#include "schedule/plimport/import_entries.hpp"

#include <gtest/gtest.h>
