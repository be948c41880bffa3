/*
                  __fract.pov__ 
               (written for POV v1.0)

         This POV file was made by TAMRIX.EXE
     Lviewer-info.txt to POV-scene file converter.
           Written by: the Tamrix authors.   
        tamrix@example.org or team@example.org
         Somewhere on the Net, December 2026.

*/


# include "colors.inc"
# include "textures.inc"
camera {
 location  < 320  192 -120 >
 direction <0.0 0.0  1.299999952316284 >
 up        <0 1 0>
 sky       < 0  0  1 >
 right     <1.3333333 0.0 0.0>
 look_at   < 240  25.60000038146973  300 >
}



//****** Import gif/pot file *********

object {
        height_field { pot "c:\fractint\fract.pot"
        scale <640.0  1024  480.0>
        water_level 0.0
        }
       texture {
       image_map { < 1.0 0.0 -1.0 > gif "c:\fractint\fract.gif" }
       scale <640.0  1024  480.0>
// texture {
// color White
 ambient 0.4
 diffuse 0.8
 phong 0.15
 phong_size 100.0
 reflection 0.3
 specular 1.0
 roughness 0.005
     }
  translate <0.0 0.0 0.0>
  scale <1.0 1.0 1.0>
}


object { light_source { < 0.0  192 -120  > color White }}
object { light_source { <  320  192 -120  > color Gray30 }}
