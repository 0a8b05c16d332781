/*
 * Reads a Tiled map file into a TiledMap and copies single layers of it into a TileMap. Loading
 * parses the XML, takes the map's size, then the tile sets, then the layers; that order matters
 * because tile numbers are checked against the tiles read so far and rows are flipped using the
 * map's height. Each reader gets the Source its node came from, so that a failure throws an
 * AssetError with the right file and line. Tile data passes through Rows, a plain list of numbers
 * with their lines, before it is placed into cells counted from the bottom.
 */
#include "engine/tiled_loader.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "engine/asset_error.hpp"

namespace engine {

namespace {

constexpr uint32_t kFlipFlags = 0xF0000000u;  // mirror and rotation bits of a global tile number
// Bounds far beyond any map of the game, so that a broken number fails with a message instead of
// asking for gigabytes: cells of one layer, tiles of all tile sets, cell coordinates, group depth.
constexpr long long kMaxCells = 1 << 22;
constexpr long long kMaxTiles = 1 << 16;
constexpr long long kMaxCoordinate = 1 << 24;
constexpr int kMaxGroupDepth = 64;

// One XML file with its text, so that offsets can be told as line numbers.
class Source {
public:
    // Reads the whole file, then notes where each line starts, and only then parses: a parse error
    // is reported through fail_at, which needs line_starts_ to be filled.
    explicit Source(std::filesystem::path path) : path_(std::move(path)) {
        std::ifstream in(path_, std::ios::binary);
        if (!in) throw AssetError(path_.string() + ": cannot open the file");
        std::ostringstream ss;
        ss << in.rdbuf();
        text_ = ss.str();
        line_starts_.push_back(0);
        for (size_t i = 0; i < text_.size(); ++i)
            if (text_[i] == '\n') line_starts_.push_back(i + 1);
        pugi::xml_parse_result r = doc_.load_buffer(text_.data(), text_.size());
        if (!r) fail_at(r.offset, std::string("broken XML: ") + r.description());
    }

    const pugi::xml_document& doc() const { return doc_; }
    const std::filesystem::path& path() const { return path_; }

    int line_of_offset(ptrdiff_t offset) const {
        if (offset < 0) return 0;
        auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), static_cast<size_t>(offset));
        return static_cast<int>(it - line_starts_.begin());
    }
    int line_of(const pugi::xml_node& n) const { return line_of_offset(n.offset_debug()); }

    [[noreturn]] void fail_at(ptrdiff_t offset, const std::string& what) const {
        fail_line(line_of_offset(offset), what);
    }
    [[noreturn]] void fail(const pugi::xml_node& n, const std::string& what) const { fail_line(line_of(n), what); }
    [[noreturn]] void fail_line(int line, const std::string& what) const {
        throw AssetError(path_.string() + ":" + std::to_string(line) + ": " + what);
    }

private:
    std::filesystem::path path_;
    std::string text_;
    std::vector<size_t> line_starts_;
    pugi::xml_document doc_;
};

std::string_view trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string element(const pugi::xml_node& n) { return "<" + std::string(n.name()) + ">"; }

// The fallback stands in only for a missing attribute. One that is present but malformed fails
// even when it is optional.
int int_attr(const Source& src, const pugi::xml_node& n, const char* name, bool required, int fallback = 0) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) {
        if (required) src.fail(n, element(n) + " has no attribute \"" + name + "\" (expected a whole number)");
        return fallback;
    }
    std::string_view v = trim(a.value());
    int out = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // The whole trimmed text must be used up: "12px" stops before the end and fails, as do an
    // empty value and a number too large for an int.
    if (ec != std::errc() || p != v.data() + v.size() || v.empty())
        src.fail(n, "attribute \"" + std::string(name) + "\" of " + element(n) + ": expected a whole number, found \"" +
                        a.value() + "\"");
    return out;
}

// A missing attribute counts as 0, so objects without a width or height get size 0.
float float_attr(const Source& src, const pugi::xml_node& n, const char* name) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return 0;
    std::string_view v = trim(a.value());
    float out = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // from_chars also accepts "inf" and "nan", which would spread through the position arithmetic,
    // so they are refused here.
    if (ec != std::errc() || p != v.data() + v.size() || v.empty() || !std::isfinite(out))
        src.fail(n, "attribute \"" + std::string(name) + "\" of " + element(n) + ": expected a number, found \"" +
                        a.value() + "\"");
    return out;
}

