#include "catalog/advimport/spot_lists.hpp"

namespace nuv::catalog::advimport {

}  // namespace nuv::catalog::advimport
