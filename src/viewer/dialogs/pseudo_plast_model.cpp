/*
 * Holds the limits, defaults and checks of the three numbers and turns them into a command's
 * argument text. The constructor sets limits and undefined values first and then fetches the
 * remembered ones over them.
 */
#include "viewer/dialogs/pseudo_plast_model.h"

#include <algorithm>
#include <cstdint>

#include "foundation/constants.h"
#include "viewer/dialogs/dialog_fields.h"

namespace dialogs {

PseudoPlastModel::PseudoPlastModel(Registrator* settings) : settings_(settings) {
    for (controls::EditableIntModel* f : {&XShift, &YShift}) {
        f->Min = -32767;
        f->Max = 32767;
        f->Value = UndefinedInt;
    }
    Offset.Min = 0;
    Offset.Max = 65535;
    Offset.Value = UndefinedInt;
    FetchField(settings_, "pseudoplast_xshift", XShift);
    FetchField(settings_, "pseudoplast_yshift", YShift);
    FetchField(settings_, "pseudoplast_gv_offset", Offset);
}

void PseudoPlastModel::SetImageLimits(unsigned width, unsigned height) {
    // Capping before the cast keeps a huge unsigned size from turning negative: 3000000000 becomes
    // 2147483647, whose negation also fits in 32 bits. Only the limits change here; the shift
    // values are left as they are.
    const auto limit = [](unsigned v) { return std::int32_t(std::min<unsigned>(v, INT32_MAX)); };
    XShift.Min = -limit(width);
    XShift.Max = limit(width);
    YShift.Min = -limit(height);
    YShift.Max = limit(height);
}

bool PseudoPlastModel::OnOkClick() {
    if (!XShift.HasValidValue() || !YShift.HasValidValue() || !Offset.HasValidValue()) return false;
    ok = true;
    return true;
}

void PseudoPlastModel::OnFormClose() {
    StoreValidField(settings_, "pseudoplast_xshift", XShift);
    StoreValidField(settings_, "pseudoplast_yshift", YShift);
    StoreValidField(settings_, "pseudoplast_gv_offset", Offset);
}

// The order is X shift, Y shift, offset: 3, -2 and 1000 give "3 -2 1000". One invalid field is
// enough to yield nothing.
std::optional<std::string> PseudoPlastModel::Arguments() const {
    if (!XShift.HasValidValue() || !YShift.HasValidValue() || !Offset.HasValidValue()) return std::nullopt;
    return std::to_string(XShift.Value) + " " + std::to_string(YShift.Value) + " " + std::to_string(Offset.Value);
}

}  // namespace dialogs
