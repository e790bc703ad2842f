// What the file, image, LUT, calibration and pixel-arithmetic commands ask of
// the viewer. The main window implements it; the interpreter's tests fake it.
#pragma once

#include <string>

#include "foundation/regular_file.h"
#include "shell/image_state_operations.h"

namespace shell {

// The image state's part (clear, calibration, overlay discard, the lock) is
// declared in ImageStateOperations.
class FileOperations : public virtual ImageStateOperations {
public:
    virtual ~FileOperations() = default;

    // close: closes the main window as File > Exit does (the discard question decides).
    virtual void CloseMainWindow() = 0;
    virtual void AcquireImage() = 0;
    virtual void LoadImageFile(const std::string& name) = 0;
    virtual void LoadDataset(const std::string& name) = 0;
    // load opens its file once for both readers: the absolute name opened as
    // the loads open it (ubrix::io_error when it is no regular file; the name
    // then leaves the recent-data list), then read as a dataset, which raises
    // ubrix::format_mismatch with nothing changed when it holds none, or as an
    // image, each as the load by name does.
    virtual ubrix::RegularFile OpenFileToLoad(const std::string& name) = 0;
    virtual void LoadDataset(const ubrix::RegularFile& file) = 0;
    virtual void LoadImageFile(const ubrix::RegularFile& file) = 0;
    virtual void LoadOverlayMask(const std::string& name) = 0;
    virtual void EnableOverlayMask(bool show) = 0;
    // code: the format table's code of the save command.
    virtual void SaveImageAs(const std::string& name, int code) = 0;
    virtual void SaveDatasetAs(const std::string& name) = 0;
    // save_image_as / save_dataset_as without a name: the File menu's dialogs.
    virtual void ChooseSaveImageAs() = 0;
    virtual void ChooseSaveDatasetAs() = 0;
    virtual void AdjustPixels(const std::string& configuration) = 0;
    virtual void LoadLutByName(const std::string& name) = 0;
    virtual void ResetLutToLinear() = 0;
    virtual void ApplyLutToImage() = 0;
    virtual void PixelArithmetics(int operation, int operand_kind, float value, const std::string& image_name,
                                  float scale, float offset) = 0;
};

}  // namespace shell