int positive_attr(const Source& src, const pugi::xml_node& n, const char* name) {
    int v = int_attr(src, n, name, true);
    if (v <= 0) src.fail(n, "attribute \"" + std::string(name) + "\" of " + element(n) + ": expected a number above 0");
    return v;
}

// Properties are read in file order, and one without a type counts as a "string".
std::vector<TiledProperty> read_properties(const pugi::xml_node& n) {
    std::vector<TiledProperty> out;
    for (pugi::xml_node p : n.child("properties").children("property")) {
        TiledProperty prop{p.attribute("name").value(), p.attribute("type").as_string("string"), ""};
        // A value may stand in the attribute or, as Tiled does for text of several lines, inside
        // the element. An empty attribute still wins over the element's text.
        prop.value = p.attribute("value") ? p.attribute("value").value() : p.text().get();
        out.push_back(std::move(prop));
    }
    return out;
}

// The first match wins. The pointer leads into props, so it holds only while that vector lives
// unchanged.
const TiledProperty* find_property(const std::vector<TiledProperty>& props, std::string_view name) {
    for (auto& p : props)
        if (p.name == name) return &p;
    return nullptr;
}

// The "type" attribute wins whenever it is present, even if empty; "class" is read only without
// it, and gives an empty string when it is missing too.
std::string kind_of(const pugi::xml_node& tile) {
    if (auto t = tile.attribute("type")) return t.value();
    return tile.attribute("class").value();
}

// Drops folder and extension: "img/trees.png" gives "trees".
std::string stem(const char* source) { return std::filesystem::path(source).stem().string(); }

// The tiles of one tile set (a <tileset> element of a .tmx or the root of a .tsx) into map.tiles.
void read_tileset(const Source& src, const pugi::xml_node& ts, int firstgid, TiledMap& map) {
    int count = int_attr(src, ts, "tilecount", false, 0);
    if (count < 0) src.fail(ts, "attribute \"tilecount\" of <tileset>: expected a number of 0 or more");
    // Stays empty for a set without an image of its own; its tiles then get a sprite name only
    // from their own image or property.
    std::string atlas = ts.child("image") ? stem(ts.child("image").attribute("source").value()) : "";
    for (pugi::xml_node t : ts.children("tile")) {
        int id = int_attr(src, t, "id", true);
        if (id < 0 || id >= kMaxTiles)
            src.fail(t, "attribute \"id\" of <tile>: expected a number from 0 to " + std::to_string(kMaxTiles - 1));
        // Ids may have gaps, so the highest one can raise the count above "tilecount": ids 0 and 5
        // alone make 6 tiles.
        count = std::max(count, id + 1);
    }
    if (count == 0) src.fail(ts, "the tile set has no tiles (expected \"tilecount\" or <tile> elements)");
    // The 1LL widens the sum, so a huge firstgid cannot overflow an int before it is compared.
    // Passing this check also bounds the resize below.
    if (firstgid - 1LL + count > kMaxTiles)
        src.fail(ts, "the tile sets hold more than " + std::to_string(kMaxTiles) + " tiles (firstgid " +
                         std::to_string(firstgid) + ", " + std::to_string(count) + " tiles)");

    size_t end = static_cast<size_t>(firstgid - 1) + static_cast<size_t>(count);
    // Only ever grows, so tile sets may come in any order of firstgid. Numbers between two sets
    // keep a default Tile with id -1, and where sets overlap the one read later overwrites.
    if (map.tiles.size() < end) map.tiles.resize(end);
    for (int i = 0; i < count; ++i) {
        Tile& tile = map.tiles[firstgid - 1 + i];
        tile.id = firstgid - 1 + i;
        // With firstgid 101 and the image "trees.png", tile 4 of the set lands at index 104 with
        // the sprite "trees_4".
        tile.sprite = atlas.empty() ? "" : atlas + "_" + std::to_string(i);
        tile.kind.clear();
    }
    for (pugi::xml_node t : ts.children("tile")) {
        int id = int_attr(src, t, "id", true);
        // The first pass over these elements has checked every id and raised the count to cover
        // it, so the index is within map.tiles.
        Tile& tile = map.tiles[firstgid - 1 + id];
        tile.kind = kind_of(t);
        // Later sources override earlier ones: the name from the set's image, then the tile's own
        // image, then its "sprite" property, even if that is empty.
        if (auto img = t.child("image")) tile.sprite = stem(img.attribute("source").value());
        auto props = read_properties(t);
        if (auto* p = find_property(props, "sprite")) tile.sprite = p->value;
    }
}

