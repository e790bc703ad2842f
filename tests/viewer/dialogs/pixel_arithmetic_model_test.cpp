// The pixel-arithmetic dialog's model on a settings file in a temporary
// folder: the first opening, the stored defaults with the enabling they give,
// Ok's checks in order with their messages, and "Remember as default".
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/constants.h"
#include "services/registrator.h"
#include "support/test_support.h"
#include "viewer/dialogs/pixel_arithmetic_model.h"

using dialogs::NameColours;
using dialogs::PixelArithmeticModel;
using Operand = PixelArithmeticModel::Operand;

namespace {

// Checks the pixel-arithmetic dialog's model without a form: the tests set its fields as a user
// would, call its handlers and read the outcome from the model, the settings store or the recorded
// boxes. The store outlives the models built on it, so a later model shows what direct writes or
// an earlier model left behind. Tests of the checks alone pass no store, which keeps saved
// defaults out of them. File choices are scripted and used up in order. The environment variable
// has to be set between the creation of the folder and that of the store, so the order of the
// members matters.
class PixelArithmeticModelTest : public ::testing::Test {
protected:
    ~PixelArithmeticModelTest() override { unsetenv("VUMA_SETTINGS_FILE"); }
    // A field holds its number and its shown text separately, so both are set here. Some tests
    // pass an empty text with a valid number, because Ok's checks go by the number.
    static void Type(PixelArithmeticModel::Field& f, float v, const std::string& text) {
        f.number.Value = v;
        f.text = text;
    }

    testing_support::TempDir dir;
    const int env_set = setenv("VUMA_SETTINGS_FILE", dir.file("VM").c_str(), 1);
    testing_support::RecordingDialogs dialogs;
    Registrator settings{kAppRegistryKeyPath};
};

}  // namespace

TEST_F(PixelArithmeticModelTest, FirstOpeningOffersTheDesignedState) {
    PixelArithmeticModel m(&settings);
    // An index of -1 means that no operation is selected.
    EXPECT_EQ(m.operation, -1);
    EXPECT_EQ(m.operand, Operand::Scalar);
    // An empty field is represented by UndefinedFloat together with an empty text.
    EXPECT_EQ(m.Scalar.number.Value, UndefinedFloat);
    EXPECT_EQ(m.Scalar.text, "");
    EXPECT_EQ(m.Sigma.text, "");
    EXPECT_EQ(m.ImageName, "");
    EXPECT_EQ(m.NormalizationScale.number.Value, 1);
    EXPECT_EQ(m.NormalizationScale.text, "1.0");
    EXPECT_EQ(m.NormalizationOffset.text, "0.0");
    EXPECT_TRUE(m.ScalarEnabled());
    EXPECT_TRUE(m.ImageNameEnabled());
    EXPECT_TRUE(m.SigmaEnabled());
    EXPECT_FALSE(m.BrowseEnabled());
    m.Choose(Operand::Scalar);  // already checked: runs nothing
    EXPECT_TRUE(m.SigmaEnabled());
    EXPECT_FALSE(m.confirmed());
}

TEST_F(PixelArithmeticModelTest, StoredDefaultsComeBackWithTheirEnabling) {
    const struct {
        int kind;
        int operation;
        Operand operand;
        bool scalar, image, browse, sigma;
    } cases[] = {
        {1, 3, Operand::Image, false, true, true, false},
        {0, 7, Operand::Scalar, true, true, false, true},  // kind 0 keeps the designed state
        {2, 9, Operand::Random, false, false, false, true},  // an index of 9 selects nothing
        {5, -4, Operand::Scalar, true, true, false, true},  // a kind of 5 changes nothing
    };
    // The stored values are read when a model is constructed, so each case writes its pair first
    // and then builds a new model.
    for (const auto& c : cases) {
        settings.StoreInt("pixel_arithmetics_2nd_operand_type", c.kind);
        settings.StoreInt("pixel_arithmetics_operation", c.operation);
        PixelArithmeticModel m(&settings);
        // The valid indices run from 0 to 7; both 9 and -4 end up as -1.
        EXPECT_EQ(m.operation, c.operation >= 0 && c.operation <= 7 ? c.operation : -1) << c.kind;
        EXPECT_EQ(m.operand, c.operand) << c.kind;
        EXPECT_EQ(m.ScalarEnabled(), c.scalar) << c.kind;
        EXPECT_EQ(m.ImageNameEnabled(), c.image) << c.kind;
        EXPECT_EQ(m.BrowseEnabled(), c.browse) << c.kind;
        EXPECT_EQ(m.SigmaEnabled(), c.sigma) << c.kind;
    }
    settings.StoreFloat("pixel_arithmetics_2nd_operand_scalar", 2.5f);
    settings.StoreString("pixel_arithmetics_2nd_operand_stdev", "wide");  // another type: reported, field kept
    settings.StoreFloat("pixel_arithmetics_normalization_scale", 0.5f);
    testing_support::LocaleCase comma(',');
    // Built after the switch to the comma, so the stored 2.5 is shown as "2,5" while the store
    // itself holds a float.
    PixelArithmeticModel m(&settings);
    EXPECT_EQ(m.Scalar.text, "2,5");
    EXPECT_EQ(m.Sigma.number.Value, UndefinedFloat);
    EXPECT_EQ(m.Sigma.text, "");
    EXPECT_EQ(m.NormalizationScale.text, "0,5");
    // The count covers the whole test, so it also shows that the out-of-range kinds and operations
    // above were accepted without a message.
    EXPECT_EQ(dialogs.boxes.size(), 1u) << "the store reports the value of another type";
}

