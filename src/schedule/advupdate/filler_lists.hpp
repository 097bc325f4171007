#pragma once

namespace nuv::schedule::advupdate {

}  // namespace nuv::schedule::advupdate
