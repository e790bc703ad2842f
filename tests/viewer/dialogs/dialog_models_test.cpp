// The parameter dialogs' models on a settings file in a temporary folder:
// the first use, the stored choices with the enabling they give, Ok's checks,
// every close remembering the valid values, and the argument texts under the
// C and a ',' locale.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "foundation/constants.h"
#include "services/registrator.h"
#include "support/test_support.h"
#include "viewer/dialogs/fft_model.h"
#include "viewer/dialogs/los_removal_model.h"
#include "viewer/dialogs/pseudo_plast_model.h"
#include "viewer/dialogs/resize_model.h"
#include "viewer/dialogs/running_win_model.h"

using namespace dialogs;
using testing_support::LocaleCase;

namespace {

// Gives each test its own settings file in a fresh folder. Members are built in the order they are
// declared, and this order matters: the folder must exist before its path goes into the
// environment, and the variable must be set before the Registrator is built.
class DialogModelTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the variable is gone by the time the folder is,
    // and a later test does not inherit a path into it.
    ~DialogModelTest() override { unsetenv("VUMA_SETTINGS_FILE"); }

    testing_support::TempDir dir;
    // The result of setenv is held in a member so that the call runs between the construction of
    // the folder and that of the settings.
    const int env_set = setenv("VUMA_SETTINGS_FILE", dir.file("VM").c_str(), 1);
    testing_support::RecordingDialogs dialogs;
    Registrator settings{kAppRegistryKeyPath};
};

// Sets the value as if typed but calls no change handler. A test that wants the effects of typing
// calls the handler itself, and one that leaves it out can put the fields in a state of its own
// choosing.
void Enter(controls::EditableIntModel& f, int v) { f.Value = v; }
void Enter(controls::EditableFloatModel& f, float v) { f.Value = v; }

}  // namespace

// The settings file is new, so the first checks see the design's defaults. The rest follows the
// tie between the two factors, then closes with one invalid factor and looks at what a second
// model finds.
TEST_F(DialogModelTest, ResizeFirstUseProportionalTieAndRememberedMethods) {
    ResizeModel m(&settings);
    EXPECT_EQ(m.XFactor.Value, 1);
    EXPECT_EQ(m.YFactor.Value, 1);
    EXPECT_TRUE(m.Proportional);
    EXPECT_TRUE(m.Averaging);
    EXPECT_FALSE(m.Interpolation) << "first use enlarges by replication";
    EXPECT_TRUE(m.OnOkClick());
    EXPECT_EQ(m.Arguments(), std::nullopt) << "factors 1 and 1 issue nothing";

    Enter(m.XFactor, 2);
    // With the box ticked, a change of X is copied to Y, so Y follows from 1 to 2.
    m.OnXFactorChange();
    EXPECT_EQ(m.YFactor.Value, 2);
    m.OnProportionalCheckBoxClick(false);
    Enter(m.YFactor, 0.25f);
    m.OnYFactorChange();
    EXPECT_EQ(m.XFactor.Value, 2) << "unticked: no tie";
    Enter(m.XFactor, 0);  // below the limit: white on red, Ok refused
    EXPECT_FALSE(m.OnOkClick());
    Enter(m.XFactor, 2000);
    EXPECT_FALSE(m.OnOkClick());
    // X holds the refused 2000 and Y the valid 0.25, so the tie copies from Y to X. Copying the
    // other way would spread the invalid value.
    m.OnProportionalCheckBoxClick(true);
    EXPECT_EQ(m.XFactor.Value, 0.25f) << "ticking with only Y valid copies Y";
    m.Averaging = false;
    m.Interpolation = true;
    // X is made invalid without its change handler, so Y keeps 0.25. The close then meets one
    // factor to store and one to leave out.
    Enter(m.XFactor, 2000);
    m.OnFormClose();  // a cancel stores all the same

    ResizeModel next(&settings);
    EXPECT_EQ(next.XFactor.Value, 1) << "the invalid factor was not stored";
    EXPECT_EQ(next.YFactor.Value, 0.25f);
    // The box was ticked at the close, yet the new model comes up unticked, with factors 1 and
    // 0.25 that differ.
    EXPECT_FALSE(next.Proportional);
    EXPECT_FALSE(next.Averaging);
    EXPECT_TRUE(next.Interpolation) << "a stored choice wins over the first-use default";
    EXPECT_FALSE(next.confirmed);
}

