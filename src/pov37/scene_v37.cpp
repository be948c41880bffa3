#include "pov37/scene_v37.h"

namespace tamrix::pov37 {

std::string quotedName(const std::string& name) {
    std::string out;
    for (const char c : name) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string sceneV37(const OldScene& s, const FieldSize& field, const ImageFiles& files) {
    const std::string w = std::to_string(field.width);
    const std::string h = std::to_string(field.height);
    std::string t;
    const auto line = [&t](const std::string& text) { t += text + "\n"; };
    line("// POV-Ray 3.7 scene of a version " + std::to_string(s.version) + " scene by tamrix, drawn as POV-Ray 2.0 drew it");
    line("#version 3.7;");
    line("global_settings { assumed_gamma 2.2 }");
    line("#include \"colors.inc\"");
    line("");
    line("camera {");
    line("  location  <" + s.location[0] + ", " + s.location[1] + ", " + s.location[2] + ">");
    line("  direction <0.0, 0.0, " + s.directionDepth + ">");
    line("  up        <0, 1, 0>");
    line("  sky       <" + s.sky[0] + ", " + s.sky[1] + ", " + s.sky[2] + ">");
    line("  right     <1.3333333, 0.0, 0.0>");
    line("  look_at   <" + s.lookAt[0] + ", " + s.lookAt[1] + ", " + s.lookAt[2] + ">");
    line("}");
    line("");
    line("height_field {");
    line("  pot \"" + quotedName(files.pot) + "\"");
    line("  water_level 0.0");
    // POV-Ray 2.0 set the points 1/w and 1/h apart and left the outer ring of cells out.
    line("  scale <" + w + "-1, 1, " + h + "-1> / <" + w + ", 1, " + h + ">");
    line("  clipped_by { box { <1/" + w + ", -1, 1/" + h + ">, <(" + w + "-2)/" + w + ", 2, (" + h + "-2)/" + h + "> } }");
    line("  scale <640.0, " + s.fieldHeightScale + ", 480.0>");
    line("  texture {");
    line("    pigment { image_map { gif \"" + quotedName(files.gif) + "\" } }");
    line("    finish { ambient 0.4 diffuse 0.8 phong 0.15 phong_size 100.0 reflection 0.3 specular 1.0 roughness 0.005 }");
    line("    rotate <90.0, 0.0, 0.0>");
    line("    scale <640.0, " + s.imageHeightScale + ", 480.0>");
    line("  }");
    line("}");
    line("");
    line("light_source { <0.0, " + s.whiteLight[0] + ", " + s.whiteLight[1] + "> color White }");
    line("light_source { <" + s.grayLight[0] + ", " + s.grayLight[1] + ", " + s.grayLight[2] + "> color Gray30 }");
    return t;
}

}  // namespace tamrix::pov37
