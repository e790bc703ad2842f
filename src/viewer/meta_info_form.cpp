#include "viewer/meta_info_form.h"

TMetaInfoForm* MetaInfoForm = nullptr;

TMetaInfoForm::TMetaInfoForm() : ToolWindow("Meta Information", 480, 320) {}
void TMetaInfoForm::FillGrid() {}
void TMetaInfoForm::SavePlacement(Registrator*) {}
