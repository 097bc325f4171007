// Arbitrary bytes as the one composition file of a graphics folder: the encoding guess,
// the XML reading with literal '&' and the attribute scanner must neither crash nor hang,
// and every name they give back is lower-cased already.

#include "config/graphics_files.hpp"
#include "domain/text.hpp"

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A shared folder of its own for the run, removed when the fuzzer exits normally (after a
// finding or an interrupt, scripts/fuzz removes the temporary folder it is in).
struct SharedFolder {
    std::filesystem::path path;
    SharedFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nuv-fuzz.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
        std::filesystem::create_directories(path / "Graphics" / "R1");
    }
    ~SharedFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

const std::filesystem::path& shared_folder() {
    static const SharedFolder folder;
    return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = shared_folder() / "Graphics" / "R1" / "c.ml-cgc";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    const auto items = nuv::config::graphics::read_scene_items(shared_folder(), "R1");
    for (const auto* list : {&items.compositions, &items.items})
        for (const auto& text : *list)
            if (nuv::domain::to_lower_unicode(text) != text) std::abort();
    return 0;
}
