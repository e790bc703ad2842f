// The Image menu's items and dialogs offscreen: the items follow the Image
// menu, each dialog opens at the cursor inside the work area as a window of
// the main window (raised when activated), answers Enter and Escape and keeps
// its place in one write, the widgets show their model's state, and a real run
// of Running Median from the menu on a small image.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"
#include "services/registrator.h"
#include "support/file_replacements.h"
#include "support/program_windows.h"
#include "support/raise_count.h"
#include "support/window_legibility.h"
#include "support/test_support.h"
#include "viewer/console/text_console_form.h"
#include "viewer/dialogs/fft_form.h"
#include "viewer/dialogs/los_removal_form.h"
#include "viewer/dialogs/pixel_arithmetic_form.h"
#include "viewer/dialogs/pseudo_plast_form.h"
#include "viewer/dialogs/resize_form.h"
#include "viewer/dialogs/running_win_form.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/main_window/viewer_image_menu.h"

namespace {

// Fills the image with a repeatable pattern in which neighbours differ strongly: 0, 3918, 3835 and
// so on. The factor and the prime modulus 4001 share no divisor, so the first 4001 pixels are all
// different, and no value exceeds 4000.
ip::RasterImage<unsigned short> Ramp(std::uint32_t w, std::uint32_t h) {
    ip::RasterImage<unsigned short> im;
    im.resize(w, h);
    for (std::size_t i = 0; i < im.data.size(); ++i) im.data[i] = static_cast<unsigned short>((i * 7919) % 4001);
    return im;
}

// Runs each test in a full set of program windows over its own settings file. A test sets a dialog
// runner and triggers a menu item; the runner gets the dialog and drives it by code, and trigger()
// returns once it is finished, so results can be checked on the next line. The runner must close
// the dialog itself, since no user will.
class ViewerImageMenuTest : public ::testing::Test, protected testing_support::WithProgram {
protected:
    ViewerImageMenuTest() {
        setenv("VUMA_SETTINGS_FILE", dir.file("VM").c_str(), 1);
        CreateAppRegistrator();
        MakeProgram();
        // Starts from the state without an image, which the first test relies on.
        Main().ClearImage();
        // The query reads the member at the time of the call, so a test moves the cursor just by
        // assigning to it.
        SetImageMenuCursorQuery([this] { return cursor; });
    }
    ~ViewerImageMenuTest() override {
        // Both hooks hold references, the runner to locals of a finished test and the query to
        // this fixture, so they are cleared before either could be called again.
        SetImageMenuDialogRunner({});
        SetImageMenuCursorQuery({});
        // The program ends before the registrator is deleted, because the main window still stores
        // its placement when it is destroyed.
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
    }
    // Copies the image into the main window and then announces it. The assignment alone would not
    // enable the Image menu, so both steps belong together.
    void View(const ip::RasterImage<unsigned short>& image) {
        Main().image = image;
        Main().OnImageReplaced();
    }

