#pragma once
// The device manager's lists: their tabs and the commands that edit them.

#include "engine/devmgr/dev_edits.hpp"
#include "engine/devmgr/dev_tabs.hpp"
