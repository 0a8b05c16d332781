/*
 * Gives the tests a temporary asset folder, a tolerant colour comparison and a way to read
 * rendered pixels back. TempAssets writes its sprites on construction, and use_in points a world's
 * resources at that folder, so the object has to live as long as the world may still load from it.
 * Picture loads a PNG into one fixed pixel format, and its at() yields the Rgb that near()
 * compares and the stream operator prints in failure messages.
 */
#pragma once
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/resources.hpp"
#include "engine/world.hpp"

namespace present_test {

namespace fs = std::filesystem;

// Something under every pixel of a 32-bit surface to blend with: every level of red across, of
// green down, and a ramp of blue.
inline void pattern(SDL_Surface* s) {
    // The pitch is in bytes and may include padding, so a quarter of it, not the width, is the
    // step from one row of 32-bit pixels to the next.
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] =
                SDL_MapRGB(s->format, static_cast<Uint8>(x * 255 / s->w), static_cast<Uint8>(y * 255 / s->h),
                           static_cast<Uint8>((x + 3 * y) & 255));
}

// A throw-away asset folder with flat-coloured sprites whose pixels the tests can predict.
class TempAssets {
public:
    explicit TempAssets(const std::string& tag) {
        // The process id keeps test programs running side by side apart, and the tag does so for
        // fixtures within one program.
        dir_ = fs::temp_directory_path() / ("barn_present_" + tag + "_" + std::to_string(::getpid()));
        // Leftovers under the same name would mix with the new files. The sprites folder must
        // exist before the first flat(), as a file stream creates no folders.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "sprites");
        flat("red", "#ff0000");
        flat("blue", "#0000ff");
        flat("green", "#00ff00");
        flat("white", "#ffffff");
        // Left half red, right half blue: shows mirroring.
        file("sprites/split.svg",
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"64\" viewBox=\"0 0 128 64\">"
             "<rect x=\"0\" y=\"0\" width=\"64\" height=\"64\" fill=\"#ff0000\"/>"
             "<rect x=\"64\" y=\"0\" width=\"64\" height=\"64\" fill=\"#0000ff\"/></svg>");
        file("sprites/broken.svg", "this is not a picture at all");
    }
    ~TempAssets() {
        // With an error code the removal reports failure instead of throwing, which in a
        // destructor would end the program.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void flat(const std::string& name, const std::string& colour) {
        file("sprites/" + name + ".svg",
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">"
             "<rect x=\"0\" y=\"0\" width=\"64\" height=\"64\" fill=\"" +
                 colour + "\"/></svg>");
    }
    void file(const std::string& relative, const std::string& content) {
        // The stream is a temporary, closed at the end of this statement, so the content is
        // written out before the caller goes on. An existing file is replaced.
        std::ofstream(dir_ / relative, std::ios::binary) << content;
    }
    std::string dir() const { return dir_.string(); }
    std::string path(const std::string& relative) const { return (dir_ / relative).string(); }
    void use_in(engine::World& world) const {
        world.set_resources(std::make_unique<engine::Resources>(std::vector<std::string>{dir()}));
    }

private:
    fs::path dir_;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Each channel is judged alone: with 12, red 255 still matches 243 but not 242, however close
// green and blue are.
inline bool near(Rgb a, Rgb b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& o, Rgb c) {
    return o << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

// A PNG read back, pixels addressed from its top-left corner.
class Picture {
public:
    explicit Picture(const std::string& png) {
        if (SDL_Surface* raw = IMG_Load(png.c_str())) {
            // One known format lets at() pick channels by fixed shifts. If loading or converting
            // fails, surface_ stays null and loaded() tells.
            surface_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Picture() { SDL_FreeSurface(surface_); }
    // A copy would share surface_ and free it a second time.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool loaded() const { return surface_ != nullptr; }
    int width() const { return surface_ ? surface_->w : 0; }
    int height() const { return surface_ ? surface_->h : 0; }
    // Needs a loaded picture and a point inside it; neither is checked here.
    Rgb at(int x, int y) const {
        auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        Uint32 p = reinterpret_cast<const Uint32*>(row)[x];
        return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
    }

private:
    SDL_Surface* surface_ = nullptr;
};

}  // namespace present_test
