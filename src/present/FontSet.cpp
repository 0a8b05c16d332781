#include "present/FontSet.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#if !defined(__EMSCRIPTEN__)
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <filesystem>
#include <utility>

namespace present {

namespace {

#if !defined(__EMSCRIPTEN__)
struct Match {
    std::string file;
    bool hangul = false;
};

// The font file fontconfig picks for a family, asking for Korean coverage.
Match match_font(const char* family, bool bold, FcConfig* config = nullptr) {
    Match out;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (!pat) return out;
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ko"));
    FcPatternAddLangSet(pat, FC_LANG, langs);
    FcLangSetDestroy(langs);
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    if (FcPattern* m = FcFontMatch(config, pat, &result)) {
        FcChar8* file = nullptr;
        FcCharSet* chars = nullptr;
        if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) out.file = reinterpret_cast<char*>(file);
        if (FcPatternGetCharSet(m, FC_CHARSET, 0, &chars) == FcResultMatch)
            out.hangul = FcCharSetHasChar(chars, 0xAC00) != 0;  // 가
        FcPatternDestroy(m);
    }
    FcPatternDestroy(pat);
    return out;
}
#endif

// Fonts that travel with the assets (the browser build's, cut to the game's letters) come first.
std::string asset_font(const std::vector<std::string>& roots, const char* name) {
    std::error_code ec;
    for (const auto& r : roots) {
        auto p = std::filesystem::path(r) / "fonts" / name;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return "";
}

int wrapped_align(engine::TextAlign a) {
    switch (a) {
        case engine::TextAlign::left: return TTF_WRAPPED_ALIGN_LEFT;
        case engine::TextAlign::right: return TTF_WRAPPED_ALIGN_RIGHT;
        default: return TTF_WRAPPED_ALIGN_CENTER;
    }
}

std::string key_of(const std::string& utf8, const TextStyle& s) {
    return std::to_string(s.size) + (s.bold ? "b" : "r") + std::to_string(s.wrap) + "/" +
           std::to_string(static_cast<int>(s.align)) + "/" + std::to_string(s.outline) + "|" + utf8;
}

// The smallest rectangle holding every pixel with any alpha; empty (w = 0) for a blank surface.
SDL_Rect ink_box(const SDL_Surface* s) {
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            if ((row[x] & s->format->Amask) == 0) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    return x1 < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// A texture of the surface's inked part. Fully transparent pixels leave what is under them exactly
// as it was, so leaving them out changes no pixel drawn. A surface in another layout is kept whole.
TextTexture with_ink_only(SDL_Renderer* renderer, SDL_Surface* s) {
    TextTexture out{nullptr, s->w, s->h, 0, 0, s->w, s->h};
    if (s->format->BytesPerPixel != 4 || s->format->Amask == 0 || SDL_MUSTLOCK(s)) {
        out.texture = SDL_CreateTextureFromSurface(renderer, s);
        return out;
    }
    SDL_Rect ink = ink_box(s);
    if (ink.w == 0) return out;  // blank (spaces): nothing to draw
    out.ink_x = ink.x, out.ink_y = ink.y, out.ink_width = ink.w, out.ink_height = ink.h;
    out.texture = SDL_CreateTexture(renderer, s->format->format, SDL_TEXTUREACCESS_STATIC, ink.w, ink.h);
    if (!out.texture) return out;
    const auto* first = static_cast<const Uint8*>(s->pixels) + ink.y * s->pitch + ink.x * 4;
    if (SDL_UpdateTexture(out.texture, nullptr, first, s->pitch) != 0) {
        SDL_DestroyTexture(out.texture);
        out.texture = nullptr;
    }
    return out;
}

}  // namespace

std::string FontSet::check_fonts(const std::vector<std::string>& asset_roots) {
    if (!asset_font(asset_roots, "NanumGothic.ttf").empty()) return {};
#if defined(__EMSCRIPTEN__)
    // No fontconfig here: the page's packed assets carry the fonts, and the headless runner under
    // node draws no text unless asked for a screenshot (the renderer then says what is missing).
    return {};
#else
    // A configuration of its own, read now: the font folders as they are at start-up.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return "fontconfig cannot start: no fonts can be found, texts cannot be drawn (install fonts-nanum)";
    Match regular = match_font("NanumGothic", false, config);
    if (regular.file.empty()) regular = match_font("sans-serif", false, config);
    // The game's font sets share this reading of the folders rather than make their own (the
    // current configuration keeps a reference of its own).
    if (!regular.file.empty()) FcConfigSetCurrent(config);
    FcConfigDestroy(config);
    if (regular.file.empty()) return "no font found through fontconfig: texts cannot be drawn (install fonts-nanum)";
    return {};
#endif
}

FontSet::FontSet(SDL_Renderer* renderer, const std::vector<std::string>& asset_roots) : renderer_(renderer) {
    if (TTF_Init() != 0) {
        error_ = std::string("cannot start the font renderer: ") + TTF_GetError();
        fonts_found_ = true;
        return;
    }
    ttf_started_ = true;
    regular_ = asset_font(asset_roots, "NanumGothic.ttf");
    if (!regular_.empty()) {
        bold_ = asset_font(asset_roots, "NanumGothicBold.ttf");
        if (bold_.empty()) bold_ = regular_;
        synthetic_bold_ = bold_ == regular_;
        fonts_found_ = true;
    }
}

FontSet::~FontSet() {
    for (auto& c : lru_) SDL_DestroyTexture(c.texture.texture);
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    if (ttf_started_) TTF_Quit();  // counted: other font sets keep theirs
}

void FontSet::find_fonts() {
    if (std::exchange(fonts_found_, true)) return;
#if defined(__EMSCRIPTEN__)
    error_ = "no fonts/NanumGothic.ttf among the assets: texts cannot be drawn";
#else
    if (!FcInit()) {
        error_ = "fontconfig cannot start: no fonts can be found";
        return;
    }
    Match regular = match_font("NanumGothic", false);
    if (!regular.hangul) regular = match_font("sans-serif", false);
    Match bold = match_font(regular.hangul ? "NanumGothic" : "sans-serif", true);
    regular_ = regular.file;
    bold_ = bold.file.empty() ? regular.file : bold.file;
    synthetic_bold_ = bold_ == regular_;
    if (regular_.empty()) error_ = "no font found through fontconfig: texts cannot be drawn (install fonts-nanum)";
    else if (!regular.hangul)
        error_ = "no font with Korean letters found (using " + regular_ + "): install fonts-nanum";
#endif
}

bool FontSet::covers(char32_t c) {
    TTF_Font* f = font(16, false);
    return f && TTF_GlyphIsProvided32(f, static_cast<Uint32>(c));
}

int FontSet::line_height(int size, bool bold) {
    TTF_Font* f = font(std::clamp(size, 1, 512), bold);
    return f ? TTF_FontLineSkip(f) : 0;
}

TTF_Font* FontSet::font(int size, bool bold) {
    find_fonts();
    if (regular_.empty()) return nullptr;
    auto key = std::make_pair(size, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    if (fonts_.size() >= max_fonts) {  // a window being resized asks for many sizes
        for (auto& [k, f] : fonts_) TTF_CloseFont(f);
        fonts_.clear();
    }
    TTF_Font* f = TTF_OpenFont((bold ? bold_ : regular_).c_str(), size);
    if (!f) {
        if (error_.empty()) error_ = (bold ? bold_ : regular_) + ": cannot open the font (" + TTF_GetError() + ")";
        return nullptr;
    }
    if (bold && synthetic_bold_) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    return fonts_[key] = f;
}

TextTexture FontSet::render(const std::string& utf8, const TextStyle& style) {
    TextTexture out;
    TTF_Font* f = font(std::clamp(style.size, 1, 512), style.bold);
    if (!f) return out;
    TTF_SetFontWrappedAlign(f, wrapped_align(style.align));
    TTF_SetFontOutline(f, std::max(style.outline, 0));
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, utf8.c_str(), SDL_Color{255, 255, 255, 255},
                                                    static_cast<Uint32>(std::max(style.wrap, 0)));
    TTF_SetFontOutline(f, 0);
    if (!s) return out;
    out = with_ink_only(renderer_, s);
    SDL_FreeSurface(s);
    if (out.texture) SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
    out.picture = ++texts_made_;
    return out;
}

const TextTexture* FontSet::text(const std::string& utf8, const TextStyle& style) {
    if (utf8.empty()) return nullptr;
    std::string key = key_of(utf8, style);
    if (auto it = index_.find(key); it != index_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return lru_.front().texture.texture ? &lru_.front().texture : nullptr;
    }
    if (lru_.size() >= max_texts) {
        SDL_DestroyTexture(lru_.back().texture.texture);
        index_.erase(lru_.back().key);
        lru_.pop_back();
    }
    lru_.push_front({key, render(utf8, style)});
    index_[key] = lru_.begin();
    return lru_.front().texture.texture ? &lru_.front().texture : nullptr;
}

}  // namespace present
