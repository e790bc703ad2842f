// Numbers in the user's locale, in the whole program offscreen. This test runs
// under LC_ALL=de_DE.UTF-8 (see CMakeLists.txt) and takes the separator from
// the system as the program's start does: every number field shows ',' and
// takes "0,5" and "0.5" typed key by key alike, the readouts show ',', and
// every line the windows issue, the settings file, the saved dataset and the
// batch job made from the log keep '.'.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cctype>
#include <clocale>
#include <functional>
#include <string>

#include "controls/visual_editable_float.h"
#include "controls/visual_float.h"
#include "platform/qt_ui_locale.h"
#include "platform/ui_locale.h"
#include "support/program_case.h"
#include "support/test_support.h"
#include "viewer/console/text_console_form.h"
#include "viewer/dialogs/fft_form.h"
#include "viewer/dialogs/pixel_arithmetic_form.h"
#include "viewer/dialogs/resize_form.h"
#include "viewer/dialogs/running_win_form.h"
#include "viewer/levers/levers_form.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/main_window/viewer_image_menu.h"
#include "viewer/penetrameter/penetrameter_form.h"
#include "viewer/profiler/pixel_size_form.h"
#include "viewer/profiler/pixelsize_calibrator_form.h"
#include "viewer/profiler/profiler_form.h"
#include "viewer/profiler/profiler_plot_box.h"
#include "viewer/roi_list/roi_list_form.h"
#include "viewer/statistics/statistics_form.h"

namespace {

// The separator start-up takes from the system, in place before the windows
// are made, as in the program.
struct SeparatorFromSystem {
    SeparatorFromSystem() { platform::InitUiDecimalSeparatorFromSystem(); }
    ~SeparatorFromSystem() { platform::SetUiDecimalSeparator('.'); }
};

class CommaLocale : private SeparatorFromSystem, public testing_support::ProgramCase {
protected:
    CommaLocale() {
        Windows().console->model.SetRepresentationCommands(true);
        Windows().console->model.SetGroupSequences(false);
        TViewerForm& v = Main();
        v.image.resize(300, 200);
        for (std::size_t i = 0; i < v.image.data.size(); ++i)
            v.image.data[i] = static_cast<unsigned short>(1000 + (i * 7919) % 2003);
        v.OnImageReplaced();
    }
    ~CommaLocale() override { SetImageMenuDialogRunner({}); }