void read_tilesets(const Source& src, const pugi::xml_node& root, TiledMap& map) {
    for (pugi::xml_node ts : root.children("tileset")) {
        // Read from the map's element even for an external set, because the numbering belongs to
        // the map and not to the .tsx. It is at least 1, which keeps firstgid - 1 a valid index.
        int firstgid = positive_attr(src, ts, "firstgid");
        if (auto source = ts.attribute("source")) {
            // The path is taken relative to the map's folder, not the working directory.
            std::filesystem::path tsx = src.path().parent_path() / source.value();
            // With an error code the check does not throw, so a path that cannot be examined ends
            // in the same message as a missing file.
            std::error_code ec;
            if (!std::filesystem::is_regular_file(tsx, ec))
                src.fail(
                    ts, "tile set \"" + std::string(source.value()) + "\" not found (looked for " + tsx.string() + ")");
            // A Source of its own makes errors inside the tile set name the .tsx and its lines.
            Source tsx_src(tsx);
            pugi::xml_node tsx_root = tsx_src.doc().child("tileset");
            if (!tsx_root) tsx_src.fail_line(1, "expected a <tileset> element");
            read_tileset(tsx_src, tsx_root, firstgid, map);
        } else {
            read_tileset(src, ts, firstgid, map);
        }
    }
}

// gids and lines run in parallel and hold cols * rows entries each once a reader returns; place()
// indexes them without checking again.
struct Rows {
    int cols, rows;
    std::vector<uint32_t> gids;  // row-major, as in the file
    std::vector<int> lines;      // the file line of each number
};

