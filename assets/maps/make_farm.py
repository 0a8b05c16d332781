#!/usr/bin/env python3
"""Writes the farm stage map: farm.tsx (the tile set) and farm.tmx (the map), in Tiled's own XML.

The output is the same on every run (a fixed seed), so the map only changes when this script does;
a designer may still open farm.tmx in Tiled and edit it by hand afterwards.

    python3 make_farm.py            write farm.tsx and farm.tmx beside this script
    python3 make_farm.py --check    read them back and check them (exit 1 on a fault)

The farm is 48 x 32 cells of 64 px, fenced all round. Tiled counts rows from the top; the game puts
cell (0, 0) at the bottom left, so row r of the file is cell y = 31 - r in the game.
Layers: "Ground" (grass and dirt paths, all walkable), "Obstacles" (fence, ponds, rocks, bushes),
"Trees" (trees the farmer can cut). Object groups: "TrackSpots" (spot0.. in order, spot0 in the
middle of the farm), "RouletteSpots", "Goal". Every object sits on the centre of a walkable cell,
and the walkable cells form one connected area (checked by a flood fill)."""
import os
import random
import sys
import xml.etree.ElementTree as ET
from collections import deque

HERE = os.path.dirname(os.path.abspath(__file__))
W, H, TILE = 48, 32, 64
SIDES = "nesw"
STEP = {"n": (0, -1), "e": (1, 0), "s": (0, 1), "w": (-1, 0)}


def masks():
    return ["".join(SIDES[i] for i in range(4) if bits & (1 << i)) for bits in range(16)]


def mask_name(conn):
    return conn or "dot"


# ---- the tile set ---------------------------------------------------------------------------
TILES = ([("tile_grass_a", "ground"), ("tile_grass_b", "ground"), ("tile_grass_c", "ground"),
          ("tile_grass_flowers", "ground")]
         + [("tile_path_" + mask_name(m), "ground") for m in masks()]
         + [("tile_fence_" + mask_name(m), "obstacle") for m in masks()]
         + [("tile_water_" + mask_name(m), "obstacle") for m in masks()]
         + [("tile_rock_a", "obstacle"), ("tile_rock_b", "obstacle"), ("tile_bush", "obstacle"),
            ("tile_tree_a", "tree"), ("tile_tree_b", "tree"), ("tile_tree_c", "tree")])
GID = {name: i + 1 for i, (name, _) in enumerate(TILES)}  # first gid of the tile set is 1
KIND = {name: kind for name, kind in TILES}


def write_tsx(path):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           f'<tileset version="1.10" tiledversion="1.10.2" name="farm" tilewidth="{TILE}" tileheight="{TILE}" '
           f'tilecount="{len(TILES)}" columns="0">',
           ' <grid orientation="orthogonal" width="1" height="1"/>']
    for i, (name, kind) in enumerate(TILES):
        out += [f' <tile id="{i}" type="{kind}">',
                f'  <image source="../sprites/{name}.svg" width="{TILE}" height="{TILE}"/>',
                ' </tile>']
    out += ['</tileset>', '']
    with open(path, "w") as f:
        f.write("\n".join(out))


# ---- the layout -----------------------------------------------------------------------------
# Dirt paths as runs of cells: ("h", row, col0, col1) or ("v", col, row0, row1), ends included.
PATHS = [
    ("h", 18, 2, 14), ("v", 14, 16, 18), ("h", 16, 14, 33), ("v", 33, 13, 16), ("h", 13, 33, 45),
    ("v", 24, 8, 29), ("h", 8, 20, 24), ("v", 20, 2, 8),
    ("h", 25, 24, 40), ("v", 40, 20, 25),
    ("h", 6, 6, 20),
    ("v", 8, 18, 22), ("h", 22, 8, 12),
]
PONDS = [(35, 3, 4, 3), (5, 25, 3, 3), (42, 27, 2, 2), (16, 11, 2, 2)]  # col, row, width, height
# Fence runs inside the farm, like the border: ("h", row, col0, col1) or ("v", col, row0, row1).
FENCES = [("h", 10, 9, 13), ("v", 9, 10, 13), ("h", 21, 28, 32), ("v", 44, 17, 20), ("v", 30, 27, 30)]
# Where the track spots go, roughly (col, row); each is moved to the nearest clear cell.
SPOTS = [(24, 16), (6, 3), (15, 3), (29, 3), (43, 7), (4, 11), (13, 13), (38, 10), (45, 15), (4, 20),
         (17, 21), (30, 19), (40, 22), (11, 28), (24, 28), (35, 29), (45, 24), (20, 11)]