TEST_F(PixelArithmeticModelTest, OkChecksInOrder) {
    testing_support::WriteFile(dir.file("b.tif"), "x");
    // The file with the quote really exists, so its name gets past the existence check and reaches
    // the one for characters.
    testing_support::WriteFile(dir.file("a\"b.tif"), "x");
    // Some rows break two rules to show which is checked first: "a quote" also has an undefined
    // scale, yet the message is about the file name. The two valid rows leave the scalar
    // undefined, because an operand that is not chosen is not checked.
    const struct {
        const char* name;
        int operation;
        Operand operand;
        float scalar;
        std::string image;
        float scale, offset;
        const char* message;  // null: confirmed
    } cases[] = {
        {"no operation", -1, Operand::Scalar, 1, "", 1, 0, "Please select an operation."},
        {"scalar empty", 1, Operand::Scalar, UndefinedFloat, "", 1, 0, "Please specify a second operand."},
        {"image name empty", 1, Operand::Image, 1, "", 1, 0, "Please specify a second operand."},
        {"missing file", 1, Operand::Image, 1, dir.file("none.tif"), 1, 0,
         "The image specified as the 2nd operand does not exist."},
        {"a directory", 1, Operand::Image, 1, dir.path().string(), 1, 0,
         "The image specified as the 2nd operand does not exist."},
        {"a quote", 1, Operand::Image, 1, dir.file("a\"b.tif"), UndefinedFloat, 0,
         "The file name contains a double quote or a line break and cannot be used in a command."},
        {"empty scale", 1, Operand::Scalar, 1, "", UndefinedFloat, 0, "Please specify a valid normalization."},
        {"empty offset", 1, Operand::Image, 1, dir.file("b.tif"), 1, UndefinedFloat,
         "Please specify a valid normalization."},
        {"random of sigma 0", 4, Operand::Random, UndefinedFloat, "", 1, 0, nullptr},
        {"valid", 1, Operand::Image, UndefinedFloat, dir.file("b.tif"), 1, 0, nullptr},
    };
    for (const auto& c : cases) {
        // The recorder keeps adding up, so it is emptied to let the count of one refer to this row
        // alone.
        dialogs.boxes.clear();
        PixelArithmeticModel m(nullptr);
        m.operation = c.operation;
        m.Choose(c.operand);
        Type(m.Scalar, c.scalar, "");
        Type(m.Sigma, 0, "0.0");
        m.ImageName = c.image;
        Type(m.NormalizationScale, c.scale, "");
        Type(m.NormalizationOffset, c.offset, "");
        // The return value and the confirmed state must agree, as callers may look at either.
        EXPECT_EQ(m.OnOkClick(), c.message == nullptr) << c.name;
        EXPECT_EQ(m.confirmed(), c.message == nullptr) << c.name;
        if (c.message) {
            ASSERT_EQ(dialogs.boxes.size(), 1u) << c.name;
            EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Error);
            EXPECT_EQ(dialogs.boxes[0].text, c.message) << c.name;
        } else {
            EXPECT_TRUE(dialogs.boxes.empty()) << c.name;
        }
    }
}

