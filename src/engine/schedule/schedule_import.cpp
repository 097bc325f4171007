#include "engine/schedule/schedule_tabs.hpp"
