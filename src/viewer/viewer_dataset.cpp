// Reading and writing datasets.
#include <stdexcept>

#include "viewer/viewer_form.h"

void TViewerForm::LoadDataset(const std::string&) { throw std::runtime_error("Command not available yet."); }
void TViewerForm::SaveDatasetAs(const std::string&) { throw std::runtime_error("Command not available yet."); }
