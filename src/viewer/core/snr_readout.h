// Which line SNRs the status bar's pixel readout shows (the View menu's SNR items).
#pragma once

namespace viewer {

enum class SnrReadout : unsigned char {
    None,
    Larger,   // the larger of the horizontal and vertical SNR
    Smaller,  // the smaller
    Both,
};

}  // namespace viewer
