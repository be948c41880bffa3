/*
                   __ridge_01.pov__ 
                (written for POV v2.0)

        This POV file was made by TAMRIX.EXE
     Lviewer-info.txt to POV-scene file converter.
           Written by: the Tamrix authors.   
        tamrix@example.org or team@example.org
         Somewhere on the Net, December 2026.

*/


# include "colors.inc"
# include "textures.inc"
camera {
 location  < 80 ,-512 , 420 >
 direction <0.0 , 0.0 , .5032693147659302 >
 up        <0 , 1 , 0>
 sky       < 5.000000074505806E-002 ,-.5 , 1 >
 right     <1.3333333 , 0.0  , 0.0>
 look_at   < 480 , 25.60000038146973 , 120 >
}



//****** Import gif/pot file *********

object {
        height_field { pot "c:\fractint\ridge_01.pot"
        scale <640.0 ,  85.33333587646484 , 480.0>
        water_level 0.0
        }
       texture {
       pigment { image_map { gif "c:\fractint\ridge_01.gif" } }
       rotate < 90.0 , 0.0 , 0.0 > 
       scale <640.0 ,  85.33333587646484 , 480.0>
//  texture {
//  pigment { color White }
 finish {
  ambient 0.4
  diffuse 0.8
  phong 0.15
  phong_size 100.0
  reflection 0.3
  specular 1.0
  roughness 0.005
     }
 }
   translate <0.0 , 0.0 , 0.0>
   scale <1.0 , 1.0 , 1.0>
}


object { light_source { < 0.0 , -512 ,  420  > color White }}
object { light_source { <  80 ,-512 ,  420  > color Gray30 }}
