#pragma once

namespace nuv::engine {

}  // namespace nuv::engine
