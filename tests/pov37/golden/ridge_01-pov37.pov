// POV-Ray 3.7 scene of a version 2 scene by tamrix, drawn as POV-Ray 2.0 drew it
#version 3.7;
global_settings { assumed_gamma 2.2 }
#include "colors.inc"

camera {
  location  <80, -512, 420>
  direction <0.0, 0.0, .5032693147659302>
  up        <0, 1, 0>
  sky       <5.000000074505806E-002, -.5, 1>
  right     <1.3333333, 0.0, 0.0>
  look_at   <480, 25.60000038146973, 120>
}

height_field {
  pot "ridge_01.pot"
  water_level 0.0
  scale <160-1, 1, 120-1> / <160, 1, 120>
  clipped_by { box { <1/160, -1, 1/120>, <(160-2)/160, 2, (120-2)/120> } }
  scale <640.0, 85.33333587646484, 480.0>
  texture {
    pigment { image_map { gif "ridge_01.gif" } }
    finish { ambient 0.4 diffuse 0.8 phong 0.15 phong_size 100.0 reflection 0.3 specular 1.0 roughness 0.005 }
    rotate <90.0, 0.0, 0.0>
    scale <640.0, 85.33333587646484, 480.0>
  }
}

light_source { <0.0, -512, 420> color White }
light_source { <80, -512, 420> color Gray30 }
