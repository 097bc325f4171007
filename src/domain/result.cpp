/*
 * Prints the misuse of a result, then aborts.
 */
#include "domain/result.hpp"

#include <cstdio>
#include <cstdlib>

namespace nuv::detail {

void wrong_result_access(const char* what) noexcept {
    std::fprintf(stderr, "nuv::Result: %s\n", what);
    // abort() need not flush buffered output.
    std::fflush(stderr);
    std::abort();
}

}  // namespace nuv::detail
