#include "catalog/lib/root_path.hpp"

#include "domain/text.hpp"

namespace nuv::catalog::lib {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The stored path after the root, when the root is the path's first folder (or the whole
// path); the whole stored path otherwise.
std::string_view after_root(std::string_view stored, std::string_view root) {
    if (stored.size() < root.size() || !domain::equals_ascii_ci(stored.substr(0, root.size()), root)) return stored;
    const bool ends_folder =
        stored.size() == root.size() || is_separator(root.back()) || is_separator(stored[root.size()]);
    return ends_folder ? stored.substr(root.size()) : stored;
}

}  // namespace

std::string resolve_root_path(std::string_view stored, const std::optional<std::string>& root) {
    if (!root || root->empty()) return std::string(stored);
    std::string_view rest = after_root(stored, *root);
    const bool network = rest.starts_with("\\\\");
    const bool drive = rest.size() >= 3 && rest[1] == ':' && rest[2] == '\\';
    if (network || drive || rest.starts_with('/')) return std::string(stored);
    while (rest.starts_with('\\')) rest.remove_prefix(1);
    std::string path = *root;
    if (!path.ends_with('\\')) path += '\\';
    path += rest;
    return path;
}

}  // namespace nuv::catalog::lib
