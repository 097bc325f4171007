#pragma once

namespace nuv::catalog::split {

}  // namespace nuv::catalog::split
