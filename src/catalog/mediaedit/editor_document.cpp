#include "catalog/mediaedit/editor_document.hpp"

namespace nuv::catalog::mediaedit {

}  // namespace nuv::catalog::mediaedit
