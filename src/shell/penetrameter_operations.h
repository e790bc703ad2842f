// The densitometry role: what the penetrameter's words ask of the penetrameter
// window's model once the word has been logged and its arguments read and
// checked.
#pragma once

namespace shell {

class PenetrameterOperations {
public:
    virtual ~PenetrameterOperations() = default;
    // A region is bound; without one the words are not the penetrameter's.
    virtual bool HasBoundRegion() = 0;
    // Each turns the bound region into a densitometry region and writes the
    // values when the region is of another kind or a value differs; nothing
    // otherwise. A negative sigma is "not given": the stored one is kept.
    virtual void ApplyAttenuation(float mu, float mu_sigma) = 0;
    virtual void ApplyEstimationMode(bool on) = 0;
    // Centres may be UndefinedInt (unset); sizes are compared as read and
    // stored in their low 16 bits.
    virtual void ApplyGeometry(int ref_x, int ref_y, int ref_size, int mes_x, int mes_y, int mes_size) = 0;
    virtual void ApplyReferenceThickness(float thickness, float sigma) = 0;
    virtual void ApplyMeasuredThickness(float thickness, float sigma) = 0;
    virtual void ApplyOsd(bool on) = 0;
};

}  // namespace shell
