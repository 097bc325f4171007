#include "catalog/event_params/event_params.hpp"

#include <gtest/gtest.h>
