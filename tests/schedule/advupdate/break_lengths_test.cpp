#include "schedule/advupdate/break_lengths.hpp"

#include <gtest/gtest.h>
