#include "measurement/anotation.h"

#include "services/international_ini_file.h"

namespace measurement {

void Anotation::Load(InternationalIniFile& ini, const std::string& section) {
    const double unset = double(float(UndefinedInt));
    frame.origin.x = float(ini.ReadFloat(section, "start_x", unset));
    frame.origin.y = float(ini.ReadFloat(section, "start_y", unset));
    frame.diagonal_corner.x = float(ini.ReadFloat(section, "end_x", unset));
    frame.diagonal_corner.y = float(ini.ReadFloat(section, "end_y", unset));
    frame.angle = float(ini.ReadFloat(section, "angle", 0.0));
    text = ini.ReadString(section, "text", "");
    custom_text = ini.ReadBool(section, "custom_text", false);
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