    // Types text into the field key by key, as the user does, and presses Enter.
    static void TypeKeys(VisualNumericEdit* field, const char* text) {
        field->setText(QString());
        QTest::keyClicks(field, QString::fromLatin1(text));
        QTest::keyClick(field, Qt::Key_Return);
    }
    static std::string Text(const QLineEdit* field) { return field->text().toStdString(); }
};

// One entry into a number field: what is typed, what the field shows
// afterwards and the start of the line it issued ("" for a field that issues
// none).
struct Entry {
    const char* typed;
    const char* shown;
    const char* logged;
};

TEST_F(CommaLocale, TheProcessRunsInTheUsersLocale) {
    EXPECT_EQ(platform::UiDecimalSeparator(), ',');
    // Qt set the C library's locale from the environment too, so a number
    // formatted by the C library outside the C-locale helpers would show ','.
    if (std::string(std::localeconv()->decimal_point) != ",") GTEST_SKIP() << "de_DE.UTF-8 not installed";
}

// Each window's number fields, with a ',' and a '.' entry.
TEST_F(CommaLocale, EveryNumberFieldShowsACommaTakesBothSeparatorsAndIssuesAPoint) {
    TViewerForm& v = Main();
    struct Case {
        const char* field;
        std::function<void()> open;
        std::function<VisualNumericEdit*()> edit;
        Entry comma, point;
    };
    const auto run = [&v](const char* line) { return [&v, line] { v.ExecuteCommand(line); }; };
    const auto profile = [&] {
        v.ProfilerMouseModeMenuItem->trigger();
        v.ExecuteCommand("profile_startend 10 10 200 150");
        // The plot range fields take a range once the plot is drawn.
        Windows().profiler->ProfilePlotPaintBox->grab();
    };
    // The plot range fields show whole numbers: what they round to tells
    // how they read the entry.
    const Case cases[] = {
        {"levers gamma", [&] { v.LeversPanelMenuItem->trigger(); }, [&] { return Windows().levers->Gamma; },
         {"0,5", "0,5", "set_gamma 0.50"}, {"0.75", "0,75", "set_gamma 0.75"}},
        {"levers keep area", [&] { v.LeversPanelMenuItem->trigger(); }, [&] { return Windows().levers->KeepArea; },
         {"50,5", "50,5", ""}, {"60.5", "60,5", ""}},
        {"pixel size", [&] { v.PixelsizeMenuItem->trigger(); }, [&] { return Windows().pixel_size->PixelSize; },
         {"0,05", "0,05", "set_pixelsize 0.05"}, {"0.125", "0,125", "set_pixelsize 0.125"}},
        {"basic spatial resolution", [&] { v.PixelsizeMenuItem->trigger(); },
         [&] { return Windows().pixel_size->BasicSR; },
         {"0,25", "0,25", "set_basicspatialresolution 0.25"},
         {"0.3", "0,3", "set_basicspatialresolution 0.3"}},
        {"statistics basic spatial resolution", run("statistics_win 10 10 40 60"),
         [&] { return Windows().statistics->BasicSR; },
         {"0,35", "0,35", "set_basicspatialresolution 0.35"},
         {"0.4", "0,4", "set_basicspatialresolution 0.4"}},
        {"penetrameter attenuation", run("penetrameter_geometry 30 50 11 150 50 11"),
         [&] { return Windows().penetrameter->AttenuationCoefficient; },
         {"0,05", "0,05", "penetrameter_mue 0.05"}, {"0.025", "0,025", "penetrameter_mue 0.025"}},
        {"penetrameter attenuation precision", run("penetrameter_geometry 30 50 11 150 50 11"),
         [&] { return Windows().penetrameter->AttenuationCoefficientPrecision; },
         {"0,005", "0,005", "penetrameter_mue 0.025 0.005"}, {"0.002", "0,002", "penetrameter_mue 0.025 0.002"}},
        {"penetrameter reference thickness", run("penetrameter_geometry 30 50 11 150 50 11"),
         [&] { return Windows().penetrameter->RefThickness; },
         {"2,5", "2,5", "penetrameter_ref_th 2.5"}, {"3.25", "3,25", "penetrameter_ref_th 3.25"}},
        {"profiler plot minimum", profile,
         [&] { return Windows().profiler->PlotYMin; }, {"1000,5", "1001", ""}, {"1100.25", "1100", ""}},
        {"profiler plot maximum", profile,
         [&] { return Windows().profiler->PlotYMax; }, {"3000,5", "3001", ""}, {"2900.25", "2900", ""}},
        {"pixel size calibrator",
         [&] {
             profile();
             v.ExecuteCommand("profile_startend 10 10 210 10");
             v.ExecuteCommand("profile_markers 10 60");
             Windows().calibrator->show();
         },
         [&] { return Windows().calibrator->IntendedSize; }, {"2,5", "2,5", "set_pixelsize 0.05"},
         {"5.5", "5,5", "set_pixelsize 0.11"}},
        {"zoom", [] {}, [&] { return v.ZoomSetting; }, {"25,5%", "     25,5%", "zoom_to 0.255000"},
         {"0.125", "     12,5%", "zoom_to 0.125000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        c.open();
        VisualNumericEdit* field = c.edit();
        for (const Entry& e : {c.comma, c.point}) {
            SCOPED_TRACE(e.typed);
            const std::string before = LastLogged();
            TypeKeys(field, e.typed);
            EXPECT_EQ(Text(field), e.shown);
            if (*e.logged) {
                EXPECT_EQ(LastLogged().substr(0, std::string(e.logged).size()), e.logged) << LastLogged();
            } else {
                EXPECT_EQ(LastLogged(), before);
            }
        }
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The dialogs' number fields, typed before OK: the line each dialog runs.
TEST_F(CommaLocale, TheDialogsTakeBothSeparatorsAndRunTheirLinesWithAPoint) {
    TViewerForm& v = Main();
    v.AllowImageOperations(true);
    struct Case {
        QAction* item;
        // Fills the dialog with the typed number and returns its field.
        std::function<VisualNumericEdit*(QDialog&, const char*)> fill;
        Entry comma, point;
    };
    const Case cases[] = {
        {v.ResizeMenu,
         [](QDialog& d, const char* typed) {
             auto& f = dynamic_cast<TResizeForm&>(d);
             TypeKeys(f.XFactor, typed);
             return f.XFactor;
         },
         {"1,5", "1,5", "resize 1.500000 1.500000"}, {"0.75", "0,75", "resize 0.750000 0.750000"}},
        {v.MeanMenu,
         [](QDialog& d, const char* typed) {
             auto& f = dynamic_cast<TRunningWinForm&>(d);
             TypeKeys(f.XSize, "3");
             TypeKeys(f.YSize, "3");
             f.HiBoostRadioButton->click();
             TypeKeys(f.HiBoost, typed);
             return f.HiBoost;
         },
         {"1,5", "1,5", "running_mean 3 3 highboost 1.50"}, {"2.25", "2,25", "running_mean 3 3 highboost 2.25"}},
        {v.BesselFFTfilterMenu,
         [](QDialog& d, const char* typed) {
             auto& f = dynamic_cast<TFftForm&>(d);
             TypeKeys(f.Filtersize, "5");
             f.HighPassRadioButton->click();
             TypeKeys(f.Offset, "2,5");
             TypeKeys(f.Scale, typed);
             return f.Scale;
         },
         {"0,5", "0,5", "bessel_fft 1 highpass 5 0.50 2.5"}, {"1.5", "1,5", "bessel_fft 1 highpass 5 1.50 2.5"}},
        {v.PixelArithmeticsMenuItem,
         [](QDialog& d, const char* typed) {
             auto& f = dynamic_cast<TPixelArithmeticForm&>(d);
             f.OperationsListBox->setCurrentRow(1);
             f.ScalarRadioButton->click();
             TypeKeys(f.Scalar, typed);
             EXPECT_EQ(Text(f.NormalizationScale), "1,0");
             return f.Scalar;
         },
         {"2,5", "2,5", "pixel_arithmetics add scalar 2.5 1.0 0.0"},
         {"0.25", "0,25", "pixel_arithmetics add scalar 0.25 1.0 0.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->text().toStdString());
        for (const Entry& e : {c.comma, c.point}) {
            SCOPED_TRACE(e.typed);
            SetImageMenuDialogRunner([&](QDialog& d) {
                d.show();
                EXPECT_EQ(Text(c.fill(d, e.typed)), e.shown);
                QTest::mouseClick(dynamic_cast<ParameterDialog&>(d).OkButton, Qt::LeftButton);
                EXPECT_FALSE(d.isVisible());
            });
            c.item->trigger();
            EXPECT_EQ(LastLogged().substr(0, std::string(e.logged).size()), e.logged) << LastLogged();
        }
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A decimal number with the separator sep anywhere in a text ("0,05"; "1, 2" is no number).
bool HasNumberWith(const std::string& text, char sep) {
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
        if (text[i] == sep && std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 1])))
            return true;
    return false;
}

// With the image shown and every tool window open, no field, readout, label
// or button shows a number with '.': the levers' gamma reset button reads
// "1,0" beside the gamma field's "1,49".
TEST_F(CommaLocale, NoFieldLabelOrButtonShowsANumberWithAPoint) {
    TViewerForm& v = Main();
    v.ExecuteCommand("set_pixelsize 0.05");
    v.ExecuteCommand("set_gamma 1.49");
    v.ExecuteCommand("statistics_win 10 10 40 60");
    v.ExecuteCommand("add_roi");
    v.ExecuteCommand("penetrameter_geometry 30 50 11 150 50 11");
    v.ExecuteCommand("penetrameter_ref_th 10 0.1");
    v.ExecuteCommand("penetrameter_mue 0.05 0.005");
    v.ExecuteCommand("add_roi");
    v.ProfilerMouseModeMenuItem->trigger();
    v.ExecuteCommand("profile_startend 10 10 200 150");
    v.ExecuteCommand("profile_markers 10 60");
    for (QAction* item : {v.LeversPanelMenuItem, v.PixelsizeMenuItem, v.RoiListMenuItem, v.TextConsoleMenuItem,
                          v.MetaInfoMenuItem})
        if (!item->isChecked()) item->trigger();
    Windows().calibrator->show();
    Windows().profiler->ProfilePlotPaintBox->grab();
    QApplication::processEvents();
    EXPECT_EQ(Windows().levers->G1Button->text().trimmed().toStdString(), "1,0");
    EXPECT_EQ(Windows().levers->Gamma->text().toStdString(), "1,49");
    std::vector<QWidget*> windows = {&v};
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &v && w->isVisible()) windows.push_back(w);
    int texts = 0;
    for (QWidget* window : windows) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(window)) continue;
            QString text;
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                text = edit->text();
            else if (auto* label = qobject_cast<QLabel*>(w))
                text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                text = button->text();
            else
                continue;
            ++texts;
            EXPECT_FALSE(HasNumberWith(text.toStdString(), '.'))
                << window->windowTitle().toStdString() << ": " << w->metaObject()->className() << " "
                << w->objectName().toStdString() << " \"" << text.toStdString() << "\"";
        }
    }
    EXPECT_GT(texts, 50);
}

bool HasCommaNumber(const std::string& text) { return HasNumberWith(text, ','); }

// What the user reads shows ',' (the readouts, the status bar and the ROI
// table the user copies); what the program writes keeps '.': the dataset,
// the settings file, a reply and the batch job made from the log.
TEST_F(CommaLocale, ReadoutsAndTheRoiTableShowACommaWhileFilesRepliesAndTheBatchJobKeepAPoint) {
    TViewerForm& v = Main();
    v.PixelsizeMenuItem->trigger();
    TypeKeys(Windows().pixel_size->PixelSize, "0,05");
    v.LeversPanelMenuItem->trigger();
    TypeKeys(Windows().levers->KeepArea, "50.5");
    TypeKeys(Windows().levers->Gamma, "0,8");
    v.ExecuteCommand("statistics_win 10 10 40 60");
    for (const VisualFloat* readout : {Windows().statistics->Std, Windows().statistics->MeanToStd}) {
        const std::string shown = readout->text().toStdString();
        EXPECT_NE(shown.find(','), std::string::npos) << shown;
        EXPECT_EQ(shown.find('.'), std::string::npos) << shown;
    }
    v.ExecuteCommand("add_roi");
    v.ExecuteCommand("penetrameter_geometry 30 50 11 150 50 11");
    v.ExecuteCommand("penetrameter_ref_th 10 0.1");
    TypeKeys(Windows().penetrameter->AttenuationCoefficient, "0,05");
    TypeKeys(Windows().penetrameter->AttenuationCoefficientPrecision, "0.005");

    EXPECT_EQ(v.StatusPanel2->text().toStdString(), "  pixel: 0,05 mm     ");
    const std::string value = Windows().roi_list->Regions().GetRoiValue(Windows().roi_list->ActiveIndex());
    EXPECT_TRUE(HasCommaNumber(value)) << value;
    EXPECT_NE(Windows().roi_list->Model().ClipboardText().find(value), std::string::npos);

    v.SaveImageAs(dir.file("plate.tif"), 1);
    const std::string dataset = dir.file("plate.vms");
    v.ExecuteCommand("save_dataset_as \"" + dataset + "\"");
    std::string saved = testing_support::ReadFile(dataset);
    // The Value cell holds the text the table shows with '.', as every number in the file.
    std::string file_value = value;
    for (char& ch : file_value)
        if (ch == ',') ch = '.';
    EXPECT_NE(saved.find("roi_value=\"" + file_value + "\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("pixelsize=0.05"), std::string::npos) << saved;
    EXPECT_FALSE(HasCommaNumber(saved)) << saved;

    const std::string settings = testing_support::ReadFile(dir.file("settings.ini"));
    EXPECT_NE(settings.find("50.5"), std::string::npos) << settings;
    EXPECT_FALSE(HasCommaNumber(settings)) << settings;

    std::string reply;
    v.ExecuteCommand("sizeinfo", &reply);
    EXPECT_EQ(reply, "X:300, Y:200, Mem:0.1Mb");

    Windows().console->CopyToClipboardButton->click();
    const std::string job = QGuiApplication::clipboard()->text().toStdString();
    for (const char* line : {"set_pixelsize 0.05", "set_gamma 0.80", "penetrameter_mue 0.05 0.005"})
        EXPECT_NE(job.find(line), std::string::npos) << line << " in " << job;
    EXPECT_FALSE(HasCommaNumber(job)) << job;
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