GOAL = (28, 2)
# Groves: centre (col, row) and rough radius in cells.
GROVES = [(10, 8, 3.0), (29, 8, 3.3), (42, 19, 2.8), (17, 26, 3.3), (33, 24, 2.6), (4, 16, 2.4),
          (39, 30, 2.2), (19, 14, 1.8), (44, 2, 2.2), (12, 21, 2.0), (28, 29, 2.0), (37, 15, 2.0),
          (2, 29, 1.8), (23, 4, 1.7), (46, 10, 1.6), (2, 6, 1.6)]
SEED = 20240611


def in_farm(c, r):
    return 1 <= c <= W - 2 and 1 <= r <= H - 2


def run_cells(run):
    kind, a, b0, b1 = run
    return [(a, i) if kind == "v" else (i, a) for i in range(b0, b1 + 1)]


def neighbours(c, r):
    for d in SIDES:
        dc, dr = STEP[d]
        yield d, c + dc, r + dr


def connections(cells, c, r):
    return "".join(d for d, nc, nr in neighbours(c, r) if (nc, nr) in cells)


class Farm:
    def __init__(self):
        self.rnd = random.Random(SEED)
        self.ground = {}
        self.obstacles = {}
        self.trees = {}
        self.path = set()
        self.reserved = set()  # cells kept open for spots, the goal and meadows
        self.spots = []
        self.roulettes = []
        self.goal = None

    def blocked(self, c, r):
        return (c, r) in self.obstacles or (c, r) in self.trees or not (0 <= c < W and 0 <= r < H)

    # -- building steps --
    def lay_ground(self):
        for r in range(H):
            for c in range(W):
                x = self.rnd.random()
                name = ("tile_grass_a" if x < 0.6 else "tile_grass_b" if x < 0.88 else
                        "tile_grass_flowers" if x < 0.94 else "tile_grass_c")
                self.ground[(c, r)] = name
        for run in PATHS:
            self.path.update(run_cells(run))
        for c, r in self.path:
            self.ground[(c, r)] = "tile_path_" + mask_name(connections(self.path, c, r))

    def lay_fences(self):
        fence = set()
        for c in range(W):
            fence.update({(c, 0), (c, H - 1)})
        for r in range(H):
            fence.update({(0, r), (W - 1, r)})
        for run in FENCES:
            fence.update(run_cells(run))
        if fence & self.path:
            raise SystemExit(f"make_farm: fence over the path at {sorted(fence & self.path)[0]}")
        for c, r in fence:
            self.obstacles[(c, r)] = "tile_fence_" + mask_name(connections(fence, c, r))

    def lay_ponds(self):
        for c0, r0, w, h in PONDS:
            cells = {(c, r) for c in range(c0, c0 + w) for r in range(r0, r0 + h)}
            if cells & (self.path | set(self.obstacles)):
                raise SystemExit(f"make_farm: pond at ({c0}, {r0}) covers a path or fence")
            for c, r in cells:
                self.obstacles[(c, r)] = "tile_water_" + mask_name(connections(cells, c, r))

    def clear_around(self, c, r, radius):
        return all(in_farm(c + dc, r + dr) and not self.blocked(c + dc, r + dr)
                   for dc in range(-radius, radius + 1) for dr in range(-radius, radius + 1))

    def nearest_clear(self, c, r, radius):
        """The nearest cell whose (2 radius + 1) square is free: room for the goal door (2 x 2 units)
        or a wolf arriving, wherever a spot is picked."""
        best = None
        for dr in range(-6, 7):
            for dc in range(-6, 7):
                cc, rr = c + dc, r + dr
                if self.clear_around(cc, rr, radius):
                    key = (dc * dc + dr * dr, abs(dr), abs(dc), rr, cc)
                    if best is None or key < best[0]:
                        best = (key, (cc, rr))
        if best is None:
            raise SystemExit(f"make_farm: no clear cell near ({c}, {r})")
        return best[1]

    def reserve(self, c, r, radius):
        for dc in range(-radius, radius + 1):
            for dr in range(-radius, radius + 1):
                self.reserved.add((c + dc, r + dr))

    def place_spots(self):
        for c, r in SPOTS:
            cell = self.nearest_clear(c, r, 1)
            if cell in self.spots:
                raise SystemExit(f"make_farm: two track spots share cell {cell}")
            self.spots.append(cell)
            self.reserve(*cell, 2)
        self.goal = self.nearest_clear(*GOAL, 1)
        self.reserve(*self.goal, 2)

    def free_for_obstacle(self, c, r):
        return (in_farm(c, r) and not self.blocked(c, r) and (c, r) not in self.path
                and (c, r) not in self.reserved)

    def grow_groves(self):
        for gc, gr, rad in GROVES:
            for r in range(int(gr - rad - 2), int(gr + rad + 3)):
                for c in range(int(gc - rad - 2), int(gc + rad + 3)):
                    d2 = (c - gc) ** 2 + ((r - gr) * 1.15) ** 2
                    edge = rad + self.rnd.uniform(-0.7, 0.7)
                    if d2 <= edge * edge and self.free_for_obstacle(c, r):
                        x = self.rnd.random()
                        self.trees[(c, r)] = ("tile_tree_a" if x < 0.5 else "tile_tree_b" if x < 0.82
                                              else "tile_tree_c")
        # a few lone trees out in the meadows
        for _ in range(40):
            c, r = self.rnd.randrange(1, W - 1), self.rnd.randrange(1, H - 1)
            if self.free_for_obstacle(c, r) and self.rnd.random() < 0.6:
                self.trees[(c, r)] = self.rnd.choice(["tile_tree_a", "tile_tree_c"])

    def scatter_rocks(self):
        placed = 0
        while placed < 22:
            c, r = self.rnd.randrange(1, W - 1), self.rnd.randrange(1, H - 1)
            if not self.free_for_obstacle(c, r):
                continue
            if any(self.blocked(nc, nr) and (nc, nr) in self.trees for _, nc, nr in neighbours(c, r)) \
                    and self.rnd.random() < 0.5:
                continue
            x = self.rnd.random()
            self.obstacles[(c, r)] = "tile_rock_a" if x < 0.45 else "tile_rock_b" if x < 0.75 else "tile_bush"
            placed += 1

    def walkable(self, c, r):
        return 0 <= c < W and 0 <= r < H and not self.blocked(c, r)

    def flood(self, start):
        seen = {start}
        todo = deque([start])
        while todo:
            c, r = todo.popleft()
            for _, nc, nr in neighbours(c, r):
                if (nc, nr) not in seen and self.walkable(nc, nr):
                    seen.add((nc, nr))
                    todo.append((nc, nr))
        return seen

    def connect(self):
        """Opens every walled-in pocket of grass: finds the cheapest way out through trees, rocks and
        bushes (never fence or water) and clears it."""
        while True:
            main = self.flood(self.spots[0])
            lost = [(c, r) for r in range(H) for c in range(W) if self.walkable(c, r) and (c, r) not in main]
            if not lost:
                return
            start = lost[0]
            came = {start: None}
            todo = deque([start])
            end = None
            while todo and end is None:
                cur = todo.popleft()
                for _, nc, nr in neighbours(*cur):
                    nxt = (nc, nr)
                    if nxt in came or not in_farm(nc, nr):
                        continue
                    name = self.obstacles.get(nxt, "")
                    if name.startswith("tile_fence") or name.startswith("tile_water"):
                        continue
                    came[nxt] = cur
                    if nxt in main:
                        end = nxt
                        break
                    todo.append(nxt)
            if end is None:
                raise SystemExit(f"make_farm: grass at {start} is walled in by fence or water")
            cell = came[end]
            while cell is not None:
                self.trees.pop(cell, None)
                self.obstacles.pop(cell, None)
                cell = came[cell]

    def place_roulettes(self, count=12):
        tries = 0
        main = self.flood(self.spots[0])
        while len(self.roulettes) < count:
            tries += 1
            if tries > 20000:
                raise SystemExit("make_farm: no room for the roulette spots")
            c, r = self.rnd.randrange(2, W - 2), self.rnd.randrange(2, H - 2)
            if (c, r) not in main or (c, r) in self.path:
                continue
            far = 5 if tries < 5000 else 3
            if any(abs(c - a) + abs(r - b) < far for a, b in self.roulettes + self.spots + [self.goal]):
                continue
            self.roulettes.append((c, r))

    def build(self):
        self.lay_ground()
        self.lay_fences()
        self.lay_ponds()
        self.place_spots()
        self.grow_groves()
        self.scatter_rocks()
        self.connect()
        self.place_roulettes()
        return self

    # -- output --
    def layer_csv(self, cells):
        rows = []
        for r in range(H):
            rows.append(",".join(str(GID[cells[(c, r)]]) if (c, r) in cells else "0" for c in range(W)))
        return ",\n".join(rows)

    def write_tmx(self, path):
        oid = 1
        out = ['<?xml version="1.0" encoding="UTF-8"?>',
               f'<map version="1.10" tiledversion="1.10.2" orientation="orthogonal" renderorder="right-down" '
               f'width="{W}" height="{H}" tilewidth="{TILE}" tileheight="{TILE}" infinite="0" '
               f'nextlayerid="7" nextobjectid="{1 + len(self.spots) + len(self.roulettes) + 1}">',
               ' <tileset firstgid="1" source="farm.tsx"/>']
        for lid, name, cells in [(1, "Ground", self.ground), (2, "Obstacles", self.obstacles),
                                 (3, "Trees", self.trees)]:
            out += [f' <layer id="{lid}" name="{name}" width="{W}" height="{H}">',
                    '  <data encoding="csv">', self.layer_csv(cells), '</data>', ' </layer>']

        def point(name, kind, cell):
            nonlocal oid
            c, r = cell
            s = (f'  <object id="{oid}" name="{name}" type="{kind}" x="{(c + 0.5) * TILE:g}" '
                 f'y="{(r + 0.5) * TILE:g}">\n   <point/>\n  </object>')
            oid += 1
            return s

        out.append(' <objectgroup id="4" name="TrackSpots">')
        out += [point(f"spot{i}", "TrackSpot", cell) for i, cell in enumerate(self.spots)]
        out.append(' </objectgroup>')
        out.append(' <objectgroup id="5" name="RouletteSpots">')
        out += [point(f"roulette{i}", "Roulette", cell) for i, cell in enumerate(self.roulettes)]
        out.append(' </objectgroup>')
        out.append(' <objectgroup id="6" name="Goal">')
        out.append(point("Goal", "Goal", self.goal))
        out += [' </objectgroup>', '</map>', '']
        with open(path, "w") as f:
            f.write("\n".join(out))