    testing_support::TempDir dir;
    // Collects the message boxes, so a test can demand that none appeared.
    testing_support::RecordingDialogs dialogs;
    QPoint cursor{0, 0};
};

// Only the pixel values are compared this way, not the shape: 16 x 12 and 12 x 16 images with the
// same data would be equal.
std::vector<unsigned short> Pixels(const ip::RasterImage<unsigned short>& im) {
    return std::vector<unsigned short>(im.data.begin(), im.data.end());
}

QList<QAction*> DialogAndFilterItems(TViewerForm& f) {
    return {f.EnhanceDetailsMenuItem, f.ExtractDetailsMenuItem, f.IsoAdaptiveDetailsMenuItem,
            f.AnisoAdaptiveDetailsMenuItem, f.BesselFFTfilterMenu, f.ConvolveMenu, f.MeanMenu, f.MedianMenu,
            f.PseudoPlastMenu, f.DiCPhotonsRemovalMenuItem, f.LosRemovalMenuItem, f.Rotate180Menu,
            f.Rotate90CWMenu, f.Rotate90CCWMenu, f.FlipHorisontalMenu, f.FlipVerticalMenu, f.ResizeMenu};
}

// Shown controls that overlap a sibling (a caption running into the next
// control), among the children of the dialog and of its panels.
std::vector<std::string> OverlappingControls(const QWidget& dialog) {
    std::vector<std::string> found;
    // The dialog comes first, then its group boxes and plain panels. Comparing the meta object for
    // identity accepts QWidget itself but no derived class, so the inner parts of compound
    // controls are not examined.
    QList<const QWidget*> parents = {&dialog};
    for (const QWidget* w : dialog.findChildren<QWidget*>())
        if (qobject_cast<const QGroupBox*>(w) || w->metaObject() == &QWidget::staticMetaObject) parents.push_back(w);
    for (const QWidget* p : parents) {
        QList<const QWidget*> shown;
        // Only direct children are taken, because geometries are relative to the parent and can be
        // compared between siblings alone. Hidden controls may share a place, and popups are
        // windows of their own.
        for (const QWidget* c : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->isVisibleTo(&dialog) && !c->isWindow()) shown.push_back(c);
        // Visits each pair once. Controls that merely touch are accepted: one covering x 0 to 9
        // and one starting at x 10 do not intersect.
        for (qsizetype i = 0; i < shown.size(); ++i)
            for (qsizetype j = i + 1; j < shown.size(); ++j)
                if (shown[i]->geometry().intersects(shown[j]->geometry()))
                    found.push_back(std::string(shown[i]->metaObject()->className()) + " over " +
                                    shown[j]->metaObject()->className());
    }
    return found;
}

}  // namespace

TEST_F(ViewerImageMenuTest, ItemsAreEnabledWithTheImageMenu) {
    TViewerForm& f = Main();
    EXPECT_FALSE(f.ImageMenu->isEnabled()) << "no image";
    View(Ramp(8, 6));
    EXPECT_TRUE(f.ImageMenu->isEnabled());
    for (QAction* a : DialogAndFilterItems(f)) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(f.AdjustPixelsMenuItem->isEnabled());
    EXPECT_TRUE(f.PixelArithmeticsMenuItem->isEnabled());
    // The image is still there, so the menu is now disabled by the lack of permission alone.
    f.AllowImageOperations(false);  // a long operation runs
    EXPECT_FALSE(f.ImageMenu->isEnabled());
    EXPECT_FALSE(f.ImageMenu->menuAction()->isEnabled());
    f.AllowImageOperations(true);
    EXPECT_TRUE(f.ImageMenu->isEnabled());
}

TEST_F(ViewerImageMenuTest, EachDialogOpensAtTheCursorAndAnswersEnterAndEscape) {
    View(Ramp(8, 6));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QAction* item;
        const char* caption;
        bool enter_closes;  // on first use
    };
    TViewerForm& f = Main();
    // The flag tells whether Enter is accepted with the fields as they first appear. Where it is
    // false the dialog must stay open, and Escape then closes it.
    const Case cases[] = {
        {f.BesselFFTfilterMenu, "Bessel FFT filter", false},  // no filter size yet
        {f.MeanMenu, "Running Average Filter", false},
        {f.MedianMenu, "Median Filter", false},
        {f.PseudoPlastMenu, "PseudoPlast", false},
        {f.LosRemovalMenuItem, "Line or Spot Removal", false},
        {f.ResizeMenu, "Resize image", true},  // factors 1 and 1: closes and runs nothing
    };
    // The first point leaves room, so the dialog must open exactly there. The second lies 5 pixels
    // from the lower right corner, where the dialog has to be shifted back to fit.
    for (const QPoint at : {QPoint(work.left() + 40, work.top() + 30), QPoint(work.right() - 5, work.bottom() - 5)}) {
        cursor = at;
        for (const Case& c : cases) {
            int runs = 0;
            // The runner captures the loop's variables by reference, which works because it is
            // called within trigger() and replaced in the next round.
            SetImageMenuDialogRunner([&](QDialog& d) {
                ++runs;
                EXPECT_EQ(d.windowTitle().toStdString(), c.caption);
                if (at.x() < work.center().x()) {
                    EXPECT_EQ(d.pos(), at) << c.caption;
                } else {
                    EXPECT_LE(d.frameGeometry().right(), work.right()) << c.caption;
                    EXPECT_LE(d.frameGeometry().bottom(), work.bottom()) << c.caption;
                }
                // A window of the main window, on top of no other program.
                EXPECT_EQ(d.parentWidget(), &f) << c.caption;
                EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << c.caption;
                // The dialog must be shown before its native window can be asked for its transient
                // parent.
                d.show();
                EXPECT_EQ(d.windowHandle()->transientParent(), f.windowHandle()) << c.caption;
                EXPECT_EQ(testing_support::RaisesOnActivation(d), 1) << c.caption;
                QTest::keyClick(&d, Qt::Key_Return);
                EXPECT_EQ(d.isVisible(), !c.enter_closes) << c.caption;
                if (d.isVisible()) {
                    QTest::keyClick(&d, Qt::Key_Escape);
                    EXPECT_FALSE(d.isVisible()) << c.caption;
                    EXPECT_EQ(d.result(), QDialog::Rejected);
                } else {
                    EXPECT_EQ(d.result(), QDialog::Accepted);
                }
            });
            c.item->trigger();
            // Guards against an item that opens no dialog, in which case none of the checks in the
            // runner would have been made.
            EXPECT_EQ(runs, 1) << c.caption;
        }
    }
    // An Enter that was refused must leave the dialog open without any message box.
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(Pixels(Main().image), Pixels(Ramp(8, 6))) << "nothing ran";
}

