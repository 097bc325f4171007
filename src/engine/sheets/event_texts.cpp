#include "engine/sheets/commands.hpp"
