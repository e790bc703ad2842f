// A failure that reaches a tool window's handler is shown once, with its own
// text, or as "some unknown error" when it is no std::exception; nothing
// passes on into the event loop. Each window is made outside the program with
// a region list, a road or a host of its own that fails on demand.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "support/test_support.h"
#include "viewer/core/command_road.h"
#include "viewer/crop/crop_form.h"
#include "viewer/display/glimmet.h"
#include "viewer/metainfo/meta_info_form.h"
#include "viewer/metainfo/meta_record_editor_form.h"
#include "viewer/penetrameter/penetrameter_form.h"
#include "viewer/profiler/pixelsize_calibrator.h"
#include "viewer/profiler/pixelsize_calibrator_form.h"
#include "viewer/profiler/profiler_form.h"
#include "viewer/profiler/profiler_plot_box.h"
#include "viewer/roi_list/region_access.h"
#include "viewer/statistics/statistics_form.h"
#include "viewer/widgets/main_window_parts.h"

using testing_support::RecordingDialogs;
using testing_support::TempDir;

namespace {

// What a handler meets: nothing, or the failure of one of the parties below.
using Failure = std::function<void()>;

// An empty Failure means no failure. Calling an empty std::function would itself throw
// std::bad_function_call, so it is tested first.
void FailIfSet(const Failure& failure) {
    if (failure) failure();
}

// A list of one region, index 0. Only Region() can fail; the setters drop what they are given, so
// a handler that gets past Region() leaves no trace here.
struct Regions : roi_list::RegionAccess {
    measurement::ROI roi;
    Failure failure;
    measurement::ROI* Region(int i) override {
        FailIfSet(failure);
        // An index other than 0 gets null.
        return i == 0 ? &roi : nullptr;
    }
    int ActiveIndex() const override { return 0; }
    void SetRoiValue(int, const std::string&) override {}
    void SetRoiValueNumber(int, float, const std::string&) override {}
    void SetRoiValuePair(int, float, const std::string&, float, const std::string&) override {}
    std::string GetRoiValue(int) const override { return ""; }
    void MarkDatasetModified() override {}
};

// Both ends of a command road in one object, so one failure field serves them. Only ExecuteCommand
// raises it.
struct RoadEnds : viewer::CommandRoad::Interpreter, viewer::CommandRoad::Mirror {
    Failure failure;
    bool ExecuteCommand(const std::string&, std::string*) override {
        FailIfSet(failure);
        // With no failure set, each command counts as executed and the string behind the pointer
        // is left untouched.
        return true;
    }
    void LogCommand(const std::string&, const std::string&, bool) override {}
    bool CategoryTicked(MirrorCategory) const override { return false; }
    void ForwardCommand(const std::string&, const std::string&) override {}
};

struct CalibratorHost : profiler::PixelsizeCalibratorHost {
    Failure failure;
    controls::EditableFloatModel editor;
    // Throws while the failure is set and otherwise reports no profile, so a calibration gets no
    // data either way.
    const measurement::Profile* ProfilerProfile() override {
        FailIfSet(failure);
        return nullptr;
    }
    controls::EditableFloatModel* PixelSizeEditor() override { return &editor; }
    void UpdatePixelSizeText() override {}
    void ApplyPixelSizeEditor() override {}
    void EnableDirectInput(bool) override {}
};

// The parties a window may be made with, each failing while its failure is set.
struct Parties {
    Regions regions;
    RoadEnds ends;
    // Built from ends, which must therefore stay declared above it: members are initialised in
    // declaration order. AppMessaging is dereferenced here, so it must be set before a Parties is
    // made.
    viewer::CommandRoad road{ends, ends, *AppMessaging};
    CalibratorHost calibrator;
    // Raised by the callback handed to the meta information window, not by one of the party
    // objects above.
    Failure dialog_failure;
    MainWindowParts Main() {
        MainWindowParts main;
        main.road = &road;
        return main;
    }
};

// Host stands for two parties, the calibrator's host and the meta information window's callback; a
// case uses one of them.
enum class Party { Regions, Road, Host };

// Runs a handler with the case's party failing, and only the handler.
using During = std::function<void(const std::function<void()>& handler)>;

// A window bound to region 0 of the parties' list, its handler run while the party fails.
template <class Form>
void Bound(Parties& p, const During& failing, void (*handler)(Form&)) {
    // The window is made and bound before failing sets the failure, and destroyed after it is
    // cleared, so only the handler meets it.
    Form form(p.regions, p.Main());
    form.SetRoi(0);
    failing([&] { handler(form); });
}

struct Case {
    const char* name;
    Party failing;
    // Makes the window and runs its handler through failing.
    void (*run)(Parties& parties, const During& failing);
};

// The lambdas capture nothing, which lets them convert to the plain function pointers in Case.
const Case kCases[] = {
    {"penetrameter, Mem", Party::Regions,
     [](Parties& p, const During& d) {
         Bound<TPenetrameterForm>(p, d, [](TPenetrameterForm& w) { w.MemButton->click(); });
     }},
    {"statistics, Mem", Party::Regions,
     [](Parties& p, const During& d) {
         Bound<TStatisticsForm>(p, d, [](TStatisticsForm& w) { w.MemButton->click(); });
     }},
    {"profiler, a box", Party::Regions,
     [](Parties& p, const During& d) {
         Bound<TProfilerForm>(p, d, [](TProfilerForm& w) { w.OSDCheckBox->toggle(); });
     }},
    {"profiler, the line a box issues", Party::Road,
     [](Parties& p, const During& d) {
         // The same click as in the case before, but here the region is read normally and the
         // failure comes from executing the command.
         Bound<TProfilerForm>(p, d, [](TProfilerForm& w) { w.OSDCheckBox->toggle(); });
     }},
    {"profiler, the plot", Party::Regions,
     [](Parties& p, const During& d) {
         Bound<TProfilerForm>(p, d, [](TProfilerForm& w) {
             w.ProfilePlotPaintBox->resize(400, 200);
             // grab() renders the widget at once, without it being shown, so the painting runs
             // inside the handler while the failure is set.
             w.ProfilePlotPaintBox->grab();
         });
     }},
    {"crop, the Crop button", Party::Road,
     [](Parties& p, const During& d) {
         // The image and the display are declared before the form that points to them, so they
         // outlive it.
         ip::RasterImage<unsigned short> image;
         image.resize(20, 10);
         Glimmet display(nullptr, [&p](const char* lead_in, const std::function<void()>& handler) {
             p.road.RunReported(lead_in, handler);
         });
         TCropForm form(p.Main());
         form.image = &image;
         form.display = &display;
         form.UpdateLimits();
         // The window 1, 1, 4, 5 is small enough to lie inside the 20 by 10 image.
         form.SetWindow(1, 1, 4, 5);
         d([&] { form.CropButton->click(); });
     }},
    {"pixel size calibrator", Party::Host,
     [](Parties& p, const During& d) {
         TPixelsizeCalibratorForm form(p.calibrator);
         d([&] { form.Calibrate(); });
     }},
    {"meta information, Add", Party::Host,
     [](Parties& p, const During& d) {
         // The form keeps a pointer to this list, so it is declared first and destroyed last.
         std::vector<ip::MetaPiece> records;
         TMetaInfoForm form([&p](TMetaRecordEditorForm&) { FailIfSet(p.dialog_failure); });
         form.meta_pieces = &records;
         form.FillGrid();
         d([&] { form.OnAddNewMetaCommand(); });
     }},
};

struct Kind {
    const char* name;
    Failure raise;
    const char* shown;
};

// An int does not derive from std::exception, so the second kind can be caught only by a handler
// for int or for everything.
const Kind kKinds[] = {
    {"std::exception", [] { throw std::runtime_error("refused by the test"); }, "refused by the test"},
    {"anything else", [] { throw 42; }, "some unknown error"},
};

TEST(ToolWindowFailures, EachIsShownOnceWithItsTextOrAsSomeUnknownError) {
    TempDir dir;
    // Set before the registrator is created, so that it finds the temporary settings path; the
    // final 1 overwrites a value already in the environment.
    setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
    CreateAppRegistrator();
    for (const Case& c : kCases) {
        for (const Kind& k : kKinds) {
            // Fresh for each pair of case and kind, so the boxes counted below belong to this run
            // alone. Declared before the parties, it also outlasts them and the window.
            RecordingDialogs dialogs;
            Parties parties;
            const auto fail = [&](const Failure& f) {
                switch (c.failing) {
                    case Party::Regions: parties.regions.failure = f; break;
                    case Party::Road: parties.ends.failure = f; break;
                    // Both host failures are set together; the one the case does not use has no
                    // effect.
                    case Party::Host: parties.calibrator.failure = parties.dialog_failure = f; break;
                }
            };
            // The failure is set just before the handler and emptied just after. An exception that
            // escapes the handler leaves through c.run and fails the test, so that needs no check
            // of its own.
            c.run(parties, [&](const std::function<void()>& handler) {
                fail(k.raise);
                handler();
                fail({});
            });
            std::vector<std::string> shown;
            for (const RecordingDialogs::Box& b : dialogs.boxes) {
                EXPECT_EQ(b.kind, platform::MessageKind::Error) << c.name << ", " << k.name;
                shown.push_back(b.text);
            }
            // Comparing whole lists checks the count along with the text: no box, or the same text
            // shown twice, differs from the one-element list.
            EXPECT_EQ(shown, std::vector<std::string>{k.shown}) << c.name << ", " << k.name;
        }
    }
    // Reached after the loops, when the windows and roads of each run are already destroyed.
    DeleteAppRegistrator();
    unsetenv("VUMA_SETTINGS_FILE");
}

}  // namespace