// The first model goes through the checks of each filter type and of the mask name, then closes;
// the second shows which of its values were stored. Several steps leave just one field wrong, so
// that a refused Ok can be put down to that field.
TEST_F(DialogModelTest, RunningWindowFirstUseStoredChoicesAndOk) {
    {
        RunningWinModel m(&settings);
        EXPECT_FALSE(m.mask_chosen);
        EXPECT_EQ(m.type, RunningWinModel::Type::LowPass);
        // UndefinedInt and UndefinedFloat stand for an empty field. It blocks Ok when the chosen
        // type needs the value.
        EXPECT_EQ(m.XSize.Value, UndefinedInt);
        EXPECT_EQ(m.HiBoost.Value, UndefinedFloat);
        EXPECT_TRUE(m.SizesEnabled());
        EXPECT_FALSE(m.MaskEnabled());
        EXPECT_FALSE(m.OffsetEnabled());
        EXPECT_FALSE(m.HiBoostEnabled());
        EXPECT_FALSE(m.OnOkClick()) << "no sizes yet";
        // The limit is set from outside after construction, and Ok must honour it: 40 is refused
        // against 32 although Y, at 5, is valid.
        m.XSize.Max = 32;  // the caller's image width
        Enter(m.XSize, 40);
        Enter(m.YSize, 5);
        EXPECT_FALSE(m.OnOkClick()) << "a window wider than the image";
        Enter(m.XSize, 5);
        m.ChooseType(RunningWinModel::Type::HighPass);
        EXPECT_TRUE(m.OffsetEnabled());
        Enter(m.Offset, 65536);
        EXPECT_FALSE(m.OnOkClick());
        Enter(m.Offset, 0);
        EXPECT_TRUE(m.OnOkClick());
        m.ChooseType(RunningWinModel::Type::HighBoost);
        // The boost may run from 0.001 to 1000 with both ends included. These two values lie just
        // outside, and the next loop takes the ends themselves.
        for (float boost : {0.0005f, 1000.5f}) {
            Enter(m.HiBoost, boost);
            EXPECT_FALSE(m.OnOkClick()) << boost;
        }
        for (float boost : {0.001f, 1000.0f}) {
            Enter(m.HiBoost, boost);
            EXPECT_TRUE(m.OnOkClick()) << boost;
        }
        m.OnArbitraryMaskRadioButtonClick();
        // Setting the name alone checks nothing; leaving the edit field does, and sets the colours
        // from the result.
        m.MaskName = dir.file("missing.txt");
        m.OnMaskNameEditExit();
        EXPECT_EQ(m.mask_name_colours, NameColours::Invalid);
        EXPECT_FALSE(m.OnOkClick());
        // A folder, a FIFO or a device is no mask file.
        ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
        // Reading a FIFO that has no writer would wait, and /dev/zero has no end. Such names must
        // be turned down by the kind of file before their content is read.
        for (const std::string& name : {dir.path().string(), dir.file("fifo"), std::string("/dev/zero")}) {
            m.MaskName = name;
            m.OnMaskNameEditExit();
            EXPECT_EQ(m.mask_name_colours, NameColours::Invalid) << name;
            EXPECT_FALSE(m.OnOkClick()) << name;
        }
        m.MaskName.clear();
        m.OnMaskNameEditExit();
        EXPECT_EQ(m.mask_name_colours, NameColours::Normal) << "an empty name shows normally";
        EXPECT_FALSE(m.OnOkClick()) << "but blocks Ok";
        // The first line gives the size, 3 by 3, and the three rows of three follow. With this
        // file the name passes both the exit check and Ok.
        testing_support::WriteFile(dir.file("ring.txt"), "3 3\n1 1 1\n1 0 1\n1 1 1\n");
        m.MaskName = dir.file("ring.txt");
        // Entering the field switches to the editing colours whatever the last check said; the
        // exit checks again and replaces them.
        m.OnMaskNameEditEnter();
        EXPECT_EQ(m.mask_name_colours, NameColours::Editing);
        m.OnMaskNameEditExit();
        EXPECT_EQ(m.mask_name_colours, NameColours::Normal);
        EXPECT_TRUE(m.OnOkClick());
        // The 5 entered earlier was accepted by Ok, yet the next model finds no width. The values
        // are stored at the close, as they stand then, and each field is judged by itself.
        Enter(m.XSize, 0);  // invalid: not stored
        m.OnFormClose();
    }
    RunningWinModel m(&settings);
    EXPECT_TRUE(m.mask_chosen);
    EXPECT_FALSE(m.SizesEnabled());
    EXPECT_TRUE(m.MaskEnabled());
    EXPECT_EQ(m.type, RunningWinModel::Type::HighBoost);
    EXPECT_TRUE(m.HiBoostEnabled());
    EXPECT_FALSE(m.OffsetEnabled());
    EXPECT_EQ(m.XSize.Value, UndefinedInt);
    EXPECT_EQ(m.YSize.Value, 5);
    // The offset is stored although the high boost leaves its field disabled. A disabled field
    // that holds a valid value is remembered too.
    EXPECT_EQ(m.Offset.Value, 0);
    EXPECT_EQ(m.HiBoost.Value, 1000.0f);
    EXPECT_EQ(m.MaskName, dir.file("ring.txt"));
    // The accepted Ok belongs to the model that is gone; a new one starts unconfirmed.
    EXPECT_FALSE(m.confirmed);
}

