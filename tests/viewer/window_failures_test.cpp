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
#include "viewer/main_window/main_window_parts.h"
#include "viewer/metainfo/meta_info_form.h"
#include "viewer/metainfo/meta_record_editor_form.h"
#include "viewer/penetrameter/penetrameter_form.h"
#include "viewer/profiler/pixelsize_calibrator.h"
#include "viewer/profiler/pixelsize_calibrator_form.h"
#include "viewer/profiler/profiler_form.h"
#include "viewer/profiler/profiler_plot_box.h"
#include "viewer/roi_list/region_access.h"
#include "viewer/statistics/statistics_form.h"

using testing_support::RecordingDialogs;
using testing_support::TempDir;

namespace {

// What a handler meets: nothing, or the failure of one of the parties below.
using Failure = std::function<void()>;

void FailIfSet(const Failure& failure) {
    if (failure) failure();
}

struct Regions : roi_list::RegionAccess {
    measurement::ROI roi;
    Failure failure;
    measurement::ROI* Region(int i) override {
        FailIfSet(failure);
        return i == 0 ? &roi : nullptr;
    }
    int ActiveIndex() const override { return 0; }
    void SetRoiValue(int, const std::string&) override {}
    void SetRoiValueNumber(int, float, const std::string&) override {}
    void SetRoiValuePair(int, float, const std::string&, float, const std::string&) override {}
    std::string GetRoiValue(int) const override { return ""; }
    void MarkDatasetModified() override {}
};

struct RoadEnds : viewer::CommandRoad::Interpreter, viewer::CommandRoad::Mirror {
    Failure failure;
    bool ExecuteCommand(const std::string&, std::string*) override {
        FailIfSet(failure);
        return true;
    }
    void LogCommand(const std::string&, const std::string&, bool) override {}
    bool CategoryTicked(MirrorCategory) const override { return false; }
    void ForwardCommand(const std::string&, const std::string&) override {}
};

struct CalibratorHost : profiler::PixelsizeCalibratorHost {
    Failure failure;
    controls::EditableFloatModel editor;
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
    viewer::CommandRoad road{ends, ends, *AppMessaging};
    CalibratorHost calibrator;
    Failure dialog_failure;
    MainWindowParts Main() {
        MainWindowParts main;
        main.road = &road;
        return main;
    }
};

enum class Party { Regions, Road, Host };

struct Case {
    const char* name;
    Party failing;
    // Makes the window and runs the handler, with the party failing only for the handler.
    void (*run)(Parties& parties, const std::function<void(bool)>& failing);
};

const Case kCases[] = {
    {"penetrameter, Mem", Party::Regions,
     [](Parties& p, const std::function<void(bool)>& failing) {
         TPenetrameterForm form(p.regions, p.Main());
         form.SetRoi(0);
         failing(true);
         form.MemButton->click();
         failing(false);
     }},
    {"statistics, Mem", Party::Regions,
     [](Parties& p, const std::function<void(bool)>& failing) {
         TStatisticsForm form(p.regions, p.Main());
         form.SetRoi(0);
         failing(true);
         form.MemButton->click();
         failing(false);
     }},
    {"profiler, a box", Party::Regions,
     [](Parties& p, const std::function<void(bool)>& failing) {
         TProfilerForm form(p.regions, p.Main());
         form.SetRoi(0);
         failing(true);
         form.OSDCheckBox->toggle();
         failing(false);
     }},
    {"profiler, the line a box issues", Party::Road,
     [](Parties& p, const std::function<void(bool)>& failing) {
         TProfilerForm form(p.regions, p.Main());
         form.SetRoi(0);
         failing(true);
         form.OSDCheckBox->toggle();
         failing(false);
     }},
    {"profiler, the plot", Party::Regions,
     [](Parties& p, const std::function<void(bool)>& failing) {
         TProfilerForm form(p.regions, p.Main());
         form.SetRoi(0);
         form.ProfilePlotPaintBox->resize(400, 200);
         failing(true);
         form.ProfilePlotPaintBox->grab();
         failing(false);
     }},
    {"pixel size calibrator", Party::Host,
     [](Parties& p, const std::function<void(bool)>& failing) {
         TPixelsizeCalibratorForm form(p.calibrator);
         failing(true);
         form.Calibrate();
         failing(false);
     }},
    {"meta information, Add", Party::Host,
     [](Parties& p, const std::function<void(bool)>& failing) {
         std::vector<ip::MetaPiece> records;
         TMetaInfoForm form([&p](TMetaRecordEditorForm&) { FailIfSet(p.dialog_failure); });
         form.meta_pieces = &records;
         form.FillGrid();
         failing(true);
         form.OnAddNewMetaCommand();
         failing(false);
     }},
};

struct Kind {
    const char* name;
    Failure raise;
    const char* shown;
};

const Kind kKinds[] = {
    {"std::exception", [] { throw std::runtime_error("refused by the test"); }, "refused by the test"},
    {"anything else", [] { throw 42; }, "some unknown error"},
};

TEST(ToolWindowFailures, EachIsShownOnceWithItsTextOrAsSomeUnknownError) {
    TempDir dir;
    setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
    CreateAppRegistrator();
    for (const Case& c : kCases) {
        for (const Kind& k : kKinds) {
            RecordingDialogs dialogs;
            Parties parties;
            const auto failing = [&](bool on) {
                const Failure f = on ? k.raise : Failure();
                switch (c.failing) {
                    case Party::Regions: parties.regions.failure = f; break;
                    case Party::Road: parties.ends.failure = f; break;
                    case Party::Host: parties.calibrator.failure = parties.dialog_failure = f; break;
                }
            };
            c.run(parties, failing);
            std::vector<std::string> shown;
            for (const RecordingDialogs::Box& b : dialogs.boxes) {
                EXPECT_EQ(b.kind, platform::MessageKind::Error) << c.name << ", " << k.name;
                shown.push_back(b.text);
            }
            EXPECT_EQ(shown, std::vector<std::string>{k.shown}) << c.name << ", " << k.name;
        }
    }
    DeleteAppRegistrator();
    unsetenv("VUMA_SETTINGS_FILE");
}

}  // namespace
