<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" tiledversion="1.10.2" name="test_map" tilewidth="64" tileheight="64" tilecount="3" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="0" type="Ground">
  <image width="64" height="64" source="../../assets/sprites/grass.svg"/>
 </tile>
 <tile id="1" class="Tree">
  <properties>
   <property name="sprite" value="tree_big"/>
  </properties>
  <image width="64" height="64" source="../../assets/sprites/tree.svg"/>
 </tile>
 <tile id="2" type="Rock">
  <image width="64" height="64" source="../../assets/sprites/rock.svg"/>
 </tile>
</tileset>
