/*
 * Moves densitometry values between a PenetroData and two kinds of storage: the settings store,
 * which is written and read back, and a dataset section, which is only read here. Fetch leaves a
 * field as it was when the store has no value for it, whereas Load gives each field it reads a
 * fallback. Both accept older names for the coefficient values, but only Fetch copies what it
 * finds to the current ones.
 */
#include "measurement/penetro_data.h"

#include "services/international_ini_file.h"
#include "services/registrator.h"

namespace measurement {

namespace {

// A value under its current name, else under its older one, which is then
// copied to the current name so later recalls find it there.
template <class T, class Fetch, class Store>
void FetchMigrating(const char* current, const char* older, T* field, Fetch fetch, Store store) {
    if (fetch(current, field)) return;
    if (fetch(older, field)) store(current, *field);
}

// Keeps the low 16 bits, so sizes out of range wrap rather than clamp: 65547 becomes 11 and -1
// becomes 65535.
std::uint16_t Low16(int v) { return std::uint16_t(std::uint32_t(v)); }

}  // namespace

void PenetroData::Store(Registrator& store) const {
    store.StoreFloat("penetrodata_attenuation_k", attenuation_k);
    store.StoreFloat("penetrodata_attenuation_k_precision", attenuation_k_precision);
    store.StoreBool("penetrodata_attenuation_calc_mode", attenuation_calc_mode);
    store.StoreInt("penetrodata_ref_x", ref_x);
    store.StoreInt("penetrodata_ref_y", ref_y);
    store.StoreInt("penetrodata_ref_size", ref_size);
    store.StoreFloat("penetrodata_ref_thickness", ref_thickness);
    store.StoreFloat("penetrodata_ref_thickness_precision", ref_thickness_precision);
    store.StoreInt("penetrodata_mes_x", mes_x);
    store.StoreInt("penetrodata_mes_y", mes_y);
    store.StoreInt("penetrodata_mes_size", mes_size);
    store.StoreFloat("penetrodata_mes_thickness", mes_thickness);
    store.StoreFloat("penetrodata_mes_thickness_precision", mes_thickness_precision);
    store.StoreBool("penetrodata_osd", osd);
}

void PenetroData::Fetch(Registrator& store) {
    const auto fetch_float = [&](const std::string& n, float* v) { return store.FetchFloat(n, v); };
    const auto store_float = [&](const std::string& n, float v) { return store.StoreFloat(n, v); };
    FetchMigrating("penetrodata_attenuation_k", "penetrodata_absorption_k", &attenuation_k, fetch_float,
                   store_float);
    FetchMigrating("penetrodata_attenuation_k_precision", "penetrodata_absorption_k_precision",
                   &attenuation_k_precision, fetch_float, store_float);
    // The older name of this flag also ends in _on, so older names cannot be formed by swapping
    // one word.
    FetchMigrating(
        "penetrodata_attenuation_calc_mode", "penetrodata_absorption_calc_mode_on", &attenuation_calc_mode,
        [&](const std::string& n, bool* v) { return store.FetchBool(n, v); },
        [&](const std::string& n, bool v) { return store.StoreBool(n, v); });
    store.FetchInt("penetrodata_ref_x", &ref_x);
    store.FetchInt("penetrodata_ref_y", &ref_y);
    // Sizes are fetched through an int because the fields have 16 bits. size holds a value only
    // after a successful fetch, hence the test before each use.
    int size;
    if (store.FetchInt("penetrodata_ref_size", &size)) ref_size = Low16(size);
    store.FetchFloat("penetrodata_ref_thickness", &ref_thickness);
    store.FetchFloat("penetrodata_ref_thickness_precision", &ref_thickness_precision);
    if (store.FetchInt("penetrodata_mes_size", &size)) mes_size = Low16(size);
    store.FetchInt("penetrodata_mes_x", &mes_x);
    store.FetchInt("penetrodata_mes_y", &mes_y);
    store.FetchFloat("penetrodata_mes_thickness", &mes_thickness);
    store.FetchFloat("penetrodata_mes_thickness_precision", &mes_thickness_precision);
    store.FetchBool("penetrodata_osd", &osd);
}

// The starting value is what a missing entry leaves in place. A stored 0 comes back as 0, not 31,
// and the value is not cut to 16 bits as it is in Fetch.
int PenetroData::FetchRefSize(Registrator& store) {
    int v = 31;
    store.FetchInt("penetrodata_ref_size", &v);
    return v;
}

int PenetroData::FetchMesSize(Registrator& store) {
    int v = 11;
    store.FetchInt("penetrodata_mes_size", &v);
    return v;
}

// The default here is 0, while a new PenetroData holds -1, the mark for not given.
float PenetroData::FetchRefThicknessPrecision(Registrator& store) {
    float v = 0;
    store.FetchFloat("penetrodata_ref_thickness_precision", &v);
    return v;
}

// Missing keys do not fall back to the member initialisers: the precisions become 0 rather than
// -1, and osd becomes false rather than true.
void PenetroData::Load(InternationalIniFile& ini, const std::string& section) {
    // The inner read supplies the default of the outer one, so the older key counts only when the
    // current one is missing.
    attenuation_k = ini.ReadFiniteFloat(section, "attenuation_k", ini.ReadFiniteFloat(section, "absorption_k", 0.0f));
    attenuation_k_precision = ini.ReadFiniteFloat(section, "attenuation_k_precision",
                                                  ini.ReadFiniteFloat(section, "absorption_k_precision", 0.0f));
    // Dataset keys differ from the store names by more than the prefix: this one has
    // attenuation_k_calc_mode, the store attenuation_calc_mode.
    attenuation_calc_mode =
        ini.ReadBool(section, "attenuation_k_calc_mode", ini.ReadBool(section, "absorption_calc_mode_on", false));
    ref_x = ini.ReadInteger(section, "ref_center_x", UndefinedInt);
    ref_y = ini.ReadInteger(section, "ref_center_y", UndefinedInt);
    ref_size = Low16(ini.ReadInteger(section, "ref_size", 0));
    ref_thickness = ini.ReadFiniteFloat(section, "ref_thickness", 0.0f);
    ref_thickness_precision = ini.ReadFiniteFloat(section, "ref_thickness_precision", 0.0f);
    mes_x = ini.ReadInteger(section, "mes_center_x", UndefinedInt);
    mes_y = ini.ReadInteger(section, "mes_center_y", UndefinedInt);
    mes_size = Low16(ini.ReadInteger(section, "mes_size", 0));
    mes_thickness = ini.ReadFiniteFloat(section, "mes_thickness", 0.0f);
    mes_thickness_precision = ini.ReadFiniteFloat(section, "mes_thickness_precision", 0.0f);
    osd = ini.ReadBool(section, "osd", false);
}

}  // namespace measurement
