#include "catalog/advimport/spot_keys.hpp"

namespace nuv::catalog::advimport {

}  // namespace nuv::catalog::advimport
