// The processing role of the command words on the main window: the image
// operations over a host made of the main window's image, display control,
// change notices, progress window, cursor and pixel size. Made per command;
// holds nothing of its own beyond one run.
#pragma once

#include <optional>

#include "viewer/operations/image_operations.h"
#include "viewer/operations/operation_host.h"
#include "viewer/widgets/wait_cursor.h"

class TViewerForm;

class ViewerOperationHost final : public operations::OperationHost {
public:
    explicit ViewerOperationHost(TViewerForm& form) : form_(form) {}

    bool ImageOperationsAllowed() const override;
    void AllowImageOperations(bool allow) override;
    ip::RasterImage<unsigned short>& Image() override;
    void ShowImage() override;
    void Notify(operations::ChangeNotice notice) override;
    std::unique_ptr<ubrix::ProgressInterface> CreateProgress() override;
    void ShowHourglass() override;
    void RestoreCursor() override;
    double GetPixelSize() const override;
    void SetPixelSize(double millimetres) override;
    void Warning(const std::string& text) override;
    ubrix::MessagingInterface* Messages() override;

private:
    TViewerForm& form_;
    std::optional<WaitCursor> hourglass_;
};

// The role the interpreter's processing words drive.
class ViewerProcessingRole {
public:
    explicit ViewerProcessingRole(TViewerForm& form) : host_(form), operations_(host_) {}
    shell::ProcessingOperations& Operations() { return operations_; }

private:
    ViewerOperationHost host_;
    operations::ImageOperations operations_;
};
