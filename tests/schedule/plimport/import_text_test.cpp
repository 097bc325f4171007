#include "schedule/plimport/import_text.hpp"

#include <gtest/gtest.h>
