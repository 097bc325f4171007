#pragma once
// The log viewer: "log_days" and "log_read".

#include "engine/logs/log_viewer.hpp"
