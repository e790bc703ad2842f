// PenetroData: the densitometry part of a measurement region (a reference and
// a measurement square, their thicknesses and the attenuation coefficient, each
// with its uncertainty), with its settings-store and dataset forms.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/constants.h"

class Registrator;
class InternationalIniFile;

namespace measurement {

struct PenetroData {
    float attenuation_k = 0;
    float attenuation_k_precision = -1.0f;  // negative: not given
    bool attenuation_calc_mode = false;     // estimate the coefficient from two known thicknesses
    std::int32_t ref_x = UndefinedInt;
    std::int32_t ref_y = UndefinedInt;
    std::uint16_t ref_size = 0;  // 0: not set
    float ref_thickness = 0;
    float ref_thickness_precision = -1.0f;
    std::int32_t mes_x = UndefinedInt;
    std::int32_t mes_y = UndefinedInt;
    std::uint16_t mes_size = 0;
    float mes_thickness = 0;
    float mes_thickness_precision = -1.0f;
    bool osd = true;

    bool operator==(const PenetroData&) const = default;

    // The penetrameter's Mem and Recall ("penetrodata_" values). Fetch reads the
    // older "absorption" names when the current ones are missing and copies
    // what it found under the current name.
    void Store(Registrator& store) const;
    void Fetch(Registrator& store);
    // The remembered sizes and reference sigma alone, with their defaults.
    static int FetchRefSize(Registrator& store);                  // 31 when missing
    static int FetchMesSize(Registrator& store);                  // 11 when missing
    static float FetchRefThicknessPrecision(Registrator& store);  // 0 when missing

    // Reads the region's section of a dataset, with the older "absorption_"
    // keys standing in for missing coefficient keys.
    void Load(InternationalIniFile& ini, const std::string& section);
};

}  // namespace measurement
