#version 3.7;
global_settings { assumed_gamma srgb }
#include "colors.inc"

#declare Tamrix_Eye = <320, 192, -120>;
#declare Tamrix_Target = <240, 25.60000038146973, 300>;
#declare Tamrix_Sky = <0, 0, 1>;
#declare Tamrix_Depth = 1.299999952316284;
#declare Tamrix_Right = (Tamrix_Depth > 0 ? 1.3333333 : -1.3333333);
#declare Tamrix_Up = 1;
#declare Tamrix_Forward = vnormalize(Tamrix_Target - Tamrix_Eye);
#if (vlength(vcross(Tamrix_Sky, Tamrix_Forward)) > 0)
  #declare Tamrix_Across = vnormalize(vcross(Tamrix_Sky, Tamrix_Forward));
#else
  #declare Tamrix_Across = x;
#end
#declare Tamrix_Upward = vcross(Tamrix_Forward, Tamrix_Across);
camera {
  location Tamrix_Eye
  direction abs(Tamrix_Depth) * Tamrix_Forward - (0.5 / image_width) * Tamrix_Right * Tamrix_Across - (0.5 / image_height) * Tamrix_Up * Tamrix_Upward
  right Tamrix_Right * Tamrix_Across
  up Tamrix_Up * Tamrix_Upward
}

#declare Tamrix_Field = pigment { image_map { gif "fract.pot" } }
#declare Tamrix_W = int(max_extent(Tamrix_Field).x / 2);
#declare Tamrix_H = max_extent(Tamrix_Field).y;
#if (Tamrix_W > 3 & Tamrix_H > 3)
object {
  height_field {
    pot "fract.pot"
    water_level 0.0
    clipped_by { box { <1 / (Tamrix_W - 1), -1, 1 / (Tamrix_H - 1)>, <(Tamrix_W - 2) / (Tamrix_W - 1), 2, (Tamrix_H - 2) / (Tamrix_H - 1)> } }
    scale <(Tamrix_W - 1) / Tamrix_W, 1, (Tamrix_H - 1) / Tamrix_H>
    scale <640.0, 1024, 480.0>
    translate <-1e-9, 0, -1e-9>
  }
  texture {
    #declare Tamrix_Map = pigment { image_map { gif "fract.gif" } }
    pigment { Tamrix_Map translate <-0.001 / max_extent(Tamrix_Map).x, -0.001 / max_extent(Tamrix_Map).y, 0> }
    finish { ambient 0.4 diffuse 0.8 phong 0.15 phong_size 100.0 reflection 0.3 specular 1.0 roughness 0.005 }
    rotate <90.0, 0.0, 0.0>
    scale <640.0, 1024, 480.0>
  }
  translate <0.0, 0.0, 0.0>
  scale <1.0, 1.0, 1.0>
}
#end

light_source { <0.0, 192, -120> color White }
light_source { <320, 192, -120> color Gray30 }
