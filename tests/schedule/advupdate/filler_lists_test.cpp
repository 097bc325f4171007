#include "schedule/advupdate/filler_lists.hpp"

#include <gtest/gtest.h>
