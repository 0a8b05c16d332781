#include "present/SpriteCheck.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <pugixml.hpp>

#include "engine/resources.hpp"
#include "present/Parallel.hpp"
#include "present/SpriteCache.hpp"

namespace present {
namespace {

// The picture loader draws whatever shapes a cut file still holds, so a truncated SVG shows as a
// blank or half sprite instead of failing: the whole file must be well-formed XML with an <svg> root.
std::string svg_fault(const SpriteFile& file) {
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_buffer(file.data.data(), file.data.size());
    if (!r) return file.path + ": a broken SVG file (" + r.description() + " at byte " + std::to_string(r.offset) + ")";
    if (std::string(doc.document_element().name()) != "svg") return file.path + ": a broken SVG file (no <svg> root)";
    return {};
}

}  // namespace

// Each sprite is read and rasterised once at a small size, on as many cores as there are: the
// cost is mostly parsing the files, and the files are independent.
std::vector<std::string> check_sprites(const std::vector<std::string>& asset_roots,
                                       const std::vector<std::string>& names) {
    const engine::Resources resources(asset_roots);
    IMG_Init(IMG_INIT_PNG);  // once here: the loader's own start-up is not made for many threads
    std::vector<std::string> found(names.size());
    SurfaceFormatHold hold;
    run_in_parallel(names.size(), [&](size_t i) {
        SpriteFile file = SpriteFile::read(resources, names[i]);
        if (!file.error.empty()) {
            found[i] = file.error;
            return;
        }
        if (SDL_Surface* s = file.rasterise(SpriteCache::check_size, found[i])) SDL_FreeSurface(s);
        if (found[i].empty() && file.svg) found[i] = svg_fault(file);
    });
    std::vector<std::string> errors;
    for (auto& e : found)
        if (!e.empty()) errors.push_back(e);
    return errors;
}

}  // namespace present