// Browsing stores the folder by itself: neither Ok nor the close is called here, and still the
// settings hold the new folder at the end.
TEST_F(DialogModelTest, RunningWindowBrowseRemembersTheFolderWithoutOk) {
    settings.StoreString("binary_mask_dir", "/masks/");
    RunningWinModel m(&settings);
    m.OnArbitraryMaskRadioButtonClick();
    // The answers are used up in order, one for each click. The empty one stands for a cancel and
    // must leave the name as it was.
    dialogs.file_answers.push_back({""});  // cancelled: nothing changes
    dialogs.file_answers.push_back({dir.file("disc.txt")});
    m.OnBroseButtonClick();
    EXPECT_EQ(m.MaskName, "");
    m.OnBroseButtonClick();
    // Stops the test if a click opened no dialog, since the lines below index the requests.
    ASSERT_EQ(dialogs.file_requests.size(), 2u);
    EXPECT_EQ(dialogs.file_requests[0].folder, "/masks/");
    ASSERT_EQ(dialogs.file_requests[0].filters.size(), 2u);
    EXPECT_EQ(dialogs.file_requests[0].filters[0].description, "ASCII binary masks (*.txt)");
    EXPECT_EQ(m.MaskName, dir.file("disc.txt"));
    EXPECT_EQ(m.mask_name_colours, NameColours::Invalid) << "the chosen file does not exist";
    std::string folder;
    // A second Registrator reads the value back, so the check does not rest on the model's own
    // state. The folder is stored with its closing '/'.
    Registrator(kAppRegistryKeyPath).FetchString("binary_mask_dir", &folder);
    EXPECT_EQ(folder, dir.path().string() + "/");
}

// Three models follow one another on the same settings, each finding the type that the one before
// it left: high pass by default, then low pass, then high boost.
TEST_F(DialogModelTest, FourierFirstUseStoredTypeEnablingAndOk) {
    {
        FftModel m(&settings);
        EXPECT_FALSE(m.two_dim);
        EXPECT_EQ(m.type, FftModel::Type::HighPass);
        EXPECT_EQ(m.Filtersize.Value, UndefinedFloat);
        EXPECT_EQ(m.Scale.Value, 1);
        EXPECT_EQ(m.Offset.Value, 32767);
        EXPECT_EQ(m.Boost.Value, 3);
        EXPECT_TRUE(m.ScaleOffsetEnabled());
        EXPECT_FALSE(m.BoostEnabled()) << "high pass leaves the boost disabled";
        EXPECT_FALSE(m.OnOkButtonClick());
        Enter(m.Filtersize, 40000);
        EXPECT_FALSE(m.OnOkButtonClick());
        Enter(m.Filtersize, 16);
        // The empty scale blocks Ok for high pass but not for low pass, which takes no scale. Ok
        // checks what the chosen type uses, so the same fields pass after the type is changed
        // below.
        Enter(m.Scale, UndefinedFloat);
        EXPECT_FALSE(m.OnOkButtonClick()) << "high pass needs a scale";
        m.OnFilterTypeRadioButtonChange(FftModel::Type::LowPass);
        EXPECT_FALSE(m.ScaleOffsetEnabled());
        EXPECT_FALSE(m.BoostEnabled());
        EXPECT_TRUE(m.OnOkButtonClick());
        m.two_dim = true;
        m.OnFormClose();
    }
    {
        FftModel m(&settings);
        EXPECT_TRUE(m.two_dim);
        EXPECT_EQ(m.type, FftModel::Type::LowPass);
        EXPECT_EQ(m.Filtersize.Value, 16);
        EXPECT_EQ(m.Scale.Value, 1) << "the empty scale was not stored";
        m.OnFilterTypeRadioButtonChange(FftModel::Type::HighBoost);
        EXPECT_TRUE(m.BoostEnabled());
        EXPECT_FALSE(m.ScaleOffsetEnabled());
        // No Ok was pressed in this model, and its type is still found by the next one.
        m.OnFormClose();
    }
    FftModel m(&settings);
    EXPECT_EQ(m.type, FftModel::Type::HighBoost);
    EXPECT_TRUE(m.BoostEnabled());
}

