#include "pov37/scene_v37.h"

namespace tamrix::pov37 {

std::string quotedName(const std::string& name) {
    const bool quote = name.find('"') != std::string::npos;
    if (quote || (!name.empty() && name.back() == '\\')) {
        throw BadInput("the file name \"" + name + "\" cannot be written in a POV-Ray 3.7 scene: it " +
                       (quote ? "holds a double quote" : "ends in a backslash"));
    }
    return name;
}

// One text for both languages: the same view gives the same scene, whichever tamrix wrote.
// What 3.7 does otherwise than 2.0, and how the scene makes up for it:
// - colours: with assumed_gamma srgb the image map and the output keep 2.0's values;
// - rays: 2.0 traced each pixel through its corner, 3.7 through its centre. The camera is
//   the one look_at would build from the old vectors, its direction moved back by half a
//   pixel of right and of up, for any +W and +H. That skew is why 3.7 says "Camera vectors
//   are not perpendicular": an off-centre image window is what 2.0 used;
// - the field's size, W x H points, is read by the ray tracer from the pot file: a GIF twice
//   as wide as the field, whose extent an image map of it gives;
// - the outer ring of cells, which 2.0 never drew, is cut off (in 3.7's grid units);
// - 2.0 set the points 1/W and 1/H apart, 3.7 1/(W-1) and 1/(H-1): scaled back to 2.0's;
// - a field under 4 points wide or high leaves no cell inside that ring: 2.0 drew none of it;
// - a ray running along a grid line (its x or z step 0) 2.0 traced through the cell on the
//   line's higher side, 3.7 through either, by its rounding: the field moves back by 1e-9 in
//   x and z, far less than a pixel and far more than the rounding, so such a ray falls there;
// - 2.0 read the image map 0.001 of a texel further along each axis;
// - look_at keeps the right vector's side only when the old up, direction and right make a
//   left-handed frame: a direction depth not above 0 turned it round, mirroring the picture.
std::string sceneV37(const OldScene& s, const ImageFiles& files) {
    const std::string pot = quotedName(files.pot);
    const std::string gif = quotedName(files.gif);
    std::string t;
    const auto line = [&t](const std::string& text) {
        t += text;
        t += '\n';
    };
    line("#version 3.7;");
    line("global_settings { assumed_gamma srgb }");
    line("#include \"colors.inc\"");
    line("");
    line("#declare Tamrix_Eye = <" + s.location[0] + ", " + s.location[1] + ", " + s.location[2] + ">;");
    line("#declare Tamrix_Target = <" + s.lookAt[0] + ", " + s.lookAt[1] + ", " + s.lookAt[2] + ">;");
    line("#declare Tamrix_Sky = <" + s.sky[0] + ", " + s.sky[1] + ", " + s.sky[2] + ">;");
    line("#declare Tamrix_Depth = " + s.directionDepth + ";");
    line("#declare Tamrix_Right = (Tamrix_Depth > 0 ? 1.3333333 : -1.3333333);");
    line("#declare Tamrix_Up = 1;");
    line("#declare Tamrix_Forward = vnormalize(Tamrix_Target - Tamrix_Eye);");
    // A sky along the line of sight gives look_at no sideways direction; it then takes x.
    line("#if (vlength(vcross(Tamrix_Sky, Tamrix_Forward)) > 0)");
    line("  #declare Tamrix_Across = vnormalize(vcross(Tamrix_Sky, Tamrix_Forward));");
    line("#else");
    line("  #declare Tamrix_Across = x;");
    line("#end");
    line("#declare Tamrix_Upward = vcross(Tamrix_Forward, Tamrix_Across);");
    line("camera {");
    line("  location Tamrix_Eye");
    // look_at keeps only the direction's length, so a negative depth looks forward too.
    line("  direction abs(Tamrix_Depth) * Tamrix_Forward - (0.5 / image_width) * Tamrix_Right * Tamrix_Across - (0.5 / image_height) * Tamrix_Up * Tamrix_Upward");
    line("  right Tamrix_Right * Tamrix_Across");
    line("  up Tamrix_Up * Tamrix_Upward");
    line("}");
    line("");
    line("#declare Tamrix_Field = pigment { image_map { gif \"" + pot + "\" } }");
    line("#declare Tamrix_W = int(max_extent(Tamrix_Field).x / 2);");
    line("#declare Tamrix_H = max_extent(Tamrix_Field).y;");
    line("#if (Tamrix_W > 3 & Tamrix_H > 3)");
    line("object {");
    line("  height_field {");
    line("    pot \"" + pot + "\"");
    line("    water_level 0.0");
    line("    clipped_by { box { <1 / (Tamrix_W - 1), -1, 1 / (Tamrix_H - 1)>, <(Tamrix_W - 2) / (Tamrix_W - 1), 2, (Tamrix_H - 2) / (Tamrix_H - 1)> } }");
    line("    scale <(Tamrix_W - 1) / Tamrix_W, 1, (Tamrix_H - 1) / Tamrix_H>");
    line("    scale <640.0, " + s.fieldHeightScale + ", 480.0>");
    line("    translate <-1e-9, 0, -1e-9>");
    line("  }");
    line("  texture {");
    line("    #declare Tamrix_Map = pigment { image_map { gif \"" + gif + "\" } }");
    line("    pigment { Tamrix_Map translate <-0.001 / max_extent(Tamrix_Map).x, -0.001 / max_extent(Tamrix_Map).y, 0> }");
    line("    finish { ambient 0.4 diffuse 0.8 phong 0.15 phong_size 100.0 reflection 0.3 specular 1.0 roughness 0.005 }");
    // Version 1's mapping vector < 1.0 0.0 -1.0 > lays the image on the field as version 2's turn does.
    line("    rotate <90.0, 0.0, 0.0>");
    line("    scale <640.0, " + s.imageHeightScale + ", 480.0>");
    line("  }");
    line("  translate <0.0, 0.0, 0.0>");
    line("  scale <1.0, 1.0, 1.0>");
    line("}");
    line("#end");
    line("");
    line("light_source { <0.0, " + s.whiteLight[0] + ", " + s.whiteLight[1] + "> color White }");
    line("light_source { <" + s.grayLight[0] + ", " + s.grayLight[1] + ", " + s.grayLight[2] + "> color Gray30 }");
    return t;
}

}  // namespace tamrix::pov37
