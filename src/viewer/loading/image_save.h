// The order of a save of the viewed image: refused while another image
// operation runs, holding image operations off while the writer works (its
// progress window runs events), and what a save records afterwards.
#pragma once

#include <string>

// What a save needs from the window that owns the image.
class ImageSaveHost {
public:
    virtual ~ImageSaveHost() = default;
    virtual bool ImageOperationsAllowed() = 0;
    virtual void AllowImageOperations(bool allow) = 0;
    // Writes the viewed image to name in the format of code.
    virtual void WriteImage(const std::string& name, int format_code) = 0;
    // The saved file becomes the image's file and the image counts as saved.
    virtual void RecordSavedImage(const std::string& name) = 0;
};

// The 16-bit formats keep every value, so the file stands for the image; the
// 8-bit BMP exports do not.
bool SaveKeepsAllValues(int format_code);

// Raises ubrix::invalid_operation while image operations are not allowed;
// the writer's failures pass on with the hold released.
void SaveImageThrough(ImageSaveHost& host, const std::string& name, int format_code);
