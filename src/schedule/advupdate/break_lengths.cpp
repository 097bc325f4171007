#include "schedule/advupdate/break_lengths.hpp"
