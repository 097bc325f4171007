#pragma once

namespace nuv::catalog::commsched {

}  // namespace nuv::catalog::commsched