// A dialog keeps its place in one write of the settings file, which reads
// back as the frame it had when it closed.
TEST_F(ViewerImageMenuTest, EachDialogKeepsItsPlaceInOneWrite) {
    View(Ramp(8, 6));
    TViewerForm& f = Main();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        QAction* item;
        const char* prefix;
    } cases[] = {
        {f.BesselFFTfilterMenu, "fft_panel_"},
        {f.PseudoPlastMenu, "pseudoplast_panel_"},
        {f.LosRemovalMenuItem, "los_removal_panel_"},
        {f.ResizeMenu, "resize_panel_"},
    };
    int step = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        // Each dialog gets a different place, offset (30, 40), then (47, 51), (64, 62) and (81,
        // 73), so a position kept for another dialog cannot pass for its own.
        const QPoint place = work.topLeft() + QPoint(30 + 17 * step, 40 + 11 * step);
        ++step;
        // Optional, because counting has to begin inside the runner: after the dialog has closed,
        // but before control returns to the code that stores the place.
        std::optional<testing_support::FileReplacements> writes;
        QRect closed;
        SetImageMenuDialogRunner([&](QDialog& d) {
            d.show();
            d.move(place);
            // Taken while the dialog is still open, as this is the frame the stored values must
            // reproduce.
            closed = d.frameGeometry();
            QTest::keyClick(&d, Qt::Key_Escape);
            // A failed ASSERT leaves only the lambda, not the test. The counter then stays empty,
            // which the ASSERT after trigger() catches.
            ASSERT_FALSE(d.isVisible());
            writes.emplace(AppRegistrator->file());  // what the model's close rule wrote is before
        });
        c.item->trigger();
        ASSERT_TRUE(writes);
        EXPECT_EQ(writes->Count(), 1) << "top and left together";
        int top = -1, left = -1;
        EXPECT_TRUE(AppRegistrator->FetchInt(std::string(c.prefix) + "top", &top));
        EXPECT_TRUE(AppRegistrator->FetchInt(std::string(c.prefix) + "left", &left));
        EXPECT_EQ(QPoint(left, top), closed.topLeft());
        EXPECT_EQ(closed.topLeft(), place);
    }
}

