#include "catalog/event_params/event_params.hpp"

namespace nuv::catalog::event_params {

}  // namespace nuv::catalog::event_params
