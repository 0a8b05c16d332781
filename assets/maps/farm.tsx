<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" tiledversion="1.10.2" name="farm" tilewidth="64" tileheight="64" tilecount="58" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="0" type="ground">
  <image source="../sprites/tile_grass_a.svg" width="64" height="64"/>
 </tile>
 <tile id="1" type="ground">
  <image source="../sprites/tile_grass_b.svg" width="64" height="64"/>
 </tile>
 <tile id="2" type="ground">
  <image source="../sprites/tile_grass_c.svg" width="64" height="64"/>
 </tile>
 <tile id="3" type="ground">
  <image source="../sprites/tile_grass_flowers.svg" width="64" height="64"/>
 </tile>
 <tile id="4" type="ground">
  <image source="../sprites/tile_path_dot.svg" width="64" height="64"/>
 </tile>
 <tile id="5" type="ground">
  <image source="../sprites/tile_path_n.svg" width="64" height="64"/>
 </tile>
 <tile id="6" type="ground">
  <image source="../sprites/tile_path_e.svg" width="64" height="64"/>
 </tile>
 <tile id="7" type="ground">
  <image source="../sprites/tile_path_ne.svg" width="64" height="64"/>
 </tile>
 <tile id="8" type="ground">
  <image source="../sprites/tile_path_s.svg" width="64" height="64"/>
 </tile>
 <tile id="9" type="ground">
  <image source="../sprites/tile_path_ns.svg" width="64" height="64"/>
 </tile>
 <tile id="10" type="ground">
  <image source="../sprites/tile_path_es.svg" width="64" height="64"/>
 </tile>
 <tile id="11" type="ground">
  <image source="../sprites/tile_path_nes.svg" width="64" height="64"/>
 </tile>
 <tile id="12" type="ground">
  <image source="../sprites/tile_path_w.svg" width="64" height="64"/>
 </tile>
 <tile id="13" type="ground">
  <image source="../sprites/tile_path_nw.svg" width="64" height="64"/>
 </tile>
 <tile id="14" type="ground">
  <image source="../sprites/tile_path_ew.svg" width="64" height="64"/>
 </tile>
 <tile id="15" type="ground">
  <image source="../sprites/tile_path_new.svg" width="64" height="64"/>
 </tile>
 <tile id="16" type="ground">
  <image source="../sprites/tile_path_sw.svg" width="64" height="64"/>
 </tile>
 <tile id="17" type="ground">
  <image source="../sprites/tile_path_nsw.svg" width="64" height="64"/>
 </tile>
 <tile id="18" type="ground">
  <image source="../sprites/tile_path_esw.svg" width="64" height="64"/>
 </tile>
 <tile id="19" type="ground">
  <image source="../sprites/tile_path_nesw.svg" width="64" height="64"/>
 </tile>
 <tile id="20" type="obstacle">
  <image source="../sprites/tile_fence_dot.svg" width="64" height="64"/>
 </tile>
 <tile id="21" type="obstacle">
  <image source="../sprites/tile_fence_n.svg" width="64" height="64"/>
 </tile>
 <tile id="22" type="obstacle">
  <image source="../sprites/tile_fence_e.svg" width="64" height="64"/>
 </tile>
 <tile id="23" type="obstacle">
  <image source="../sprites/tile_fence_ne.svg" width="64" height="64"/>
 </tile>
 <tile id="24" type="obstacle">
  <image source="../sprites/tile_fence_s.svg" width="64" height="64"/>
 </tile>
 <tile id="25" type="obstacle">
  <image source="../sprites/tile_fence_ns.svg" width="64" height="64"/>
 </tile>
 <tile id="26" type="obstacle">
  <image source="../sprites/tile_fence_es.svg" width="64" height="64"/>
 </tile>
 <tile id="27" type="obstacle">
  <image source="../sprites/tile_fence_nes.svg" width="64" height="64"/>
 </tile>
 <tile id="28" type="obstacle">
  <image source="../sprites/tile_fence_w.svg" width="64" height="64"/>
 </tile>
 <tile id="29" type="obstacle">
  <image source="../sprites/tile_fence_nw.svg" width="64" height="64"/>
 </tile>
 <tile id="30" type="obstacle">
  <image source="../sprites/tile_fence_ew.svg" width="64" height="64"/>
 </tile>
 <tile id="31" type="obstacle">
  <image source="../sprites/tile_fence_new.svg" width="64" height="64"/>
 </tile>
 <tile id="32" type="obstacle">
  <image source="../sprites/tile_fence_sw.svg" width="64" height="64"/>
 </tile>
 <tile id="33" type="obstacle">
  <image source="../sprites/tile_fence_nsw.svg" width="64" height="64"/>
 </tile>
 <tile id="34" type="obstacle">
  <image source="../sprites/tile_fence_esw.svg" width="64" height="64"/>
 </tile>
 <tile id="35" type="obstacle">
  <image source="../sprites/tile_fence_nesw.svg" width="64" height="64"/>
 </tile>
 <tile id="36" type="obstacle">
  <image source="../sprites/tile_water_dot.svg" width="64" height="64"/>
 </tile>
 <tile id="37" type="obstacle">
  <image source="../sprites/tile_water_n.svg" width="64" height="64"/>
 </tile>
 <tile id="38" type="obstacle">
  <image source="../sprites/tile_water_e.svg" width="64" height="64"/>
 </tile>
 <tile id="39" type="obstacle">
  <image source="../sprites/tile_water_ne.svg" width="64" height="64"/>
 </tile>
 <tile id="40" type="obstacle">
  <image source="../sprites/tile_water_s.svg" width="64" height="64"/>
 </tile>
 <tile id="41" type="obstacle">
  <image source="../sprites/tile_water_ns.svg" width="64" height="64"/>
 </tile>
 <tile id="42" type="obstacle">
  <image source="../sprites/tile_water_es.svg" width="64" height="64"/>
 </tile>
 <tile id="43" type="obstacle">
  <image source="../sprites/tile_water_nes.svg" width="64" height="64"/>
 </tile>
 <tile id="44" type="obstacle">
  <image source="../sprites/tile_water_w.svg" width="64" height="64"/>
 </tile>
 <tile id="45" type="obstacle">
  <image source="../sprites/tile_water_nw.svg" width="64" height="64"/>
 </tile>
 <tile id="46" type="obstacle">
  <image source="../sprites/tile_water_ew.svg" width="64" height="64"/>
 </tile>
 <tile id="47" type="obstacle">
  <image source="../sprites/tile_water_new.svg" width="64" height="64"/>
 </tile>
 <tile id="48" type="obstacle">
  <image source="../sprites/tile_water_sw.svg" width="64" height="64"/>
 </tile>
 <tile id="49" type="obstacle">
  <image source="../sprites/tile_water_nsw.svg" width="64" height="64"/>
 </tile>
 <tile id="50" type="obstacle">
  <image source="../sprites/tile_water_esw.svg" width="64" height="64"/>
 </tile>
 <tile id="51" type="obstacle">
  <image source="../sprites/tile_water_nesw.svg" width="64" height="64"/>
 </tile>
 <tile id="52" type="obstacle">
  <image source="../sprites/tile_rock_a.svg" width="64" height="64"/>
 </tile>
 <tile id="53" type="obstacle">
  <image source="../sprites/tile_rock_b.svg" width="64" height="64"/>
 </tile>
 <tile id="54" type="obstacle">
  <image source="../sprites/tile_bush.svg" width="64" height="64"/>
 </tile>
 <tile id="55" type="tree">
  <image source="../sprites/tile_tree_a.svg" width="64" height="64"/>
 </tile>
 <tile id="56" type="tree">
  <image source="../sprites/tile_tree_b.svg" width="64" height="64"/>
 </tile>
 <tile id="57" type="tree">
  <image source="../sprites/tile_tree_c.svg" width="64" height="64"/>
 </tile>
</tileset>
