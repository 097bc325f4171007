#pragma once

namespace nuv::catalog::mediaedit {

}  // namespace nuv::catalog::mediaedit
