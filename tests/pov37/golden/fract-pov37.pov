// POV-Ray 3.7 scene of a version 1 scene by tamrix, drawn as POV-Ray 2.0 drew it
#version 3.7;
global_settings { assumed_gamma 2.2 }
#include "colors.inc"

camera {
  location  <320, 192, -120>
  direction <0.0, 0.0, 1.299999952316284>
  up        <0, 1, 0>
  sky       <0, 0, 1>
  right     <1.3333333, 0.0, 0.0>
  look_at   <240, 25.60000038146973, 300>
}

height_field {
  pot "fract.pot"
  water_level 0.0
  scale <160-1, 1, 120-1> / <160, 1, 120>
  clipped_by { box { <1/160, -1, 1/120>, <(160-2)/160, 2, (120-2)/120> } }
  scale <640.0, 1024, 480.0>
  texture {
    pigment { image_map { gif "fract.gif" } }
    finish { ambient 0.4 diffuse 0.8 phong 0.15 phong_size 100.0 reflection 0.3 specular 1.0 roughness 0.005 }
    rotate <90.0, 0.0, 0.0>
    scale <640.0, 1024, 480.0>
  }
}

light_source { <0.0, 192, -120> color White }
light_source { <320, 192, -120> color Gray30 }
