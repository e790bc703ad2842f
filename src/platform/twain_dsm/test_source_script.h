// The script of the stand-in manager's test source: what images it delivers
// and how it behaves, plus the log of the calls it received. Tests link the
// manager library and set the script before an acquisition.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/twain_dsm/twain.h"

namespace twain_stand_in {

// What the source's own dialog does once the source is enabled.
enum class UiAction : std::uint8_t {
    None,   // wait for the user's Scan or Close button
    Scan,   // announce an image at once (MSG_XFERREADY)
    Close,  // ask to be closed at once (MSG_CLOSEDSREQ)
};

struct TestImage {
    std::int32_t width = 4;
    std::int32_t length = 3;
    std::int16_t bits_per_pixel = 16;
    std::int16_t samples_per_pixel = 1;
    std::int16_t pixel_type = TWPT_GRAY;
    std::uint16_t planar = 0;
    // What the source sends; TWCP_NONE instead when the program asks for it
    // and the source accepts that request.
    std::uint16_t compression = TWCP_NONE;
    // Chunky rows of BytesPerRow bytes each; empty: a generated pattern.
    std::vector<std::uint8_t> data;
};

struct TestSourceScript {
    std::vector<TestImage> images{TestImage{}};  // the pending images, in order
    std::uint32_t rows_per_block = 1;
    UiAction ui_action = UiAction::Scan;
    bool accepts_uncompressed = true;   // honours ICAP_COMPRESSION TWCP_NONE
    bool enable_checkstatus = false;    // answers MSG_ENABLEDS with TWRC_CHECKSTATUS
    bool refuse_transfers = false;      // fails every image transfer, staying ready
    bool xferdone_on_last_block = true; // else the last block is TWRC_SUCCESS and an empty TWRC_XFERDONE follows
    std::uint32_t bytes_per_row = 0;    // 0: the row's natural size
    std::uint32_t extra_rows_last_block = 0;  // rows the last block claims beyond the image
    std::uint32_t stop_after_rows = 0;        // TWRC_XFERDONE after this many rows (0: the whole image)
    int cancel_image = -1;                    // the memory transfer of this pending image answers TWRC_CANCEL
};

struct Triplet {
    bool to_source;  // false: a call of the manager itself
    TW_UINT32 dg;
    TW_UINT16 dat;
    TW_UINT16 msg;
    TW_UINT16 rc;
};

struct TestSourceLog {
    std::vector<Triplet> calls;  // every call except DAT_EVENT (there is one per Qt event)
    int lost_calls = 0;          // calls the log had no memory to record
    int compression_requests = 0;
    int xfer_mech = -1;          // last ICAP_XFERMECH set, -1 none
    int ui_shown = 0;            // times the source's dialog was shown
};

// Replaces the script and clears the log; takes effect at the next MSG_OPENDS.
void ConfigureTestSource(const TestSourceScript& script);
const TestSourceLog& Log();
int CountCalls(TW_UINT16 dat, TW_UINT16 msg);
std::string DefaultSourceName();

// The natural row size of an image of the script.
std::uint32_t NaturalBytesPerRow(const TestImage& image);

}  // namespace twain_stand_in
