/*
 * Lets image operations work on the main form through a host interface: requests for the image,
 * the permission flag, the pixel size and change notices go to the form, while the wait cursor is
 * held here. The form is kept by reference, so it must outlive the host.
 */
#include "viewer/main_window/viewer_processing.h"

#include <stdexcept>

#include "platform/dialog_service.h"
#include "services/messaging.h"
#include "services/progress_in_window.h"
#include "viewer/display/glimmet.h"
#include "viewer/main_window/viewer_form.h"

bool ViewerOperationHost::ImageOperationsAllowed() const { return form_.ImageOperationsAllowed(); }

void ViewerOperationHost::AllowImageOperations(bool allow) { form_.AllowImageOperations(allow); }

ip::RasterImage<unsigned short>& ViewerOperationHost::Image() { return form_.image; }

void ViewerOperationHost::ShowImage() {
    if (form_.display) form_.display->SetImage(&form_.image);
}

// There is no default branch, so a notice added to the enum does nothing until it gets a case
// here.
void ViewerOperationHost::Notify(operations::ChangeNotice notice) {
    switch (notice) {
        case operations::ChangeNotice::PixelValues: form_.OnPixelValuesChanged(); break;
        case operations::ChangeNotice::Geometry: form_.OnImageGeometryChanged(); break;
        case operations::ChangeNotice::Replaced: form_.OnImageReplaced(); break;
    }
}

// Callers must accept a null result.
std::unique_ptr<ubrix::ProgressInterface> ViewerOperationHost::CreateProgress() {
    try {
        return std::make_unique<ProgressInterfaceInWindow>(&form_);
    } catch (const std::exception&) {
        return nullptr;  // the computation runs without reports
    }
}

// A second call replaces the cursor object instead of stacking another, so one RestoreCursor ends
// it.
void ViewerOperationHost::ShowHourglass() { hourglass_.emplace(); }

void ViewerOperationHost::RestoreCursor() { hourglass_.reset(); }

double ViewerOperationHost::GetPixelSize() const { return form_.GetPixelSize(); }

void ViewerOperationHost::SetPixelSize(double millimetres) { form_.SetPixelSize(float(millimetres)); }

void ViewerOperationHost::Warning(const std::string& text) {
    platform::Dialogs().Show(platform::MessageKind::Warning, text);
}

ubrix::MessagingInterface* ViewerOperationHost::Messages() { return AppMessaging; }