TEST_F(DialogModelTest, PseudoPlastFirstUseLimitsAndBothShiftsRemembered) {
    {
        PseudoPlastModel m(&settings);
        for (auto* f : {&m.XShift, &m.YShift, &m.Offset}) EXPECT_EQ(f->Value, UndefinedInt);
        EXPECT_FALSE(m.OnOkClick());
        // The image's width and height bound the shifts in both directions. For 10 by 4, an X
        // shift of -10 is still allowed, a Y shift of 5 is refused and one of -4 accepted.
        m.SetImageLimits(10, 4);
        Enter(m.XShift, -10);
        Enter(m.YShift, 5);
        Enter(m.Offset, 32768);
        EXPECT_FALSE(m.OnOkClick()) << "a shift beyond the image's height";
        Enter(m.YShift, -4);
        EXPECT_TRUE(m.OnOkClick());
        // Made invalid after the accepted Ok, so the close stores both shifts but no offset, and
        // the next model shows an empty offset.
        Enter(m.Offset, 65536);
        m.OnFormClose();
    }
    PseudoPlastModel m(&settings);
    EXPECT_EQ(m.XShift.Value, -10);
    EXPECT_EQ(m.YShift.Value, -4);
    EXPECT_EQ(m.Offset.Value, UndefinedInt);
}

TEST_F(DialogModelTest, LosRemovalFirstUseDetectOnlyAndRememberedValues) {
    {
        LosRemovalModel m(&settings);
        EXPECT_EQ(m.target, LosRemovalModel::Target::Spots);
        EXPECT_EQ(m.polarity, LosRemovalModel::Polarity::Dark);
        EXPECT_TRUE(m.RestorationEnabled());
        Enter(m.SpotSize, 3);
        Enter(m.BackgroundWidth, 10);
        Enter(m.Threshold, 500);
        // The other three numbers are valid, so the missing basis alone causes the refusal.
        // Ticking detect only removes the need for it, and the same numbers then pass.
        EXPECT_FALSE(m.OnOkClick()) << "no restoration basis";
        m.OnDetectOnlyCheckBoxClick(true);
        EXPECT_FALSE(m.RestorationEnabled());
        EXPECT_TRUE(m.OnOkClick());
        // The loop ends with 256 in the field. That is what the close meets, so the 3 that Ok
        // accepted before is not found by the next model either.
        for (int size : {0, 256}) {
            Enter(m.SpotSize, size);
            EXPECT_FALSE(m.OnOkClick()) << size;
        }
        m.target = LosRemovalModel::Target::Lines;
        m.polarity = LosRemovalModel::Polarity::Both;
        // The basis is entered while detect only is ticked and its field is disabled; it is stored
        // all the same and comes back as 20.
        Enter(m.RestorationBasis, 20);
        m.OnFormClose();
    }
    LosRemovalModel m(&settings);
    EXPECT_EQ(m.target, LosRemovalModel::Target::Lines);
    EXPECT_EQ(m.polarity, LosRemovalModel::Polarity::Both);
    EXPECT_EQ(m.SpotSize.Value, UndefinedInt) << "256 was not stored";
    EXPECT_EQ(m.BackgroundWidth.Value, 10);
    EXPECT_EQ(m.Threshold.Value, 500);
    EXPECT_EQ(m.RestorationBasis.Value, 20);
    EXPECT_FALSE(m.detect_only) << "detect only is not remembered";
}

// Settings can hold numbers that match no choice. The mask type, the filter type and the target
// then keep their first-use values. The polarity differs: a stored 3 comes up as Both, not as the
// Dark of the first use.
TEST_F(DialogModelTest, StoredValuesOutsideTheirChoicesKeepTheDesign) {
    settings.StoreInt("running_win_masktype", 2);
    settings.StoreInt("running_win_proctype", 7);
    settings.StoreInt("los_removal_type", 5);
    settings.StoreInt("los_removal_polarity", 3);
    settings.StoreBool("fft_lowpass", false);  // fft_highpass missing: as designed
    RunningWinModel run(&settings);
    EXPECT_FALSE(run.mask_chosen);
    EXPECT_EQ(run.type, RunningWinModel::Type::LowPass);
    LosRemovalModel los(&settings);
    EXPECT_EQ(los.target, LosRemovalModel::Target::Spots);
    EXPECT_EQ(los.polarity, LosRemovalModel::Polarity::Both);
    FftModel fft(&settings);
    EXPECT_EQ(fft.type, FftModel::Type::HighPass);
}

