/*
 * Moves the two corner pixels of a statistics region between memory, the settings store and a
 * dataset section, and turns them into a half-open rectangle. Store and Fetch share the
 * statistics_ key names, which FetchXRange and FetchYRange read as well, while Load takes
 * unprefixed keys. Rect does not test for UndefinedInt, so IsSet() has to hold before it is
 * called.
 */
#include "measurement/statistics_window.h"

#include <algorithm>
#include <cmath>

#include "foundation/numeric_convert.h"
#include "services/international_ini_file.h"
#include "services/registrator.h"

namespace measurement {

namespace {

void FetchTruncated(Registrator& store, const char* name, std::int32_t* field) {
    float v;
    if (store.FetchFloat(name, &v)) *field = ubrix::SaturateCast<std::int32_t>(double(v));
}

// Subtracts before truncating, so 12.2 and 3.9 give 8, although Fetch would load 12 and 3, which
// lie 9 apart.
int FetchRange(Registrator& store, const char* start, const char* end, int missing) {
    float a, b;
    if (!store.FetchFloat(start, &a) || !store.FetchFloat(end, &b)) return missing;
    return ubrix::SaturateCast<int>(std::fabs(double(a) - double(b)));
}

}  // namespace

PixelRect StatisticsWindow::Rect() const {
    // The far edge is one past the larger corner; the largest coordinate keeps its edge.
    const auto past = [](std::int32_t v) { return v == INT32_MAX ? v : v + 1; };
    // Corners at 10 and 4 give the edges 4 and 11, seven pixels.
    return {std::min(start_x, end_x), std::min(start_y, end_y), past(std::max(start_x, end_x)),
            past(std::max(start_y, end_y))};
}

void StatisticsWindow::Store(Registrator& store) const {
    store.StoreInt("statistics_start_x", start_x);
    store.StoreInt("statistics_start_y", start_y);
    store.StoreInt("statistics_end_x", end_x);
    store.StoreInt("statistics_end_y", end_y);
}

void StatisticsWindow::Fetch(Registrator& store) {
    FetchTruncated(store, "statistics_start_x", &start_x);
    FetchTruncated(store, "statistics_start_y", &start_y);
    FetchTruncated(store, "statistics_end_x", &end_x);
    FetchTruncated(store, "statistics_end_y", &end_y);
}

int StatisticsWindow::FetchXRange(Registrator& store) {
    return FetchRange(store, "statistics_start_x", "statistics_end_x", 20);
}

int StatisticsWindow::FetchYRange(Registrator& store) {
    return FetchRange(store, "statistics_start_y", "statistics_end_y", 55);
}

// Overwrites all four fields, unlike Fetch: UndefinedInt is the fallback for each key, so a
// missing corner makes IsSet() false.
void StatisticsWindow::Load(InternationalIniFile& ini, const std::string& section) {
    start_x = ini.ReadInteger(section, "start_x", UndefinedInt);
    start_y = ini.ReadInteger(section, "start_y", UndefinedInt);
    end_x = ini.ReadInteger(section, "end_x", UndefinedInt);
    end_y = ini.ReadInteger(section, "end_y", UndefinedInt);
}

}  // namespace measurement
