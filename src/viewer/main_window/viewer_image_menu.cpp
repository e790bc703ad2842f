/*
 * Binds the Image menu's actions to the handlers in dialogs. A trigger builds a short-lived host
 * over the main window, through which the handler reaches the LUT question, the command road, the
 * settings and the image's dimensions. When a handler asks for a parameter dialog, the host
 * creates the form over the handler's model, places it and shows it modally. The runner and the
 * cursor query are slots shared by the whole process and read at the moment a dialog opens, so a
 * replacement has to be installed before that.
 */
#include "viewer/main_window/viewer_image_menu.h"

#include <QAction>
#include <QCursor>
#include <QDialog>
#include <QPoint>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "placement/window_placement.h"
#include "services/registrator.h"
#include "viewer/dialogs/fft_form.h"
#include "viewer/dialogs/image_menu_handlers.h"
#include "viewer/dialogs/image_menu_host.h"
#include "viewer/dialogs/los_removal_form.h"
#include "viewer/dialogs/pixel_arithmetic_form.h"
#include "viewer/dialogs/pixel_arithmetic_model.h"
#include "viewer/dialogs/pseudo_plast_form.h"
#include "viewer/dialogs/resize_form.h"
#include "viewer/dialogs/running_win_form.h"
#include "viewer/main_window/viewer_form.h"

namespace {

// The slot is a function-local static, built on first use, so it can be set from code that runs
// before main. It starts empty, which Run takes as "call exec()".
ImageMenuDialogRunner& Runner() {
    static ImageMenuDialogRunner runner;
    return runner;
}

CursorPositionQuery& CursorQuery() {
    static CursorPositionQuery query;
    return query;
}

// Holds only a reference to the form and lives on the stack of the trigger's lambda, so a handler
// must not keep it beyond its own return.
class ViewerImageMenuHost final : public dialogs::ImageMenuHost {
public:
    explicit ViewerImageMenuHost(TViewerForm& form) : form_(form) {}

    bool AskApplyLutFirst() override { return form_.AskApplyLutFirst(); }
    void ApplyLut() override {
        // The click handler throws when image operations are not allowed, before it issues any
        // command. ReportFailures turns that into an error box, so the exception does not reach
        // the dialog handler.
        form_.ReportFailures("Failed to convert image via current LUT due to the following error:\n\n",
                       [this] { form_.OnTransformViaCurrentLutClick(); });
    }
    viewer::CommandRoad& Road() override { return form_.Road(); }
    Registrator* Settings() override { return AppRegistrator; }
    unsigned ImageWidth() const override { return form_.image.width; }
    unsigned ImageHeight() const override { return form_.image.height; }

    void RunDialog(dialogs::ResizeModel& model) override { Run<TResizeForm>(model); }
    void RunDialog(dialogs::RunningWinModel& model) override { Run<TRunningWinForm>(model); }
    void RunDialog(dialogs::FftModel& model) override { Run<TFftForm>(model); }
    void RunDialog(dialogs::PseudoPlastModel& model) override { Run<TPseudoPlastForm>(model); }
    void RunDialog(dialogs::LosRemovalModel& model) override { Run<TLosRemovalForm>(model); }
    // The caller owns the returned model. The form is already destroyed by then, so whatever the
    // user entered has to be read from the model.
    std::unique_ptr<dialogs::PixelArithmeticFields> RunPixelArithmeticDialog() override {
        auto model = std::make_unique<dialogs::PixelArithmeticModel>(AppRegistrator);
        Run<TPixelArithmeticForm>(*model);
        return model;
    }

private:
    // The model must outlive the dialog, which works on it by reference. The result of exec() is
    // dropped, so the outcome travels through the model alone.
    template <class Form, class Model>
    void Run(Model& model) {
        // The form has the main window as its parent yet is deleted here first; Qt takes a deleted
        // child off its parent's list, so it is not deleted twice.
        std::unique_ptr<Form> dialog;
        try {
            // Chosen at compile time: a form whose constructor also accepts a Registrator gets the
            // settings store, the others get the three common arguments.
            if constexpr (std::is_constructible_v<Form, Model&, viewer::CommandRoad&, QWidget*, Registrator*>) {
                dialog = std::make_unique<Form>(model, form_.Road(), &form_, AppRegistrator);
            } else {
                dialog = std::make_unique<Form>(model, form_.Road(), &form_);
            }
        } catch (const std::bad_alloc&) {
            // Only running out of memory is reworded; any other exception from the form's
            // constructor passes through unchanged.
            throw std::runtime_error(dialogs::kDialogCreationFailed);
        }
        // The first pair of parentheses fetches the slot, the second calls the query in it.
        // Placement comes before showing, so the dialog opens at its final position.
        PlaceDialogAtCursor(dialog.get(), CursorQuery() ? CursorQuery()() : QCursor::pos());
        if (Runner()) {
            Runner()(*dialog);
        } else {
            dialog->exec();
        }
    }

    TViewerForm& form_;
};

}  // namespace

void SetImageMenuDialogRunner(ImageMenuDialogRunner runner) { Runner() = std::move(runner); }

void SetImageMenuCursorQuery(CursorPositionQuery query) { CursorQuery() = std::move(query); }

// Reads the action pointers now, so the menus must be built before this call. A second call would
// connect the items again and run each handler twice per click.
void ConnectImageMenu(TViewerForm& form) {
    using Item = dialogs::ImageMenuItem;
    const std::pair<QAction*, Item> items[] = {
        {form.EnhanceDetailsMenuItem, Item::EnhanceDetails},
        {form.ExtractDetailsMenuItem, Item::ExtractDetails},
        {form.IsoAdaptiveDetailsMenuItem, Item::IsoAdaptiveDetails},
        {form.AnisoAdaptiveDetailsMenuItem, Item::AnisoAdaptiveDetails},
        {form.BesselFFTfilterMenu, Item::BesselFft},
        {form.ConvolveMenu, Item::Convolve},
        {form.MeanMenu, Item::RunningMean},
        {form.MedianMenu, Item::RunningMedian},
        {form.PseudoPlastMenu, Item::PseudoPlast},
        {form.DiCPhotonsRemovalMenuItem, Item::SpotRemoval},
        {form.LosRemovalMenuItem, Item::LosRemoval},
        {form.Rotate180Menu, Item::Rotate180},
        {form.Rotate90CWMenu, Item::Rotate90CW},
        {form.Rotate90CCWMenu, Item::Rotate90CCW},
        {form.FlipHorisontalMenu, Item::FlipHorizontal},
        {form.FlipVerticalMenu, Item::FlipVertical},
        {form.ResizeMenu, Item::Resize},
    };
    TViewerForm* f = &form;
    for (const auto& [action, item] : items) {
        if (!action) continue;
        // The item is copied into the lambda because the array is gone by the time of a click.
        // Passing f as the context object makes Qt drop the connection when the form is destroyed.
        QObject::connect(action, &QAction::triggered, f, [f, item = item] {
            ViewerImageMenuHost host(*f);
            dialogs::OnImageMenuItemClick(host, item);
        });
    }
    if (form.AdjustPixelsMenuItem)
        QObject::connect(form.AdjustPixelsMenuItem, &QAction::triggered, f, [f] {
            ViewerImageMenuHost host(*f);
            dialogs::OnAdjustPixelsMenuItemClick(host);
        });
    if (form.PixelArithmeticsMenuItem)
        QObject::connect(form.PixelArithmeticsMenuItem, &QAction::triggered, f, [f] {
            ViewerImageMenuHost host(*f);
            dialogs::OnPixelArithmeticsMenuClick(host);
        });
}
