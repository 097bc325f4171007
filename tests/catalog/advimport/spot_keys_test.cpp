#include "catalog/advimport/spot_keys.hpp"

#include <gtest/gtest.h>
