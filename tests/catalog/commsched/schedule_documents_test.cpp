#include "catalog/commsched/schedule_documents.hpp"

#include <gtest/gtest.h>
