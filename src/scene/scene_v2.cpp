// The scene for the second ray tracer language: 56 lines, vectors with commas, the surface
// in a finish block and the image map in a pigment block.
#include "scene/scene_writer.h"

namespace tamrix {

void writeSceneV2(Console& console, TextFiles& files, const SceneGeometry& geometry, const OutputNames& names) {
    announceConversion(console, names, 29, "(for POV v2.0)");
    openSceneFile(files, names);

    const auto at = [](int line) { return siteAt(Site::sceneV2Line, line); };
    const Triple& camera = geometry.cameraLocation;
    const Triple& target = geometry.lookAt;
    const Triple& sky = geometry.sky;
    // Kept as float, because writeLine chooses number formatting by that exact type; a double
    // would stop at its static_assert.
    const float depth = geometry.directionDepth;
    const float height = geometry.heightScale;
    const Text& base = names.baseName;

    writeLine(files, at(1), "/*");
    writeLine(files, at(2), "                   __", names.sceneFileName, "__ ");
    writeLine(files, at(3), "                (written for POV v2.0)");
    // An empty line has no items but still takes a number, so the next one is 5.
    writeLine(files, at(4));
    writeLine(files, at(5), "        This POV file was made by TAMRIX.EXE");
    writeLine(files, at(6), "     Lviewer-info.txt to POV-scene file converter.");
    writeLine(files, at(7), authorCredit);
    writeLine(files, at(8), authorContact);
    writeLine(files, at(9), authorPlace);
    writeLine(files, at(10));
    writeLine(files, at(11), "*/");
    writeLine(files, at(12));
    writeLine(files, at(13));
    // Declares the colours White and Gray30 that the two lights at the end use.
    writeLine(files, at(14), "# include ", quote, "colors.inc", quote);
    writeLine(files, at(15), "# include ", quote, "textures.inc", quote);
    writeLine(files, at(16), "camera {");
    writeLine(files, at(17), " location  <", camera.first, ",", camera.second, ",", camera.third, ">");
    writeLine(files, at(18), " direction <0.0 , 0.0 ,", depth, ">");
    writeLine(files, at(19), " up        <0 , 1 , 0>");
    writeLine(files, at(20), " sky       <", sky.first, ",", sky.second, ",", sky.third, ">");
    writeLine(files, at(21), " right     <1.3333333 , 0.0  , 0.0>");
    // look_at comes after the other camera vectors because the ray tracer turns them when it reads
    // it; a sky given later would not guide that turn.
    writeLine(files, at(22), " look_at   <", target.first, ",", target.second, ",", target.third, ">");
    writeLine(files, at(23), "}");
    writeLine(files, at(24));
    writeLine(files, at(25));
    writeLine(files, at(26));
    writeLine(files, at(27), "//****** Import gif/pot file *********");
    writeLine(files, at(28));
    writeLine(files, at(29), "object {");
    // Each doubled backslash is one character in the scene: base mandel gives
    // "c:\fractint\mandel.pot".
    writeLine(files, at(30), "        height_field { pot ", quote, "c:\\fractint\\", base, ".pot", quote);
    // Stretches the unit-sized height field to 640 by 480, with the height from the geometry.
    writeLine(files, at(31), "        scale <640.0 , ", height, ", 480.0>");
    writeLine(files, at(32), "        water_level 0.0");
    writeLine(files, at(33), "        }");
    writeLine(files, at(34), "       texture {");
    writeLine(files, at(35), "       pigment { image_map { gif ", quote, "c:\\fractint\\", base, ".gif", quote, " } }");
    // The image map lies in the x-y plane; this turn lays it along x and z, over the field. It
    // must precede the scale: the other way round, the image's depth would be stretched by the
    // height instead of by 480.
    writeLine(files, at(36), "       rotate < 90.0 , 0.0 , 0.0 > ");
    writeLine(files, at(37), "       scale <640.0 , ", height, ", 480.0>");
    writeLine(files, at(38), "//  texture {");
    writeLine(files, at(39), "//  pigment { color White }");
    writeLine(files, at(40), " finish {");
    writeLine(files, at(41), "  ambient 0.4");
    writeLine(files, at(42), "  diffuse 0.8");
    writeLine(files, at(43), "  phong 0.15");
    writeLine(files, at(44), "  phong_size 100.0");
    writeLine(files, at(45), "  reflection 0.3");
    writeLine(files, at(46), "  specular 1.0");
    writeLine(files, at(47), "  roughness 0.005");
    writeLine(files, at(48), "     }");
    writeLine(files, at(49), " }");
    // A zero translation and a scale of one leave the object where it is.
    writeLine(files, at(50), "   translate <0.0 , 0.0 , 0.0>");
    writeLine(files, at(51), "   scale <1.0 , 1.0 , 1.0>");
    writeLine(files, at(52), "}");
    writeLine(files, at(53));
    writeLine(files, at(54));
    // The white light shares the camera's y and z but stays at x = 0; the gray one sits at the
    // camera itself.
    writeLine(files, at(55), "object { light_source { < 0.0 , ", camera.second, ", ", camera.third, " > color White }}");
    writeLine(files, at(56), "object { light_source { < ", camera.first, ",", camera.second, ", ", camera.third, " > color Gray30 }}");
}

}  // namespace tamrix