// CSV tile numbers, one row of `cols` numbers per line.
Rows read_csv(const Source& src, const pugi::xml_node& holder, int cols, int rows) {
    // Skips anything before the first text or CDATA node. With no text at all, no rows are found
    // and the count check at the end fails.
    pugi::xml_node text = holder.first_child();
    while (text && text.type() != pugi::node_pcdata && text.type() != pugi::node_cdata) text = text.next_sibling();
    std::string_view csv = text ? text.value() : "";
    // Counting begins where the text begins and goes up at every newline, blank lines included, so
    // messages name the line in the file.
    int line = text ? src.line_of(text) : src.line_of(holder);
    Rows out{cols, rows, {}, {}};
    int found_rows = 0;
    size_t pos = 0;
    while (pos <= csv.size()) {
        size_t nl = csv.find('\n', pos);
        std::string_view row = csv.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        std::string_view body = trim(row);
        if (!body.empty()) {
            // Without this, "1,2," would yield an empty third number and fail. Only one comma is
            // dropped, so "1,2,," is still an error.
            if (body.back() == ',') body.remove_suffix(1);  // Tiled ends every row but the last with a comma
            int n = 0;
            size_t p = 0;
            while (p <= body.size()) {
                size_t comma = body.find(',', p);
                std::string_view num =
                    trim(body.substr(p, comma == std::string_view::npos ? std::string_view::npos : comma - p));
                uint32_t gid = 0;
                // Parsed as unsigned 32-bit, which leaves room for the flip bits at the top and
                // refuses a minus sign.
                auto [e, ec] = std::from_chars(num.data(), num.data() + num.size(), gid);
                if (num.empty() || ec != std::errc() || e != num.data() + num.size())
                    src.fail_line(
                        line, "bad tile number \"" + std::string(num) + "\" (expected a whole number of 0 or more)");
                out.gids.push_back(gid);
                out.lines.push_back(line);
                ++n;
                if (comma == std::string_view::npos) break;
                p = comma + 1;
            }
            ++found_rows;
            // Checked inside the loop, so that surplus rows stop the reading at the first one too
            // many.
            if (found_rows > rows)
                src.fail_line(line, "expected " + std::to_string(rows) + " rows of tiles, found more");
            if (n != cols)
                src.fail_line(line,
                              "expected " + std::to_string(cols) + " tiles in this row, found " + std::to_string(n));
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
        ++line;
    }
    if (found_rows != rows)
        src.fail(holder, "expected " + std::to_string(rows) + " rows of tiles, found " + std::to_string(found_rows));
    return out;
}

// Plain XML data: one <tile gid="..."/> per cell.
Rows read_xml_tiles(const Source& src, const pugi::xml_node& holder, int cols, int rows) {
    Rows out{cols, rows, {}, {}};
    for (pugi::xml_node t : holder.children("tile")) {
        // A <tile> without a gid is an empty cell, the same as gid 0.
        int gid = int_attr(src, t, "gid", false, 0);
        if (gid < 0) src.fail(t, "attribute \"gid\" of <tile>: expected a number of 0 or more");
        out.gids.push_back(static_cast<uint32_t>(gid));
        out.lines.push_back(src.line_of(t));
    }
    // The elements carry no row structure, so only the total can be checked; the cells are taken
    // as row after row of cols tiles.
    if (out.gids.size() != static_cast<size_t>(cols) * rows)
        src.fail(holder, "expected " + std::to_string(cols) + " x " + std::to_string(rows) +
                             " <tile> elements, found " + std::to_string(out.gids.size()));
    return out;
}

// The encoding is declared on <data>, while the numbers sit in the holder: <data> itself for a
// finite map, one <chunk> for an infinite one.
Rows read_rows(const Source& src, const pugi::xml_node& data, const pugi::xml_node& holder, int cols, int rows) {
    std::string enc = data.attribute("encoding").value();
    if (data.attribute("compression"))
        src.fail(data, "compressed tile data (expected CSV: set the map's tile layer format to CSV in Tiled)");
    if (enc == "csv") return read_csv(src, holder, cols, rows);
    if (enc.empty()) return read_xml_tiles(src, holder, cols, rows);
    src.fail(data,
             "tile data in \"" + enc + "\" encoding (expected CSV: set the map's tile layer format to CSV in Tiled)");
}

int tile_id(const Source& src, int line, uint32_t gid, const TiledMap& map) {
    // Flips and rotations are dropped, not applied: 0x80000003 becomes 3 and so tile id 2.
    gid &= ~kFlipFlags;
    if (gid == 0) return -1;
    // Global numbers start at 1, so one equal to the size is still valid: with 10 tiles, 10 maps
    // to id 9.
    if (gid > map.tiles.size())
        src.fail_line(line, "tile number " + std::to_string(gid) + " is in no tile set (the tile sets hold 1 to " +
                                std::to_string(map.tiles.size()) + ")");
    return static_cast<int>(gid - 1);
}

// Cells of a block of file rows whose top-left tile is at column x0, row r0.
void place(const Source& src, const Rows& rows, int x0, int r0, int top, const TiledMap& map, TiledTileLayer& layer) {
    for (int r = 0; r < rows.rows; ++r)
        for (int c = 0; c < rows.cols; ++c) {
            // File rows run down while cells run up, so the row is subtracted from top, the cell
            // row of file row 0. In a finite map 10 high, top is 9 and row 0 becomes y = 9; in an
            // infinite map top is -1 and row -16 becomes y = 15.
            vec3i cell{x0 + c, top - (r0 + r), 0};
            // Nothing checks the range here: the caller must have set bounds that cover the whole
            // block and sized tiles to match.
            int i = (cell.y - layer.bounds.y_min()) * layer.bounds.size.x + (cell.x - layer.bounds.x_min());
            size_t k = static_cast<size_t>(r) * rows.cols + c;
            layer.tiles[i] = tile_id(src, rows.lines[k], rows.gids[k], map);
        }
}

TiledTileLayer read_tile_layer(const Source& src, const pugi::xml_node& n, const TiledMap& map) {
    TiledTileLayer layer;
    layer.name = n.attribute("name").value();
    pugi::xml_node data = n.child("data");
    if (!data) src.fail(n, "tile layer \"" + layer.name + "\" has no <data>");
    if (!map.infinite) {
        int w = positive_attr(src, n, "width"), h = positive_attr(src, n, "height");
        if (w != map.width || h != map.height)
            src.fail(n, "tile layer \"" + layer.name + "\" is " + std::to_string(w) + " x " + std::to_string(h) +
                            " (expected the map's " + std::to_string(map.width) + " x " + std::to_string(map.height) +
                            ")");
        // Two valid ints can multiply past the int range, so the product is taken in long long,
        // and before any memory is asked for.
        if (static_cast<long long>(w) * h > kMaxCells)
            src.fail(n, "tile layer \"" + layer.name + "\" has more than " + std::to_string(kMaxCells) + " cells");
        layer.bounds = {{0, 0, 0}, {w, h, 1}};
        layer.tiles.assign(static_cast<size_t>(w) * h, -1);
        place(src, read_rows(src, data, data, w, h), 0, 0, map.height - 1, map, layer);
        return layer;
    }
    // Infinite: the layer covers its chunks; file row r is cell y = -1 - r.
    struct Chunk {
        pugi::xml_node node;
        int x, y, w, h;
    };
    std::vector<Chunk> chunks;
    for (pugi::xml_node ch : data.children("chunk")) {
        Chunk c{ch, int_attr(src, ch, "x", true), int_attr(src, ch, "y", true), positive_attr(src, ch, "width"),
                positive_attr(src, ch, "height")};
        // Limiting position and size first keeps the int sums and differences below from
        // overflowing.
        if (std::llabs(c.x) > kMaxCoordinate || std::llabs(c.y) > kMaxCoordinate || c.w > kMaxCoordinate ||
            c.h > kMaxCoordinate)
            src.fail(ch, "a <chunk> beyond " + std::to_string(kMaxCoordinate) + " cells from the origin");
        chunks.push_back(c);
    }
    // A layer without chunks is kept with empty bounds, so tile_at answers -1 for every cell.
    if (chunks.empty()) return layer;
    // Finds the smallest rectangle around all chunks in file rows; x1 and r1 are exclusive.
    int x0 = INT_MAX, r0 = INT_MAX, x1 = INT_MIN, r1 = INT_MIN;
    for (auto& c : chunks) {
        x0 = std::min(x0, c.x), r0 = std::min(r0, c.y);
        x1 = std::max(x1, c.x + c.w), r1 = std::max(r1, c.y + c.h);
    }
    if (static_cast<long long>(x1 - x0) * (r1 - r0) > kMaxCells)
        src.fail(n, "tile layer \"" + layer.name + "\" has more than " + std::to_string(kMaxCells) + " cells");
    // The last file row, r1 - 1, is the lowest cell row, -1 - (r1 - 1) = -r1. For rows -16 to 15,
    // r1 is 16 and the cells run from y = -16 to 15.
    layer.bounds = {{x0, -r1, 0}, {x1 - x0, r1 - r0, 1}};
    // Starts all empty, since chunks need not fill the rectangle around them. Where chunks
    // overlap, the later one wins, empty cells included.
    layer.tiles.assign(static_cast<size_t>(x1 - x0) * (r1 - r0), -1);
    for (auto& c : chunks) place(src, read_rows(src, data, c.node, c.w, c.h), c.x, c.y, -1, map, layer);
    return layer;
}

TiledObjectGroup read_object_group(const Source& src, const pugi::xml_node& n, const TiledMap& map) {
    TiledObjectGroup g;
    g.name = n.attribute("name").value();
    // Objects are measured from the top edge, not from a cell: the infinite map's file row 0 is
    // cell y = -1, whose upper edge is 0.
    float top = map.infinite ? 0.0f : static_cast<float>(map.height);
    for (pugi::xml_node o : n.children("object")) {
        TiledObject obj;
        obj.id = int_attr(src, o, "id", false, 0);
        obj.name = o.attribute("name").value();
        obj.type = kind_of(o);
        float x = float_attr(src, o, "x"), y = float_attr(src, o, "y");
        // In a map 10 tiles high with tiles of 16 pixels, pixel y = 32 becomes 10 - 2 = 8.
        obj.position = {x / map.tile_width, top - y / map.tile_height};
        obj.size = {float_attr(src, o, "width") / map.tile_width, float_attr(src, o, "height") / map.tile_height};
        obj.is_point = static_cast<bool>(o.child("point"));
        obj.properties = read_properties(o);
        g.objects.push_back(std::move(obj));
    }
    return g;
}

// Walks the children in file order, and a group adds its content to the same two lists, so nesting
// leaves no trace in the result. Other elements are passed over. The depth limit keeps deeply
// nested groups from exhausting the stack.
void read_layers(const Source& src, const pugi::xml_node& parent, TiledMap& map, int depth = 0) {
    if (depth > kMaxGroupDepth)
        src.fail(parent, "layer groups nested more than " + std::to_string(kMaxGroupDepth) + " deep");
    for (pugi::xml_node n : parent.children()) {
        std::string_view kind = n.name();
        if (kind == "layer") map.layers.push_back(read_tile_layer(src, n, map));
        else if (kind == "objectgroup") map.object_groups.push_back(read_object_group(src, n, map));
        else if (kind == "group") read_layers(src, n, map, depth + 1);
    }
}

}  // namespace