TEST_F(PixelArithmeticModelTest, RememberWritesFiveValuesAndNeverTheNormalization) {
    // Values stored beforehand make it visible what the button leaves alone: the scalar because
    // its field is emptied, the offset because it is not among the values written.
    settings.StoreFloat("pixel_arithmetics_2nd_operand_scalar", 7);
    settings.StoreFloat("pixel_arithmetics_normalization_offset", -100);
    {
        PixelArithmeticModel m(&settings);
        Type(m.Scalar, UndefinedFloat, "");  // emptied: the stored one stays
        m.Choose(Operand::Random);
        Type(m.Sigma, 3, "3.0");
        m.ImageName = "/img/a b.tif";
        Type(m.NormalizationOffset, 5, "5.0");
        m.OnRememberButtonClick();
        EXPECT_FALSE(m.confirmed()) << "the dialog stays open";
    }
    // The starting values differ from the expected ones, so a value that was not stored would fail
    // its check.
    int operation = 0, kind = 0;
    float scalar = 0, sigma = 0, offset = 0;
    std::string name;
    settings.FetchInt("pixel_arithmetics_operation", &operation);
    settings.FetchInt("pixel_arithmetics_2nd_operand_type", &kind);
    settings.FetchFloat("pixel_arithmetics_2nd_operand_scalar", &scalar);
    settings.FetchString("pixel_arithmetics_2nd_operand_image", &name);
    settings.FetchFloat("pixel_arithmetics_2nd_operand_stdev", &sigma);
    // Having no selection is stored too, as -1, and comes back as such in the next model.
    EXPECT_EQ(operation, -1);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(scalar, 7);
    EXPECT_EQ(name, "/img/a b.tif");
    EXPECT_EQ(sigma, 3);
    // The scale was never stored, so the fetch reports failure; the offset variable serves only as
    // a place to read into.
    EXPECT_FALSE(settings.FetchFloat("pixel_arithmetics_normalization_scale", &offset));
    PixelArithmeticModel next(&settings);
    EXPECT_EQ(next.operation, -1);
    // The 5 typed into the first model was not written, so the -100 from the start of the test is
    // still there.
    EXPECT_EQ(next.NormalizationOffset.number.Value, -100) << "the stored offset comes back unchanged";
    EXPECT_EQ(next.NormalizationScale.number.Value, 1);
    EXPECT_EQ(next.operand, Operand::Random);
}

TEST_F(PixelArithmeticModelTest, TheImageNameEntersChecksColoursAndBrowses) {
    PixelArithmeticModel m(nullptr);
    // Entering the name field chooses the image operand by itself, with the same enabling as an
    // explicit choice.
    m.OnImageNameEditEnter();
    EXPECT_EQ(m.operand, Operand::Image);
    EXPECT_EQ(m.image_name_colours, NameColours::Editing);
    EXPECT_FALSE(m.ScalarEnabled());
    EXPECT_FALSE(m.SigmaEnabled());
    EXPECT_TRUE(m.BrowseEnabled());
    m.ImageName = dir.file("missing.tif");
    m.OnImageNameEditExit();
    // The file does not exist, which is noticed on leaving the field and not while typing.
    EXPECT_EQ(m.image_name_colours, NameColours::Invalid);
    m.ImageName.clear();
    m.OnImageNameEditExit();
    EXPECT_EQ(m.image_name_colours, NameColours::Normal);

    m.ImageName = "/data/set/old.tif";
    // An empty answer stands for a cancelled file dialog; the second one names a file that is not
    // created.
    dialogs.file_answers = {{""}, {dir.file("new.tif")}};
    m.OnBrowseButtonClick();
    EXPECT_EQ(m.ImageName, "/data/set/old.tif") << "cancelled";
    m.OnBrowseButtonClick();
    ASSERT_EQ(dialogs.file_requests.size(), 2u);
    // The starting folder is cut from the current name: "/data/set/old.tif" gives "/data/set/".
    EXPECT_EQ(dialogs.file_requests[0].folder, "/data/set/");
    EXPECT_EQ(dialogs.file_requests[0].filters.at(0).patterns,
              "*.tif;*.tiff;*.vff;*.fld;*.dcm;*.xml;*.im;*.dba;*.his;*.dig;*.lmg;*.xyz;*.png;*.bmp;*.ascii");
    EXPECT_EQ(m.ImageName, dir.file("new.tif"));
    // A browsed name is checked like a typed one, and since new.tif was never written it is marked
    // as invalid at once.
    EXPECT_EQ(m.image_name_colours, NameColours::Invalid) << "the leaving rule ran";
}
