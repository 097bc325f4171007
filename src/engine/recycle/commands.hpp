#pragma once
// The recycle bin of media files: "recycle_file", "recycle_segment_file", "recycle_restore".

#include "engine/recycle/recycle_files.hpp"
