/*
 * Turns the text after a penetrameter word into numbers or a truth value and passes them to the
 * densitometry role. One table ties each word to its help tail and its handler; the interpreter's
 * rows and the help section both come from it, so a new row serves both. Each handler reads and
 * checks first and calls the role last, so a refusal leaves the region untouched.
 */
#include "shell/penetrameter_commands.h"

#include <stdexcept>

#include "foundation/constants.h"
#include "foundation/text_helpers.h"
#include "shell/command_args.h"

namespace shell {

const char* const kInvalidValueSpecified = "Invalid value specified.";

namespace {

const char* const kInvalidTruthSpecified = "Invalid argument specified.";

// A value and its optional sigma; what is not read keeps its default. A
// number that is not finite is refused: it would reach the window's fields
// and the saved dataset.
void ScanValueAndSigma(const std::string& args, float default_value, float* value, float* sigma) {
    *value = default_value;
    *sigma = -1.0f;
    ArgumentFields fields(args, kInvalidValueSpecified);
    // The sigma is tried only once a value was read, so a lone number is the value: "0.5" gives
    // 0.5 and -1, and the role takes the negative sigma as "not given" and keeps the stored one.
    if (fields.Float(*value)) fields.Float(*sigma);
}

void Attenuation(PenetrameterOperations& penetrameter, const std::string& args) {
    float mu, sigma;
    ScanValueAndSigma(args, 0, &mu, &sigma);
    if (!(mu >= 0)) throw std::invalid_argument(kInvalidValueSpecified);  // negative or NaN
    penetrameter.ApplyAttenuation(mu, sigma);
}

void EstimationMode(PenetrameterOperations& penetrameter, const std::string& args) {
    penetrameter.ApplyEstimationMode(ParsePenetrameterTruth(args));
}

void Geometry(PenetrameterOperations& penetrameter, const std::string& args) {
    // Fields that are missing at the end keep these defaults: "10 20 5" gives the reference point
    // and its size, and leaves the second centre unset with size 0.
    int v[6] = {UndefinedInt, UndefinedInt, 0, UndefinedInt, UndefinedInt, 0};
    ScanFiniteInts(args, v, kInvalidValueSpecified);
    penetrameter.ApplyGeometry(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void ReferenceThickness(PenetrameterOperations& penetrameter, const std::string& args) {
    float t, sigma;
    ScanValueAndSigma(args, 0, &t, &sigma);
    penetrameter.ApplyReferenceThickness(t, sigma);
}

void MeasuredThickness(PenetrameterOperations& penetrameter, const std::string& args) {
    float t, sigma;
    ScanValueAndSigma(args, 0, &t, &sigma);
    penetrameter.ApplyMeasuredThickness(t, sigma);
}

void Osd(PenetrameterOperations& penetrameter, const std::string& args) {
    penetrameter.ApplyOsd(ParsePenetrameterTruth(args));
}

// In the order the words are compared and listed in help.
const PenetrameterWordRow kWords[] = {
    {"penetrameter_mue", " <effective_linear_absorption_k> [<absorption_k_precision>]\r\n", Attenuation},
    {"penetrameter_mue_estimation", " true|false\r\n", EstimationMode},
    {"penetrameter_geometry", " <ref_x> <ref_y> <ref_size> <mes_x> <mes_y> <mes_size>\r\n", Geometry},
    {"penetrameter_ref_th", " <thickness_at_ref_point> [ref_thickness_precision]\r\n", ReferenceThickness},
    {"penetrameter_mes_th", " <thickness_at_mes_point> [mes_thickness_precision]\r\n", MeasuredThickness},
    {"penetrameter_osd", " true|false\r\n", Osd},
};

}  // namespace

std::span<const PenetrameterWordRow> PenetrameterWordRows() { return kWords; }

const std::string& PenetrameterHelpSection() {
    // Built from the table on the first call and kept for the program's life, so the returned
    // reference stays valid.
    static const std::string text =
        ToolHelpSection<PenetrameterOperations>("\r\n# Densitometry (penetrameter):\r\n", kWords);
    return text;
}

bool ParsePenetrameterTruth(const std::string& args) {
    // The comparison is exact: "True", "1" and an empty argument are all refused, while text after
    // the first token is ignored.
    const std::string word = SplitFirstToken(args, nullptr);
    if (word == "true") return true;
    if (word == "false") return false;
    throw std::invalid_argument(kInvalidTruthSpecified);
}

}  // namespace shell
