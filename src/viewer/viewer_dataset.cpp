// Reading and writing datasets.
#include <stdexcept>

#include "foundation/exceptions.h"
#include "viewer/viewer_form.h"

// Until the dataset reader exists no file is a dataset, so `load` goes on to the image readers.
void TViewerForm::LoadDataset(const std::string&) { throw ubrix::format_mismatch("Not a dataset."); }
void TViewerForm::SaveDatasetAs(const std::string&) { throw std::runtime_error("Command not available yet."); }
