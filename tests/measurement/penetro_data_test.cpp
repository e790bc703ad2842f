// The densitometry record in the settings store: round trip, the older value
// names read and migrated, the low 16 bits of the sizes, the fetch helpers.
#include <gtest/gtest.h>

#include "measurement/penetro_data.h"
#include "measurement_fixtures.h"

using namespace measurement;

using measurement_test::SettingsFixture;

// The record is read into a fresh object, so the values can only come from the store. Negative
// numbers are included because a position of -20 and a precision of -1 must survive unchanged.
TEST(PenetroData, StoreAndFetchRoundTrip) {
    SettingsFixture settings;
    PenetroData d;
    d.attenuation_k = 0.0512f;
    d.attenuation_k_precision = 0.003f;
    d.attenuation_calc_mode = true;
    d.ref_x = 10;
    d.ref_y = -20;
    d.ref_size = 31;
    d.ref_thickness = 12.5f;
    d.ref_thickness_precision = 0.1f;
    d.mes_x = 300;
    d.mes_y = 400;
    d.mes_size = 11;
    d.mes_thickness = 56.05f;
    d.mes_thickness_precision = -1;
    d.osd = false;
    d.Store(settings.store());
    PenetroData r;
    r.Fetch(settings.store());
    EXPECT_EQ(r.attenuation_k, d.attenuation_k);
    EXPECT_EQ(r.attenuation_k_precision, d.attenuation_k_precision);
    EXPECT_TRUE(r.attenuation_calc_mode);
    EXPECT_EQ(r.ref_x, 10);
    EXPECT_EQ(r.ref_y, -20);
    EXPECT_EQ(r.ref_size, 31);
    EXPECT_EQ(r.ref_thickness, 12.5f);
    EXPECT_EQ(r.ref_thickness_precision, 0.1f);
    EXPECT_EQ(r.mes_x, 300);
    EXPECT_EQ(r.mes_y, 400);
    EXPECT_EQ(r.mes_size, 11);
    EXPECT_EQ(r.mes_thickness, 56.05f);
    EXPECT_EQ(r.mes_thickness_precision, -1.0f);
    EXPECT_FALSE(r.osd);
    // The static helpers read single values straight from the store, without a PenetroData object.
    EXPECT_EQ(PenetroData::FetchRefSize(settings.store()), 31);
    EXPECT_EQ(PenetroData::FetchMesSize(settings.store()), 11);
    EXPECT_EQ(PenetroData::FetchRefThicknessPrecision(settings.store()), 0.1f);
    EXPECT_TRUE(settings.dialogs().boxes.empty());
}

// Two ways of treating a missing value: Fetch leaves the field alone, so ref_size stays 7, while
// the helper for the same value ignores any object and answers 31.
TEST(PenetroData, NothingStoredKeepsTheFieldsAndGivesTheHelperDefaults) {
    SettingsFixture settings;
    PenetroData d;
    d.ref_size = 7;
    d.attenuation_k = 0.5f;
    d.Fetch(settings.store());
    EXPECT_EQ(d.ref_size, 7);
    EXPECT_EQ(d.attenuation_k, 0.5f);
    EXPECT_EQ(d.mes_x, UndefinedInt);
    EXPECT_EQ(PenetroData::FetchRefSize(settings.store()), 31);
    EXPECT_EQ(PenetroData::FetchMesSize(settings.store()), 11);
    EXPECT_EQ(PenetroData::FetchRefThicknessPrecision(settings.store()), 0.0f);
}

// Fetch does more than read here: a value found only under its older name is also written to the
// store under the current one.
TEST(PenetroData, OlderNamesAreReadAndCopiedToTheCurrentOnes) {
    SettingsFixture settings;
    Registrator& s = settings.store();
    s.StoreFloat("penetrodata_absorption_k", 0.05f);
    s.StoreFloat("penetrodata_absorption_k_precision", 0.004f);
    s.StoreBool("penetrodata_absorption_calc_mode_on", true);
    PenetroData d;
    d.Fetch(s);
    EXPECT_EQ(d.attenuation_k, 0.05f);
    EXPECT_EQ(d.attenuation_k_precision, 0.004f);
    EXPECT_TRUE(d.attenuation_calc_mode);
    // Asks the store directly, because d alone would not show whether the copy was made.
    float k = 0;
    EXPECT_TRUE(s.FetchFloat("penetrodata_attenuation_k", &k));
    EXPECT_EQ(k, 0.05f);
    bool mode = false;
    EXPECT_TRUE(s.FetchBool("penetrodata_attenuation_calc_mode", &mode));
    EXPECT_TRUE(mode);
    EXPECT_TRUE(s.FetchFloat("penetrodata_absorption_k", &k));  // the older value stays

    // From now on the current name counts.
    s.StoreFloat("penetrodata_attenuation_k", 0.07f);
    // Both names now hold different values; 0.07 must win, or an old entry would override later
    // changes.
    s.StoreFloat("penetrodata_absorption_k", 0.09f);
    PenetroData again;
    again.Fetch(s);
    EXPECT_EQ(again.attenuation_k, 0.07f);
}

// Sizes are cut to 16 bits: 65536 becomes 0 and 65545 becomes 9. The 0 still counts as a stored
// value and replaces the 5 set beforehand.
TEST(PenetroData, SizesKeepTheirLow16Bits) {
    SettingsFixture settings;
    settings.store().StoreInt("penetrodata_ref_size", 65536);
    settings.store().StoreInt("penetrodata_mes_size", 65536 + 9);
    PenetroData d;
    d.ref_size = 5;
    d.Fetch(settings.store());
    EXPECT_EQ(d.ref_size, 0);
    EXPECT_EQ(d.mes_size, 9);
}
