// The rules of the numeric edits and of the label's caption, without a window.
#include <gtest/gtest.h>

#include <cfloat>

#include "controls/editable_number_model.h"
#include "controls/visual_float_caption.h"

namespace {

using controls::CaptionFormat;
using controls::EditableFloatModel;
using controls::EditableIntModel;

TEST(EditableFloatModel, KeyFilterTypesEveryPrintableCharacterAndRefusesControlOnes) {
    for (const char separator : {'.', ','}) {
        SCOPED_TRACE(separator);
        for (const char c : {'0', '5', '9', '-', '+', 'e', 'E', 'a', '!', ' ', '%', char(8), char(12), char(0xE9)})
            EXPECT_EQ(EditableFloatModel::FilterChar(c, separator), c) << int(c);
        EXPECT_EQ(EditableFloatModel::FilterChar('.', separator), separator);
        EXPECT_EQ(EditableFloatModel::FilterChar(',', separator), separator);
        for (const char c : {char(1), char(13), char(127), char(27), '\t'})
            EXPECT_EQ(EditableFloatModel::FilterChar(c, separator), 0) << int(c);
    }
}

TEST(EditableIntModel, KeyFilterTypesEveryPrintableCharacterAndBackspace) {
    for (const char c : {'0', '7', '9', '-', '.', ',', ' ', '+', '%', 'a', char(8)})
        EXPECT_EQ(EditableIntModel::FilterChar(c), c) << int(c);
    for (const char c : {char(1), char(12), char(13), char(127)}) EXPECT_EQ(EditableIntModel::FilterChar(c), 0) << int(c);
}

TEST(EditableFloatModel, TakeOverConvertsReadsBackTheShownTextAndReportsBadText) {
    struct Case {
        const char* text;
        char separator;
        int decimals;
        float value;
        const char* shown;
        const char* error;
    };
    const Case cases[] = {
        {"1.5", '.', 2, 1.5f, "1.5", ""},
        {"1,5", ',', 2, 1.5f, "1,5", ""},
        {"12.4%", '.', 3, 0.124f, "0.124", ""},
        {"12.4%", '.', 2, 0.12f, "0.12", ""},   // the value is what is shown
        {"12,4%abc", ',', 3, 0.124f, "0,124", ""},  // only the text before '%' counts
        {"2.5", '.', 0, 3.0f, "3", ""},
        {"1.23456789", '.', 9, 1.234568f, "1.234568", ""},
        {" 7 ", '.', 1, 7.0f, "7.0", ""},
        {"1e3", '.', 2, 1000.0f, "1000.0", ""},
        {"-2.5E-1", '.', 3, -0.25f, "-0.25", ""},
        // A text that gives no value stays as typed, never another number.
        {"%", '.', 2, UndefinedFloat, "%", "'' is not a valid floating point value"},
        {"1.5", ',', 2, UndefinedFloat, "1.5", "'1.5' is not a valid floating point value"},
        {"1-2", '.', 2, UndefinedFloat, "1-2", "'1-2' is not a valid floating point value"},
        {"1e", '.', 2, UndefinedFloat, "1e", "'1e' is not a valid floating point value"},
        {"abc", '.', 2, UndefinedFloat, "abc", "'abc' is not a valid floating point value"},
        // Beyond the float range: refused like a bad text, not held as infinity.
        {"1e39", '.', 2, UndefinedFloat, "1e39", "'1e39' is not a valid floating point value"},
        {"3.40282357e+38", '.', 2, UndefinedFloat, "3.40282357e+38",
         "'3.40282357e+38' is not a valid floating point value"},
        // Just beyond the largest float as a number, yet rounding to it.
        {"-3.4028235e+38", '.', 2, -FLT_MAX, "-3.40282346638529E38", ""},
        {"999999999999999999999999999999999999999999", '.', 2, UndefinedFloat,
         "999999999999999999999999999999999999999999",
         "'999999999999999999999999999999999999999999' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EditableFloatModel model;
        model.Decimals = std::uint8_t(c.decimals);
        const controls::TakeOverResult result = model.TakeOver(c.text, c.separator);
        EXPECT_EQ(result.update_text, c.error[0] == 0);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(model.HoldsInvalidEntry(), c.error[0] != 0);
        EXPECT_EQ(model.ShowsOutOfRange(), c.error[0] != 0);
        const std::string shown = model.UpdateText(c.separator);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(model.Value, c.value);
    }
}

TEST(EditableFloatModel, AnEmptiedFieldIsAnInvalidEntryUnlessEmptyMeansAValue) {
    for (const bool accepts_empty : {false, true}) {
        SCOPED_TRACE(accepts_empty);
        EditableFloatModel model;
        model.AcceptsEmpty = accepts_empty;
        model.Value = 4;
        const controls::TakeOverResult result = model.TakeOver("", '.');
        EXPECT_FALSE(result.update_text);
        EXPECT_TRUE(result.error.empty());
        EXPECT_EQ(model.Value, UndefinedFloat);
        EXPECT_FALSE(model.HasValidValue());
        EXPECT_EQ(model.HoldsInvalidEntry(), !accepts_empty);
        EXPECT_EQ(model.ShowsOutOfRange(), !accepts_empty);
        EXPECT_EQ(model.UpdateText('.'), "");
    }
}

// A typed entry stays shown while the program leaves the value alone (a
// refresh of every field), and gives way to the first value the program sets.
TEST(EditableFloatModel, AKeptEntryStaysUntilTheProgramSetsAValue) {
    struct Case { const char* text; float value_left; };
    const Case cases[] = {{"abc", UndefinedFloat}, {"", UndefinedFloat}, {"1e30", 1e30f}, {"-3", -3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EditableFloatModel model;
        model.Min = 0;
        model.Max = 999;
        model.Decimals = 3;
        model.Value = 0.6615f;
        model.MarkTyped();
        model.Leave(c.text, '.');
        EXPECT_FALSE(model.Typing());
        EXPECT_EQ(model.Value, c.value_left);
        EXPECT_TRUE(model.HoldsInvalidEntry());
        EXPECT_EQ(model.UpdateText('.'), c.text);  // a refresh
        EXPECT_TRUE(model.ShowsOutOfRange());
        model.Value = 16.25f;  // the program's value
        EXPECT_EQ(model.UpdateText('.'), "16.25");
        EXPECT_FALSE(model.HoldsInvalidEntry());
        EXPECT_FALSE(model.ShowsOutOfRange());
    }
}

// Only a text the user typed is taken over (and so checked with a box); a
// value the program put there is left as it is, however often the field is left.
TEST(EditableNumberModels, LeavingTakesOverOnlyWhatWasTypedSince) {
    EditableFloatModel model;
    model.Value = 7;
    EXPECT_EQ(model.UpdateText('.'), "7.0");
    const controls::TakeOverResult untouched = model.Leave("inf", '.');
    EXPECT_TRUE(untouched.error.empty());
    EXPECT_FALSE(untouched.update_text);
    EXPECT_EQ(model.Value, 7.0f);

    model.MarkTyped();
    EXPECT_EQ(model.Leave("x", '.').error, "'x' is not a valid floating point value");
    EXPECT_TRUE(model.Leave("x", '.').error.empty());  // left again without typing: no second box
    EXPECT_TRUE(model.HoldsInvalidEntry());

    model.MarkTyped();
    model.UpdateText('.');  // the program shows a value while the user types
    EXPECT_FALSE(model.Typing());

    EditableIntModel ints;
    ints.Value = 3;
    EXPECT_TRUE(ints.Leave("zz").error.empty());
    EXPECT_EQ(ints.Value, 3);
    ints.MarkTyped();
    EXPECT_EQ(ints.Leave("zz").error, "'zz' is not a valid integer value");
    EXPECT_EQ(ints.Value, UndefinedInt);
    EXPECT_EQ(ints.UpdateText(), "zz");
}

TEST(EditableFloatModel, RangeIsInclusiveAndOutOfRangeValuesStay) {
    struct Case { float value; bool valid; bool out_of_range; };
    const Case cases[] = {
        {0.0f, true, false}, {10.0f, true, false}, {11.0f, false, true}, {-0.5f, false, true},
        {UndefinedFloat, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EditableFloatModel model;
        model.Min = 0;
        model.Max = 10;
        model.Value = c.value;
        EXPECT_EQ(model.HasValidValue(), c.valid);
        EXPECT_EQ(model.ShowsOutOfRange(), c.out_of_range);
    }
    EditableFloatModel defaults;
    EXPECT_EQ(defaults.Value, 0.0f);
    EXPECT_EQ(defaults.Decimals, 9);
    EXPECT_TRUE(defaults.HasValidValue());
    defaults.Value = -UndefinedFloat;  // the lowest float is still in the default range
    EXPECT_TRUE(defaults.HasValidValue());
    EXPECT_EQ(defaults.UpdateText('.'), "-3.40282346638529E38");
    EXPECT_EQ(defaults.Value, -UndefinedFloat);
}

TEST(EditFloatFormat, PatternByNumberOfDecimals) {
    const char* expected[] = {"0", "0.0", "0.0#", "0.0##", "0.0###", "0.0####", "0.0#####", "0.0#####", "0.0#####"};
    for (unsigned d = 0; d < 9; ++d) EXPECT_STREQ(controls::EditFloatFormat(d), expected[d]) << d;
    EXPECT_STREQ(controls::EditFloatFormat(255), "0.0#####");
}

TEST(EditableIntModel, TakeOverAndRange) {
    struct Case { const char* text; std::int32_t value; const char* shown; const char* error; bool kept; };
    const Case cases[] = {
        {"-12", -12, "-12", "", false},
        {"007", 7, "7", "", false},
        {"99999999999", UndefinedInt, "99999999999", "'99999999999' is not a valid integer value", true},
        {"-", UndefinedInt, "-", "'-' is not a valid integer value", true},
        {"1-", UndefinedInt, "1-", "'1-' is not a valid integer value", true},
        {"1.5", UndefinedInt, "1.5", "'1.5' is not a valid integer value", true},
        // The lowest integer is the "no value" marker: kept as typed, never a value.
        {"-2147483648", UndefinedInt, "-2147483648", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EditableIntModel model;
        const controls::TakeOverResult result = model.TakeOver(c.text);
        EXPECT_EQ(result.update_text, !c.kept);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(model.Value, c.value);
        EXPECT_EQ(model.HoldsInvalidEntry(), c.kept);
        EXPECT_EQ(model.UpdateText(), c.shown);
    }
    EditableIntModel model;
    model.Min = 1;
    model.Max = 5;
    EXPECT_FALSE(model.TakeOver("").update_text);
    EXPECT_EQ(model.Value, UndefinedInt);
    EXPECT_TRUE(model.ShowsOutOfRange());
    const controls::TakeOverResult beyond = model.TakeOver("06");
    EXPECT_FALSE(beyond.update_text);  // out of range: the typed text stays
    EXPECT_EQ(model.Value, 6);
    EXPECT_TRUE(model.ShowsOutOfRange());
    EXPECT_TRUE(model.HoldsInvalidEntry());
    EXPECT_EQ(model.UpdateText(), "06");
    model.TakeOver("5");
    EXPECT_TRUE(model.HasValidValue());
    EXPECT_FALSE(model.ShowsOutOfRange());
    model.Value = 9;  // out of range by the program: its own text, white on red
    EXPECT_EQ(model.UpdateText(), "9");
    EXPECT_TRUE(model.ShowsOutOfRange());
    EXPECT_FALSE(model.HoldsInvalidEntry());
}

TEST(VisualFloatCaption, DecimalsFollowTheMagnitude) {
    struct Case { float value; float relative; float resolution; const char* expected; };
    const Case cases[] = {
        {123.4f, 0.01f, 0, "123"},       // m = 1.234
        {45.6f, 0.01f, 0, "45.6"},       // m = 0.456
        {0.5f, 0.01f, 0, "0.500"},       // m = 0.005
        {-2.5f, 1, 0, "-2"},             // halves up
        {2.5f, 1, 0, "3"},
        {10.0f, 0.01f, 0, "10.00"},      // 10 x 0.01f is just below 0.1
        {1.0f, 1e-7f, 0, "1.0000000"},
        {1.0f, 1e-8f, 0, "1"},           // below 1e-7: the general form
        {3.0f, 0, 0.02f, "3.00"},        // the resolution is the smallest magnitude used
        {3.0f, 0, 0.01f, "3.000"},       // 0.01f is just below the threshold 0.01
        {0, 0.01f, 0.001f, "0.000"},
        {45.6f, 0, 0, "45.5999984741211"},  // as after construction
        {1.25f, 0, -2, "1.25"},          // fixed decimals
        {1.0f, 0, -2.5f, "1.00"},        // -2.5 rounds half up to -2
        {1.0f, 0, -6, "1.000000"},
        {1.5f, 0, -6.6f, "1.5"},         // -7: the general form
        {1.5f, 0, -0.4f, "1.5"},         // 0: the general form
        {UndefinedFloat, 0.01f, 0, "n/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " rel " << c.relative << " res " << c.resolution);
        EXPECT_EQ(controls::VisualFloatCaption(c.value, c.relative, c.resolution, "n/a", '.'), c.expected);
    }
    EXPECT_EQ(controls::VisualFloatCaption(45.6f, 0.01f, 0, "", ','), "45,6");
    EXPECT_EQ(controls::ChooseCaptionFormat(0.5f, 0.01f, 0), (CaptionFormat{CaptionFormat::Kind::Fixed, 3}));
    EXPECT_EQ(controls::VisualFloatCaption(1e12f, 1, 0, "", '.'), "2147483647");  // clamped, not undefined
}

}  // namespace
