// The rules of the numeric edits and of the label's caption, without a window.
#include <gtest/gtest.h>

#include "controls/editable_number_model.h"
#include "controls/visual_float_caption.h"

namespace {

using controls::CaptionFormat;
using controls::EditableFloatModel;
using controls::EditableIntModel;

TEST(EditableFloatModel, KeyFilterUnderBothSeparators) {
    for (const char separator : {'.', ','}) {
        SCOPED_TRACE(separator);
        for (const char c : {'0', '5', '9', '-', ' ', '%', char(8), char(12)})
            EXPECT_EQ(EditableFloatModel::FilterChar(c, separator), c) << int(c);
        EXPECT_EQ(EditableFloatModel::FilterChar('.', separator), separator);
        EXPECT_EQ(EditableFloatModel::FilterChar(',', separator), separator);
        for (const char c : {'a', 'e', 'E', '+', char(13), char(127), char(27), '\t'})
            EXPECT_EQ(EditableFloatModel::FilterChar(c, separator), 0) << int(c);
    }
}

TEST(EditableIntModel, KeyFilterTakesDigitsMinusAndBackspaceOnly) {
    for (const char c : {'0', '7', '9', '-', char(8)}) EXPECT_EQ(EditableIntModel::FilterChar(c), c) << int(c);
    for (const char c : {'.', ',', ' ', '+', '%', 'a', char(12), char(13), char(127)})
        EXPECT_EQ(EditableIntModel::FilterChar(c), 0) << int(c);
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
        {"%", '.', 2, UndefinedFloat, "", "'' is not a valid floating point value"},
        {"1.5", ',', 2, UndefinedFloat, "", "'1.5' is not a valid floating point value"},
        {"1-2", '.', 2, UndefinedFloat, "", "'1-2' is not a valid floating point value"},
        // Beyond the float range: refused like a bad text, not held as infinity.
        {"999999999999999999999999999999999999999999", '.', 2, UndefinedFloat, "",
         "'999999999999999999999999999999999999999999' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EditableFloatModel model;
        model.Decimals = std::uint8_t(c.decimals);
        const controls::TakeOverResult result = model.TakeOver(c.text, c.separator);
        EXPECT_TRUE(result.update_text);
        EXPECT_EQ(result.error, c.error);
        const std::string shown = model.UpdateText(c.separator);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(model.Value, c.value);
    }
}

TEST(EditableFloatModel, EmptyTextIsNoValueAndLeavesTheTextAlone) {
    EditableFloatModel model;
    model.Value = 4;
    const controls::TakeOverResult result = model.TakeOver("", '.');
    EXPECT_FALSE(result.update_text);
    EXPECT_TRUE(result.error.empty());
    EXPECT_EQ(model.Value, UndefinedFloat);
    EXPECT_FALSE(model.HasValidValue());
    EXPECT_FALSE(model.ShowsOutOfRange());
    EXPECT_EQ(model.UpdateText('.'), "");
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
    struct Case { const char* text; std::int32_t value; const char* shown; const char* error; };
    const Case cases[] = {
        {"-12", -12, "-12", ""},
        {"007", 7, "7", ""},
        {"99999999999", UndefinedInt, "", "'99999999999' is not a valid integer value"},
        {"-", UndefinedInt, "", "'-' is not a valid integer value"},
        {"1-", UndefinedInt, "", "'1-' is not a valid integer value"},
        {"-2147483648", UndefinedInt, "", ""},  // the lowest integer is the "no value" marker
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EditableIntModel model;
        const controls::TakeOverResult result = model.TakeOver(c.text);
        EXPECT_TRUE(result.update_text);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(model.Value, c.value);
        EXPECT_EQ(model.UpdateText(), c.shown);
    }
    EditableIntModel model;
    model.Min = 1;
    model.Max = 5;
    EXPECT_FALSE(model.TakeOver("").update_text);
    EXPECT_EQ(model.Value, UndefinedInt);
    EXPECT_FALSE(model.ShowsOutOfRange());
    model.TakeOver("6");
    EXPECT_TRUE(model.ShowsOutOfRange());
    model.TakeOver("5");
    EXPECT_TRUE(model.HasValidValue());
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
