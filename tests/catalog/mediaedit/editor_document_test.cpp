#include "catalog/mediaedit/editor_document.hpp"

#include <gtest/gtest.h>