// ---- the argument texts ----

class ArgumentTextTest : public ::testing::TestWithParam<char> {
protected:
    // Built before the test's body and destroyed after it, so the models work under the locale of
    // the parameter. The expected texts are the same for both, with '.' as the decimal separator.
    LocaleCase locale{GetParam()};
};

TEST_P(ArgumentTextTest, RunningWindowLines) {
    const std::string mask = "/masks/my ring.txt";
    // The median flag and the mask choice together pick the command word. An empty offset is sent
    // as 2047 and an empty boost as 1.00. The boost is rounded to two decimals: 2.345 gives 2.35,
    // and 0.004 gives 0.00 although it is above the field's lower limit.
    const struct {
        bool mask;
        RunningWinModel::Type type;
        int offset;
        float boost;
        bool median;
        const char* word;
        std::string args;
    } cases[] = {
        {false, RunningWinModel::Type::LowPass, 0, 0, false, "running_mean", "5 7 lowpass"},
        {false, RunningWinModel::Type::HighPass, UndefinedInt, 0, true, "running_median", "5 7 highpass 2047"},
        {false, RunningWinModel::Type::HighPass, 100, 0, false, "running_mean", "5 7 highpass 100"},
        {false, RunningWinModel::Type::HighBoost, 0, 1.5f, false, "running_mean", "5 7 highboost 1.50"},
        {false, RunningWinModel::Type::HighBoost, 0, 2.345f, false, "running_mean", "5 7 highboost 2.35"},
        {false, RunningWinModel::Type::HighBoost, 0, 0.004f, false, "running_mean", "5 7 highboost 0.00"},
        {false, RunningWinModel::Type::HighBoost, 0, UndefinedFloat, false, "running_mean", "5 7 highboost 1.00"},
        {true, RunningWinModel::Type::HighBoost, 0, 1.5f, false, "running_maskmean",
         "\"/masks/my ring.txt\" highboost 1.50"},
        {true, RunningWinModel::Type::LowPass, 0, 0, true, "running_maskmedian", "\"/masks/my ring.txt\" lowpass"},
    };
    // The sizes and the mask name are both filled in for each case, so the texts also show that
    // the part not chosen stays out of the line. Without settings the models start from the
    // design.
    for (const auto& c : cases) {
        RunningWinModel m(nullptr);
        if (c.mask) m.OnArbitraryMaskRadioButtonClick();
        Enter(m.XSize, 5);
        Enter(m.YSize, 7);
        m.MaskName = mask;
        m.ChooseType(c.type);
        Enter(m.Offset, c.offset);
        Enter(m.HiBoost, c.boost);
        const RunningWinModel::Line line = m.CommandLine(c.median);
        EXPECT_EQ(line.word, c.word) << c.args;
        EXPECT_EQ(line.args, c.args);
    }
    // Each row has the fault in the part that is chosen and a valid value in the other: a width of
    // 0 beside a usable mask name, then an empty name beside valid sizes. Neither may be rescued
    // by the part not in use.
    const struct {
        bool mask;
        int x;
        std::string name;
    } inconsistent[] = {{false, 0, mask}, {true, 5, ""}};
    for (const auto& c : inconsistent) {
        RunningWinModel m(nullptr);
        if (c.mask) m.OnArbitraryMaskRadioButtonClick();
        Enter(m.XSize, c.x);
        Enter(m.YSize, 7);
        m.MaskName = c.name;
        // The text of the exception is checked as well as its type, hence the try block. A call
        // that returns must be reported by hand.
        try {
            m.CommandLine(false);
            ADD_FAILURE() << "no failure";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Inconsistent parameters provided");
        }
    }
    // The mask name is put between double quotes so that its spaces survive. A quote within the
    // name would end the argument early, so the call throws.
    RunningWinModel quoted(nullptr);
    quoted.OnArbitraryMaskRadioButtonClick();
    quoted.MaskName = "/masks/a\"b.txt";
    EXPECT_THROW(quoted.CommandLine(false), std::invalid_argument) << "a name no line can carry";
}

