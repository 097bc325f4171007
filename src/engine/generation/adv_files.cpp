#include "engine/generation/adv_files.hpp"