# ---- reading back ---------------------------------------------------------------------------
def check(tmx_path, tsx_path):
    """Reads the files as a game would and returns a list of faults (empty when all is well)."""
    faults = []
    try:
        ts = ET.parse(tsx_path).getroot()
        m = ET.parse(tmx_path).getroot()
    except (OSError, ET.ParseError) as e:
        return [f"cannot read the map: {e}"]
    kinds = {}
    for t in ts.findall("tile"):
        img = t.find("image")
        src = os.path.normpath(os.path.join(os.path.dirname(tsx_path), img.get("source")))
        if not os.path.isfile(src):
            faults.append(f"{tsx_path}: tile {t.get('id')}: missing image {src}")
        if t.get("type") not in ("ground", "obstacle", "tree"):
            faults.append(f"{tsx_path}: tile {t.get('id')}: type {t.get('type')!r}")
        kinds[int(t.get("id")) + 1] = t.get("type")
    w, h = int(m.get("width")), int(m.get("height"))
    layers = {}
    for lay in m.findall("layer"):
        data = lay.find("data")
        vals = [int(v) for v in data.text.replace("\n", "").split(",")]
        if len(vals) != w * h:
            faults.append(f"{tmx_path}: layer {lay.get('name')}: {len(vals)} cells, expected {w * h}")
        layers[lay.get("name")] = vals
    for name, want in [("Ground", {"ground"}), ("Obstacles", {"obstacle"}), ("Trees", {"tree"})]:
        if name not in layers:
            faults.append(f"{tmx_path}: no layer {name}")
            continue
        for i, g in enumerate(layers[name]):
            if g and kinds.get(g) not in want:
                faults.append(f"{tmx_path}: layer {name} cell {i % w},{i // w}: tile {g} is {kinds.get(g)}")
    if any(g == 0 for g in layers.get("Ground", [])):
        faults.append(f"{tmx_path}: Ground layer has empty cells")
    walk = [layers["Obstacles"][i] == 0 and layers["Trees"][i] == 0 for i in range(w * h)]
    groups = {g.get("name"): g for g in m.findall("objectgroup")}

    def cells_of(group):
        out = []
        for o in groups[group].findall("object"):
            c, r = int(float(o.get("x")) // TILE), int(float(o.get("y")) // TILE)
            if o.find("point") is None:
                faults.append(f"{tmx_path}: {group}/{o.get('name')} is not a point")
            if not (0 <= c < w and 0 <= r < h) or not walk[r * w + c]:
                faults.append(f"{tmx_path}: {group}/{o.get('name')} at cell {c},{r} is not walkable")
            out.append((o.get("name"), c, r))
        return out

    for g in ("TrackSpots", "RouletteSpots", "Goal"):
        if g not in groups:
            faults.append(f"{tmx_path}: no object group {g}")
            return faults
    spots = cells_of("TrackSpots")
    if [s[0] for s in spots] != [f"spot{i}" for i in range(len(spots))] or len(spots) < 12:
        faults.append(f"{tmx_path}: TrackSpots must be spot0..spotN in order, at least 12")
    if len(cells_of("RouletteSpots")) < 10:
        faults.append(f"{tmx_path}: fewer than 10 roulette spots")
    if [o[0] for o in cells_of("Goal")] != ["Goal"]:
        faults.append(f"{tmx_path}: the Goal group must hold one object named Goal")
    # one connected walkable area
    start = spots[0][2] * w + spots[0][1] if spots else 0
    seen = {start}
    todo = deque([start])
    while todo:
        i = todo.popleft()
        c, r = i % w, i // w
        for _, nc, nr in neighbours(c, r):
            j = nr * w + nc
            if 0 <= nc < w and 0 <= nr < h and walk[j] and j not in seen:
                seen.add(j)
                todo.append(j)
    cut_off = [i for i in range(w * h) if walk[i] and i not in seen]
    if cut_off:
        faults.append(f"{tmx_path}: {len(cut_off)} walkable cells cannot be reached, first at "
                      f"{cut_off[0] % w},{cut_off[0] // w}")
    trees = sum(1 for g in layers["Trees"] if g)
    print(f"{os.path.basename(tmx_path)}: {w}x{h}, {trees} trees, {sum(walk)} walkable cells, "
          f"{len(spots)} track spots, {len(groups['RouletteSpots'].findall('object'))} roulette spots")
    return faults


def main():
    tmx, tsx = os.path.join(HERE, "farm.tmx"), os.path.join(HERE, "farm.tsx")
    if "--check" not in sys.argv:
        write_tsx(tsx)
        Farm().build().write_tmx(tmx)
    faults = check(tmx, tsx)
    for f in faults:
        print(f, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
