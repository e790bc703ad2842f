/*
 * Restores the stored defaults, keeps one of three operand kinds chosen, judges the image name and
 * decides whether Ok may close the dialog. Values set by code go through Set, which keeps number
 * and text together; typed ones arrive from the form as a pair. Choose is the single place where
 * the operand changes, and its flag governs which fields are enabled.
 */
#include "viewer/dialogs/pixel_arithmetic_model.h"

#include "foundation/constants.h"
#include "foundation/text_helpers.h"
#include "platform/dialog_service.h"
#include "platform/ui_locale.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "shell/pixel_operation_words.h"
#include "shell/quote_file_name.h"

namespace dialogs {

namespace {

// Captions and pattern lists alternate, separated by bars, giving two filters. The adjacent
// literals join without a gap, so the split pattern reads *.ascii.
const char* const kImageFilter =
    "All known image formats|*.tif;*.tiff;*.vff;*.fld;*.dcm;*.xml;*.im;*.dba;*.his;*.dig;*.lmg;*.xyz;*.png;*.bmp;*."
    "ascii|All files (*.*)|*.*";

}  // namespace

PixelArithmeticModel::PixelArithmeticModel(Registrator* settings) : settings_(settings) {
    // A field with no stored value keeps this undefined number and an empty text.
    for (Field* f : {&Scalar, &Sigma, &NormalizationScale, &NormalizationOffset}) f->number.Value = UndefinedFloat;
    int v;
    // A stored index outside the word list becomes -1, so no operation is selected.
    if (settings_ && settings_->FetchInt("pixel_arithmetics_operation", &v))
        operation = v >= 0 && v < int(PixelOperationWords.size()) ? v : -1;
    // The range is tested before the cast because only 0 to 2 name an operand. A stored 0 equals
    // the default, so Choose returns early and all value fields stay enabled; a stored 1 leaves
    // just the name and Browse enabled.
    if (settings_ && settings_->FetchInt("pixel_arithmetics_2nd_operand_type", &v) && v >= 0 && v <= 2)
        Choose(Operand(v));
    Fetch("pixel_arithmetics_2nd_operand_scalar", Scalar);
    if (settings_) settings_->FetchString("pixel_arithmetics_2nd_operand_image", &ImageName);
    Fetch("pixel_arithmetics_2nd_operand_stdev", Sigma);
    // Scale 1 and offset 0 leave a result unchanged, which makes them neutral starting values.
    float scale = 1, offset = 0;
    if (settings_) {
        settings_->FetchFloat("pixel_arithmetics_normalization_scale", &scale);
        settings_->FetchFloat("pixel_arithmetics_normalization_offset", &offset);
    }
    Set(NormalizationScale, scale);
    Set(NormalizationOffset, offset);
}

// An equal value returns early, so the existing text is not reformatted.
void PixelArithmeticModel::Set(Field& field, float value) {
    if (field.number.Value == value) return;
    field.number.Value = value;
    field.text = field.number.UpdateText(platform::UiDecimalSeparator());
}

void PixelArithmeticModel::Fetch(const char* name, Field& field) {
    float v;
    if (settings_ && settings_->FetchFloat(name, &v)) Set(field, v);
}

void PixelArithmeticModel::Choose(Operand chosen) {
    // Choosing the current operand again leaves rule_ran_ alone, and with it the initial enabling.
    if (chosen == operand) return;
    operand = chosen;
    rule_ran_ = true;
}

void PixelArithmeticModel::OnImageNameEditEnter() {
    Choose(Operand::Image);
    image_name_colours = NameColours::Editing;
}

void PixelArithmeticModel::OnImageNameEditExit() {
    // An empty name counts as not yet given and is not marked; OnOkClick still refuses it when the
    // image is the operand.
    image_name_colours = ImageName.empty() || IsExistingFile(ImageName) ? NameColours::Normal : NameColours::Invalid;
}

void PixelArithmeticModel::OnBrowseButtonClick() {
    // The operand changes before the file dialog opens, so it stays Image even if that dialog is
    // cancelled.
    Choose(Operand::Image);
    const std::string file =
        platform::Dialogs().OpenFile(FolderOf(ImageName), platform::ParseFileFilters(kImageFilter));
    // An empty result leaves the name and its colours as they were.
    if (file.empty()) return;
    ImageName = file;
    // The name changed without the edit losing focus, so the check made on leaving is run here.
    OnImageNameEditExit();
}

void PixelArithmeticModel::OnRememberButtonClick() {
    if (!settings_) return;
    settings_->StoreInt("pixel_arithmetics_operation", operation);
    settings_->StoreInt("pixel_arithmetics_2nd_operand_type", int(operand));
    // An invalid number is skipped, so the value remembered earlier stays in the settings.
    if (Scalar.number.HasValidValue()) settings_->StoreFloat("pixel_arithmetics_2nd_operand_scalar", Scalar.number.Value);
    settings_->StoreString("pixel_arithmetics_2nd_operand_image", ImageName);
    if (Sigma.number.HasValidValue()) settings_->StoreFloat("pixel_arithmetics_2nd_operand_stdev", Sigma.number.Value);
}

bool PixelArithmeticModel::OnOkClick() {
    const char* failure = nullptr;
    // Only the chosen operand counts: with Random and a valid Sigma, an empty Scalar does not
    // matter.
    const bool given = (operand == Operand::Scalar && Scalar.number.HasValidValue()) ||
                       (operand == Operand::Image && !ImageName.empty()) ||
                       (operand == Operand::Random && Sigma.number.HasValidValue());
    if (operation < 0) {
        failure = "Please select an operation.";
    } else if (!given) {
        failure = "Please specify a second operand.";
    } else if (operand == Operand::Image && !IsExistingFile(ImageName)) {
        // A directory or a device is no image file: refused here, not later in the command.
        failure = "The image specified as the 2nd operand does not exist.";
    } else if (operand == Operand::Image && !shell::IsQuotableFileName(ImageName)) {
        failure = shell::kUnquotableFileNameMessage;
    } else if (!NormalizationScale.number.HasValidValue() || !NormalizationOffset.number.HasValidValue()) {
        failure = "Please specify a valid normalization.";
    }
    if (failure) {
        AppMessaging->Error(failure);
        return false;
    }
    // Reached only when each check has passed; confirmed() reports this flag, so a cancelled
    // dialog leaves it false.
    ok = true;
    return true;
}

}  // namespace dialogs
