// The meta information window over the viewed image's metadata records.
#pragma once

#include <vector>

#include "foundation/image.h"
#include "viewer/tool_window.h"

class Registrator;

// Meta information window over the viewed image's metadata records.
class TMetaInfoForm : public ToolWindow {
public:
    TMetaInfoForm();
    void FillGrid();
    void SavePlacement(Registrator* store);

    std::vector<ip::MetaPiece>* meta_pieces = nullptr;
    bool metadata_modified = false;
};

extern TMetaInfoForm* MetaInfoForm;
