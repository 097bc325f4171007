#include "engine/sheets/media_edit.hpp"
