#pragma once
// Sending chosen elements to other channels and copying whole tables from another channel:
// the handlers of "send_options", "send_check", "send", "channel_copy_options" and
// "channel_copy". Both copies run as jobs of the engine's job slot, which "import_status"
// and "import_cancel" follow.

#include "engine/transfers/channel_copy_job.hpp"
#include "engine/transfers/send_job.hpp"
#include "engine/transfers/transfer_options.hpp"
