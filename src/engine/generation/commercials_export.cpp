#include "engine/generation/commercials_export.hpp"
