#pragma once

namespace nuv::catalog::advimport {

}  // namespace nuv::catalog::advimport