// The fallback is for a missing property only; one with an empty value returns the empty string.
std::string TiledObject::property(std::string_view name, std::string_view fallback) const {
    const TiledProperty* p = find_property(properties, name);
    return p ? p->value : std::string(fallback);
}

// With several objects of one name, the first in the file is returned. The pointer is good only as
// long as objects is not changed.
const TiledObject* TiledObjectGroup::find(std::string_view object_name) const {
    for (auto& o : objects)
        if (o.name == object_name) return &o;
    return nullptr;
}

int TiledTileLayer::tile_at(vec3i c) const {
    if (!bounds.contains(c)) return -1;
    // With the lowest corner at (-2, -3) and a width of 5, cell (0, -1) is index 2 * 5 + 2 = 12.
    // The bounds check above is what keeps this in range.
    return tiles[(c.y - bounds.y_min()) * bounds.size.x + (c.x - bounds.x_min())];
}

const TiledTileLayer* TiledMap::layer(std::string_view name) const {
    for (auto& l : layers)
        if (l.name == name) return &l;
    return nullptr;
}

const TiledObjectGroup* TiledMap::object_group(std::string_view name) const {
    for (auto& g : object_groups)
        if (g.name == name) return &g;
    return nullptr;
}

void TiledMap::fill(std::string_view layer_name, TileMap& map) const {
    const TiledTileLayer* l = layer(layer_name);
    // Looked up before the map is touched, so an unknown name leaves the map as it was.
    if (!l) throw AssetError(file + ": no tile layer named \"" + std::string(layer_name) + "\"");
    map.set_tileset(tiles);
    // Resizing keeps tiles where old and new bounds overlap, so shrinking to nothing first is what
    // discards the old content.
    map.resize({});
    map.resize(l->bounds);
    for (int y = l->bounds.y_min(); y < l->bounds.y_max(); ++y)
        for (int x = l->bounds.x_min(); x < l->bounds.x_max(); ++x)
            if (int id = l->tile_at({x, y, 0}); id >= 0) map.set_tile({x, y, 0}, id);
}

TiledMap load_tiled_map(const std::filesystem::path& file) {
    Source src(file);
    pugi::xml_node root = src.doc().child("map");
    if (!root) src.fail_line(1, "expected a <map> element (a map saved by Tiled as .tmx)");
    TiledMap map;
    map.file = file.string();
    std::string orientation = root.attribute("orientation").value();
    if (orientation != "orthogonal")
        src.fail(root, "a map of orientation \"" + orientation + "\" (expected \"orthogonal\")");
    // Must be known before the size is read: an infinite map may leave out width and height, while
    // a finite one needs both above 0.
    map.infinite = int_attr(src, root, "infinite", false, 0) != 0;
    map.width = map.infinite ? int_attr(src, root, "width", false, 0) : positive_attr(src, root, "width");
    map.height = map.infinite ? int_attr(src, root, "height", false, 0) : positive_attr(src, root, "height");
    map.tile_width = positive_attr(src, root, "tilewidth");
    map.tile_height = positive_attr(src, root, "tileheight");
    read_tilesets(src, root, map);
    read_layers(src, root, map);
    return map;
}

}  // namespace engine
