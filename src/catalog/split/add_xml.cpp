#include "catalog/split/add_xml.hpp"

namespace nuv::catalog::split {

}  // namespace nuv::catalog::split