TEST_P(ArgumentTextTest, PseudoPlastFourierLosRemovalAndResize) {
    PseudoPlastModel pseudo(nullptr);
    Enter(pseudo.XShift, 2);
    Enter(pseudo.YShift, -3);
    Enter(pseudo.Offset, 32768);
    EXPECT_EQ(pseudo.Arguments(), "2 -3 32768");
    Enter(pseudo.Offset, UndefinedInt);
    EXPECT_EQ(pseudo.Arguments(), std::nullopt);

    // The filter size is cut to a whole number, not rounded: 7.5 gives 7. The scale and the boost
    // have two decimals, while the offset is written as short as its value allows (32767, 100.25,
    // 0.1). An empty scale becomes 1.00 and an empty offset 0, but an empty filter size gives no
    // arguments at all.
    const struct {
        bool two_dim;
        FftModel::Type type;
        float size, scale, offset, boost;
        std::optional<std::string> args;
    } fft[] = {
        {true, FftModel::Type::HighPass, 32, 1, 32767, 3, "2 highpass 32 1.00 32767"},
        {false, FftModel::Type::LowPass, 16, 1, 32767, 3, "1 lowpass 16"},
        {false, FftModel::Type::HighBoost, 7.5f, 1, 32767, 2.5f, "1 highboost 7 2.50"},
        {true, FftModel::Type::HighPass, 12.5f, 0.5f, 100.25f, 3, "2 highpass 12 0.50 100.25"},
        {true, FftModel::Type::HighPass, 12, UndefinedFloat, UndefinedFloat, 3, "2 highpass 12 1.00 0"},
        {true, FftModel::Type::HighPass, 12, 1, 0.1f, 3, "2 highpass 12 1.00 0.1"},
        {true, FftModel::Type::HighPass, UndefinedFloat, 1, 0, 3, std::nullopt},
    };
    for (const auto& c : fft) {
        FftModel m(nullptr);
        m.two_dim = c.two_dim;
        m.OnFilterTypeRadioButtonChange(c.type);
        Enter(m.Filtersize, c.size);
        Enter(m.Scale, c.scale);
        Enter(m.Offset, c.offset);
        Enter(m.Boost, c.boost);
        EXPECT_EQ(m.Arguments(), c.args) << c.args.value_or("nothing");
    }

    LosRemovalModel los(nullptr);
    Enter(los.SpotSize, 3);
    Enter(los.BackgroundWidth, 10);
    Enter(los.Threshold, 500);
    Enter(los.RestorationBasis, 20);
    // The order is target, polarity, spot size, background width, threshold, detect only, basis.
    // Spots are sent as 0 and lines as 1, dark as -1 and light as 1.
    EXPECT_EQ(los.Arguments(), "0 -1 3 10 500 0 20");
    los.target = LosRemovalModel::Target::Lines;
    los.polarity = LosRemovalModel::Polarity::Light;
    los.OnDetectOnlyCheckBoxClick(true);
    EXPECT_EQ(los.Arguments(), "1 1 3 10 500 1 -1") << "detect only sends -1 whatever the basis holds";
    los.OnDetectOnlyCheckBoxClick(false);
    // With detect only off again the basis is needed, so emptying it leaves nothing to send.
    Enter(los.RestorationBasis, UndefinedInt);
    EXPECT_EQ(los.Arguments(), std::nullopt);

    ResizeModel resize(nullptr);
    Enter(resize.XFactor, 0.5f);
    Enter(resize.YFactor, 0.5f);
    // Both methods are named whatever the factors do: averaging or nearestneighbour first, then
    // interpolation or replication. The factors have six decimals.
    EXPECT_EQ(resize.Arguments(), "0.500000 0.500000 averaging replication");
    resize.Averaging = false;
    resize.Interpolation = true;
    Enter(resize.YFactor, 2);
    EXPECT_EQ(resize.Arguments(), "0.500000 2.000000 nearestneighbour interpolation");
    // Factors of 1 and 1 send nothing, even with both methods changed from their defaults.
    Enter(resize.XFactor, 1);
    Enter(resize.YFactor, 1);
    EXPECT_EQ(resize.Arguments(), std::nullopt);
}

// Test names may hold letters and digits but not '.' or ',', so each separator is given a word.
INSTANTIATE_TEST_SUITE_P(Locales, ArgumentTextTest, ::testing::Values('.', ','),
                         [](const auto& info) { return info.param == '.' ? "C" : "Comma"; });
