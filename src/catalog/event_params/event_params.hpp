#pragma once

namespace nuv::catalog::event_params {

}  // namespace nuv::catalog::event_params