// Each dialog shows every text in full in the font it has: labels, captions
// and fields fit, the memos show all their lines unwrapped, the operation list
// all its items, and no group box or caption is cut.
TEST_F(ViewerImageMenuTest, EveryTextOfEachDialogCanBeRead) {
    View(Ramp(8, 6));
    TViewerForm& f = Main();
    struct Case {
        QAction* item;
        const char* caption;
    };
    const Case cases[] = {
        {f.PixelArithmeticsMenuItem, "Pixel Arithmetics"}, {f.BesselFFTfilterMenu, "Bessel FFT filter"},
        {f.MeanMenu, "Running Average Filter"},            {f.MedianMenu, "Median Filter"},
        {f.PseudoPlastMenu, "PseudoPlast"},                {f.LosRemovalMenuItem, "Line or Spot Removal"},
        {f.ResizeMenu, "Resize image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        int runs = 0;
        SetImageMenuDialogRunner([&](QDialog& d) {
            ++runs;
            EXPECT_EQ(d.windowTitle().toStdString(), c.caption);
            d.show();
            // Processes the pending layout and paint events, so that the controls have their final
            // sizes when they are measured.
            QApplication::processEvents();
            EXPECT_THAT(testing_support::LegibilityProblems(d), ::testing::IsEmpty());
            EXPECT_THAT(testing_support::ScrollingProblems(d), ::testing::IsEmpty());
            EXPECT_THAT(OverlappingControls(d), ::testing::IsEmpty());
            d.reject();
        });
        c.item->trigger();
        EXPECT_EQ(runs, 1);
    }
    // The five characters a factor may hold.
    SetImageMenuDialogRunner([&](QDialog& d) {
        // The cast is to a reference, so an unexpected dialog throws instead of yielding a null
        // pointer.
        auto& form = dynamic_cast<TResizeForm&>(d);
        d.show();
        for (VisualEditableFloat* e : {form.XFactor, form.YFactor}) {
            e->setText(QStringLiteral("2000."));
            EXPECT_THAT(testing_support::LegibilityProblems(d), ::testing::IsEmpty());
        }
        d.reject();
    });
    f.ResizeMenu->trigger();
}

TEST_F(ViewerImageMenuTest, WidgetsShowTheirModelsStateAndForwardTheUsersEntries) {
    View(Ramp(8, 6));
    // The stored choices must be in place before the item is triggered, since the dialog takes its
    // state from them as it opens.
    AppRegistrator->StoreInt("running_win_masktype", 1);
    AppRegistrator->StoreInt("running_win_xsize", 40);  // wider than the image
    SetImageMenuDialogRunner([](QDialog& d) {
        auto& form = dynamic_cast<TRunningWinForm&>(d);
        EXPECT_TRUE(form.MaskRadioButton->isChecked());
        EXPECT_TRUE(form.MaskNameEdit->isEnabled());
        EXPECT_TRUE(form.BroseButton->isEnabled());
        EXPECT_FALSE(form.XSize->isEnabled());
        EXPECT_EQ(form.XSize->text(), "40");
        // The image is 8 pixels wide, so 40 is out of range. The field keeps the number and turns
        // red, even while it is disabled by the mask choice.
        EXPECT_EQ(form.XSize->palette().color(QPalette::Base), QColor(255, 0, 0)) << "out of range";
        EXPECT_FALSE(form.Offset->isEnabled());
        EXPECT_FALSE(form.HiBoost->isEnabled());
        // setChecked() emits toggled but not clicked, so a rule tied to clicks would be missed
        // here. The click() below covers the user's way.
        form.HiBoostRadioButton->setChecked(true);  // set by code: runs its rule
        EXPECT_TRUE(form.HiBoost->isEnabled());
        form.RectangularWinRadioButton->click();
        EXPECT_TRUE(form.XSize->isEnabled());
        EXPECT_FALSE(form.MaskNameEdit->isEnabled());
        d.reject();
    });
    Main().MeanMenu->trigger();
    // Starts at -1, which the dialog would not be expected to store, so a missing entry is
    // noticed.
    int proc_type = -1;
    AppRegistrator->FetchInt("running_win_proctype", &proc_type);
    EXPECT_EQ(proc_type, 2) << "Cancel stores the choices";

    SetImageMenuDialogRunner([](QDialog& d) {
        auto& form = dynamic_cast<TResizeForm&>(d);
        EXPECT_TRUE(form.ProportionalCheckBox->isChecked());
        EXPECT_TRUE(form.ReplicationRadioButton->isChecked()) << "first use";
        // The entry is reformatted from "2" to "2.0", and the proportional box carries it over to
        // the other factor.
        form.XFactor->EnterText("2");
        EXPECT_EQ(form.YFactor->text(), "2.0") << "proportional";
        // Once the box is cleared the factors are independent: typing 0.5 for Y must leave X at
        // 2.0.
        form.ProportionalCheckBox->setChecked(false);
        form.YFactor->EnterText("0.5");
        EXPECT_EQ(form.XFactor->text(), "2.0");
        form.InterpolationRadioButton->setChecked(true);
        d.reject();
    });
    Main().ResizeMenu->trigger();
    float y = 0;
    bool interpolation = false;
    AppRegistrator->FetchFloat("y_resize_factor", &y);
    AppRegistrator->FetchBool("enlarge_by_interpolation", &interpolation);
    // An exact comparison is fine, as 0.5 has an exact binary representation.
    EXPECT_EQ(y, 0.5f);
    EXPECT_TRUE(interpolation);

    SetImageMenuDialogRunner([](QDialog& d) {
        auto& form = dynamic_cast<TFftForm&>(d);
        EXPECT_TRUE(form.HighPassRadioButton->isChecked());
        EXPECT_TRUE(form.Scale->isEnabled());
        EXPECT_FALSE(form.Boost->isEnabled());
        form.HighBoostRadioButton->setChecked(true);
        EXPECT_TRUE(form.Boost->isEnabled());
        EXPECT_FALSE(form.Offset->isEnabled());
        d.reject();
    });
    Main().BesselFFTfilterMenu->trigger();

    SetImageMenuDialogRunner([](QDialog& d) {
        auto& form = dynamic_cast<TLosRemovalForm&>(d);
        EXPECT_TRUE(form.SearchSpotsRadioButton->isChecked());
        EXPECT_TRUE(form.DarkObjectsRadioButton->isChecked());
        form.DetectOnlyCheckBox->setChecked(true);
        // With detection only there is nothing to restore, so the choice of a restoration basis is
        // disabled.
        EXPECT_FALSE(form.RestorationBasis->isEnabled());
        d.reject();
    });
    Main().LosRemovalMenuItem->trigger();
    EXPECT_TRUE(dialogs.boxes.empty());
}

// On first use only a factor is typed: Ok enlarges the image, and no box refuses the method.
TEST_F(ViewerImageMenuTest, ResizeWithTheFirstUseMethodsEnlargesTheImage) {
    View(Ramp(8, 6));
    SetImageMenuDialogRunner([](QDialog& d) {
        auto& form = dynamic_cast<TResizeForm&>(d);
        d.show();
        // Only X is typed. The proportional box is checked on first use, so Y follows and 8 x 6
        // becomes 16 x 12.
        form.XFactor->EnterText("2");
        QTest::mouseClick(form.OkButton, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    Main().ResizeMenu->trigger();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(Main().image.width, 16u);
    EXPECT_EQ(Main().image.height, 12u);
}

TEST_F(ViewerImageMenuTest, RunningMedianFromTheMenuFiltersTheImage) {
    // Kept as a separate copy, because the filter changes the main window's image and the second
    // run needs the same input.
    const ip::RasterImage<unsigned short> source = Ramp(9, 7);
    View(source);
    SetImageMenuDialogRunner([](QDialog& d) {
        auto& form = dynamic_cast<TRunningWinForm&>(d);
        d.show();
        QTest::keyClicks(form.XSize, "3");
        // Typing into a field does not move the focus out of it, so the entry is ended explicitly
        // before the next field is filled.
        form.XSize->DoExit();
        QTest::keyClicks(form.YSize, "3");
        form.YSize->DoExit();
        QTest::mouseClick(form.OkButton, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    Main().MedianMenu->trigger();
    EXPECT_TRUE(dialogs.boxes.empty());
    // Copied now, because showing the source again below overwrites the result.
    const ip::RasterImage<unsigned short> filtered = Main().image;
    // Neighbouring values differ strongly in the source, so a 3 x 3 median has to change some of
    // them.
    EXPECT_NE(Pixels(filtered), Pixels(source));
    int x = 0;
    AppRegistrator->FetchInt("running_win_xsize", &x);
    // After Ok the typed size is found in the store, as the choices are after Cancel.
    EXPECT_EQ(x, 3);

    // Puts the unfiltered image back before the command runs; otherwise the median would be
    // applied to its own result and the comparison would mean nothing.
    View(source);
    Main().ExecuteCommand("running_median 3 3 lowpass");
    EXPECT_EQ(Pixels(Main().image), Pixels(filtered)) << "the menu ran the same line";
}
