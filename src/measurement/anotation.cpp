/*
 * Fills the two annotation structs from one section of a dataset. Each key that is read has a
 * fallback, so loading over a used object replaces those fields even where the section lacks them.
 */
#include "measurement/anotation.h"

#include "services/international_ini_file.h"

namespace measurement {

void Anotation::Load(InternationalIniFile& ini, const std::string& section) {
    const float unset = float(UndefinedInt);
    frame.origin.x = ini.ReadFiniteFloat(section, "start_x", unset);
    frame.origin.y = ini.ReadFiniteFloat(section, "start_y", unset);
    frame.diagonal_corner.x = ini.ReadFiniteFloat(section, "end_x", unset);
    frame.diagonal_corner.y = ini.ReadFiniteFloat(section, "end_y", unset);
    frame.angle = ini.ReadFiniteFloat(section, "angle", 0.0f);
    text = ini.ReadString(section, "text", "");
    custom_text = ini.ReadBool(section, "custom_text", false);
    // Has to follow the reads of both corners and the angle, since the side corners depend on
    // them.
    frame.Update();
}

void CircAnotation::Load(InternationalIniFile& ini, const std::string& section) {
    centre_x = ini.ReadInteger(section, "centre_x", UndefinedInt);
    centre_y = ini.ReadInteger(section, "centre_y", UndefinedInt);
    radius = ini.ReadInteger(section, "radius", 0);
    text = ini.ReadString(section, "text", "");
    custom_text = ini.ReadBool(section, "custom_text", false);
}

}  // namespace measurement
