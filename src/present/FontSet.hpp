#pragma once
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/widgets.hpp"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace present {

// Rendered text: white glyphs on transparency, tinted when drawn. `width` x `height` is the box the
// text is laid out in; the texture holds only the part of it with ink (the glyphs' bounding box, at
// `ink_x`, `ink_y` inside the box): the empty rest of a wrapped line or of the line height would be
// blended for nothing every frame.
struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    int ink_x = 0, ink_y = 0, ink_width = 0, ink_height = 0;
    unsigned long long picture = 0;  // names these pixels among all the texts the set has made
};

// What a text texture is made from. `wrap` is the line width in pixels (0: lines break only at
// newlines); `outline` > 0 makes the glyphs grown by that many pixels, drawn under the text.
struct TextStyle {
    int size = 28;
    bool bold = false;
    int wrap = 0;
    engine::TextAlign align = engine::TextAlign::center;
    int outline = 0;
};

// The game's fonts: a sans family with Hangul (NanumGothic: fonts/ of the assets when they carry it,
// else found through fontconfig), regular and bold, opened per pixel size; texts are kept as textures in a small
// least-recently-used cache. Fontconfig is asked only when a text first needs the fonts: a first
// frame without texts does not wait for it.
class FontSet {
public:
    static constexpr size_t max_texts = 256;
    static constexpr size_t max_fonts = 24;

    FontSet(SDL_Renderer* renderer, const std::vector<std::string>& asset_roots);
    // What stops every text from being drawn (no font at all), or empty; needs no renderer. When a
    // font is found, the configuration it reads becomes fontconfig's current one, shared by font sets.
    static std::string check_fonts(const std::vector<std::string>& asset_roots);
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // Empty when the fonts were found; else what is wrong (text is then not drawn, or lacks Hangul).
    const std::string& error() {
        find_fonts();
        return error_;
    }
    const std::string& regular_file() {
        find_fonts();
        return regular_;
    }
    const std::string& bold_file() {
        find_fonts();
        return bold_;
    }
    // Whether the regular font draws this character.
    bool covers(char32_t c);
    // The distance between two lines of text in this style, in pixels (0 without fonts).
    int line_height(int size, bool bold);

    // The UTF-8 text rendered in this style; nullptr for an empty text or without fonts.
    const TextTexture* text(const std::string& utf8, const TextStyle& style);
    size_t cached_texts() const { return lru_.size(); }

private:
    struct Cached {
        std::string key;
        TextTexture texture;
    };
    TTF_Font* font(int size, bool bold);
    TextTexture render(const std::string& utf8, const TextStyle& style);
    void find_fonts();

    SDL_Renderer* renderer_;
    std::string regular_, bold_, error_;
    bool synthetic_bold_ = false;
    bool ttf_started_ = false;
    bool fonts_found_ = false;  // looked for, whatever the outcome
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::list<Cached> lru_;  // most recent first
    unsigned long long texts_made_ = 0;
    std::unordered_map<std::string, std::list<Cached>::iterator> index_;
};

}  // namespace present
