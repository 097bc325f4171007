#include "engine/generation/adv_day.hpp"
