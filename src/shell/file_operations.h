// What the file, image, LUT, calibration and pixel-arithmetic commands ask of
// the viewer. The main window implements it; the interpreter's tests fake it.
#pragma once

#include <string>

namespace shell {

class FileOperations {
public:
    virtual ~FileOperations() = default;

    // close: closes the main window as File > Exit does (the discard question decides).
    virtual void CloseMainWindow() = 0;
    virtual void ClearImage() = 0;
    virtual void AcquireImage() = 0;
    virtual void LoadImageFile(const std::string& name) = 0;
    virtual void LoadDataset(const std::string& name) = 0;
    virtual void LoadOverlayMask(const std::string& name) = 0;
    virtual void EnableOverlayMask(bool show) = 0;
    virtual void DiscardOverlayMask() = 0;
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
    // Millimetres; 0 or less empties the value.
    virtual void SetPixelSize(float mm) = 0;
    virtual void SetBasicSpatialResolution(float mm) = 0;
    // clear and the saves refuse while a long image operation runs.
    virtual bool ImageOperationsAllowed() const = 0;
    // set_pixelsize and set_basicspatialresolution change the image's calibration.
    virtual void MarkImageModified() = 0;
    virtual void PixelArithmetics(int operation, int operand_kind, float value, const std::string& image_name,
                                  float scale, float offset) = 0;
};

}  // namespace shell
