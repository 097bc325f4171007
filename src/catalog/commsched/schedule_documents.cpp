#include "catalog/commsched/schedule_documents.hpp"

namespace nuv::catalog::commsched {

}  // namespace nuv::catalog::commsched
