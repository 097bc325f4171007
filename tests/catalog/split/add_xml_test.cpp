#include "catalog/split/add_xml.hpp"

#include <gtest/gtest.h>
