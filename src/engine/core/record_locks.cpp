#include "engine/core/record_locks.hpp"

#include "domain/text.hpp"
#include "engine/core/engine.hpp"

namespace nuv::engine {

std::string lock_name(const Engine& engine) {
    return engine.start.site ? domain::to_upper_unicode(engine.start.site->computer_name) : std::string();
}

}  // namespace nuv::engine
