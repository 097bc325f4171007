#include "schedule/advupdate/filler_lists.hpp"
