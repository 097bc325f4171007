#include "catalog/advimport/spot_lists.hpp"

#include <gtest/gtest.h>
