// Acquisition from the stand-in manager's test source, offscreen: depths,
// refusals, questions, pending images, odd blocks, interruption, close request.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "image_input/twain/acquire.h"
#include "platform/twain_dsm/test_source_script.h"
#include "support/test_support.h"
#include "image_input/twain/twain_test_util.h"

using twain_stand_in::ConfigureTestSource;
using twain_stand_in::CountCalls;
using twain_stand_in::TestImage;
using twain_stand_in::TestSourceScript;
using twain_test::Pixels;
using twain_test::RecordingSession;
using twain_test::ScriptedProgress;
using twain_test::Untouched;
using twain_test::Words;
using testing_support::RecordingDialogs;

namespace {

// The image starts as Untouched(), so a test can prove that a refused acquisition wrote nothing by
// comparing with a second Untouched(). The session is not handed the dialogs member, so an Outcome
// must exist before the acquisition whose boxes it collects.
struct Outcome {
    ip::RasterImage<unsigned short> image = Untouched();
    RecordingDialogs dialogs;
    std::vector<int> states;
    std::int8_t final_state = 0;
};

// One acquisition with a fresh session; answers feed the questions in order.
void Acquire(const TestSourceScript& script, Outcome& run, std::vector<platform::Answer> answers = {},
             ubrix::ProgressInterface* progress = nullptr) {
    // The script goes in before the session exists, so the source already follows it when the
    // session opens it.
    ConfigureTestSource(script);
    run.dialogs.answers = std::move(answers);
    // The hook is declared after the session it refers to and is therefore destroyed first.
    // Swapping the two lines would leave the hook with a dead session for a moment.
    RecordingSession session;
    twain_test::HookScope hook(session);
    session.Acquire(&run.image, progress);
    // Copied while the session is alive, since it ends with this function. final_state is thus the
    // state at the return of Acquire, before any work of the destructor.
    run.states = session.states;
    run.final_state = session.GetState();
}

std::vector<std::string> Texts(const RecordingDialogs& dialogs) {
    std::vector<std::string> texts;
    for (const auto& box : dialogs.boxes) texts.push_back(box.text);
    return texts;
}

// Assigning to images replaces the list a default script comes with, so exactly one image is
// pending. With the default of one row per block, a progress sink hears of each row separately,
// which the interruption and depth tests count on.
TestSourceScript OneImage(TestImage image, std::uint32_t rows_per_block = 1) {
    TestSourceScript script;
    script.images = {std::move(image)};
    script.rows_per_block = rows_per_block;
    return script;
}

// Sample count and pixel type keep the defaults of TestImage. The number of words is not checked
// against width x length. The odd block cases use that freedom: padded rows pass 8 words for a 3 x
// 2 image, short rows pass 4.
TestImage Grey16(std::int32_t width, std::int32_t length, std::vector<std::uint16_t> words) {
    TestImage image;
    image.width = width;
    image.length = length;
    image.bits_per_pixel = 16;
    image.data = Words(words);
    return image;
}

// The states in the order a new session enters them for one scanned image. After TRANSFERRING the
// walk goes straight back to SOURCE_ENABLED, without a second TRANSFER_READY, because no further
// image is pending. A session whose manager is already open skips the first two entries, so this
// list does not fit a second acquisition.
const std::vector<int> normal_walk = {TTwain::SOURCE_MANAGER_LOADED, TTwain::SOURCE_MANAGER_OPEN, TTwain::SOURCE_OPEN,
                                      TTwain::SOURCE_ENABLED,        TTwain::TRANSFER_READY,      TTwain::TRANSFERRING,
                                      TTwain::SOURCE_ENABLED,        TTwain::SOURCE_OPEN,         TTwain::SOURCE_MANAGER_OPEN};

// One pixel format with its source bytes and the grey values they must turn into. Formats wider
// than 8 bits per sample build their bytes through Words.
struct DepthCase {
    const char* name;
    std::int16_t bits_per_pixel;
    std::int16_t samples_per_pixel;
    std::int16_t pixel_type;
    std::vector<std::uint8_t> data;  // 3 x 2 pixels
    // One value per pixel, row after row. Three samples are reduced to one, so the 18 bytes of
    // rgb24 give 6 values here.
    std::vector<unsigned short> expected;
};

std::vector<DepthCase> DepthCases() {
    // Two traces from the colour rows: rgb24 100 + 101 + 103 = 304, and 304 / 3 is stored as 101;
    // rgb48 65535 + 0 + 1 = 65536, and 65536 / 3 is stored as 21845. A sum kept in 16 bits would
    // have wrapped to 0 in the second one.
    return {
        {"grey8", 8, 1, TWPT_GRAY, {0, 1, 127, 128, 254, 255}, {0, 1, 127, 128, 254, 255}},
        // 12-bit words are stored as they come, not scaled.
        {"grey12", 12, 1, TWPT_GRAY, Words({0, 1, 2048, 4095, 3000, 17}), {0, 1, 2048, 4095, 3000, 17}},
        {"grey16", 16, 1, TWPT_GRAY, Words({0, 1, 0x8000, 0xFFFF, 0x1234, 0xFEDC}), {0, 1, 0x8000, 0xFFFF, 0x1234, 0xFEDC}},
        // The mean of the three samples, truncated: 181 / 3 = 60, 5 / 3 = 1.
        {"rgb24",
         24,
         3,
         TWPT_RGB,
         {30, 60, 91, 255, 255, 255, 0, 0, 2, 1, 1, 1, 100, 101, 103, 2, 2, 1},
         {60, 255, 0, 1, 101, 1}},
        // The sum is taken in 32 bits: three times 65535 does not wrap.
        {"rgb48",
         48,
         3,
         TWPT_RGB,
         Words({1, 1, 2, 65535, 65535, 65535, 0, 0, 5, 65535, 0, 1, 300, 301, 302, 9, 9, 9}),
         {1, 65535, 1, 21845, 301, 9}},
    };
}

// Runs the same 3 x 2 image through a complete acquisition in five formats. It then checks four
// things apart from each other: the state walk, the stored pixels, the progress figures, and what
// the source logged.
TEST(TwainAcquire, EachDepthWalksTheStatesAndStoresGrey) {
    for (const DepthCase& c : DepthCases()) {
        SCOPED_TRACE(c.name);
        TestImage image;
        image.width = 3;
        image.length = 2;
        image.bits_per_pixel = c.bits_per_pixel;
        image.samples_per_pixel = c.samples_per_pixel;
        image.pixel_type = c.pixel_type;
        image.data = c.data;
        Outcome run;
        ScriptedProgress progress;
        Acquire(OneImage(image), run, {}, &progress);
        EXPECT_TRUE(run.dialogs.boxes.empty()) << (run.dialogs.boxes.empty() ? "" : run.dialogs.boxes[0].text);
        EXPECT_EQ(run.states, normal_walk);
        EXPECT_EQ(run.final_state, TTwain::SOURCE_MANAGER_OPEN);
        // The size is asserted before the pixels are compared, so a wrong size is reported as
        // such. A failing ASSERT leaves the whole test, so the formats after it are not run.
        ASSERT_EQ(run.image.width, 3u);
        ASSERT_EQ(run.image.height, 2u);
        EXPECT_EQ(Pixels(run.image), c.expected);
        // Untouched() carries a pixel size of 50, as the refusal test shows, so 0 proves that an
        // accepted image does not inherit the pixel size of the old one.
        EXPECT_EQ(run.image.pixel_size_x, 0.f);
        EXPECT_TRUE(run.image.metadata.empty());
        // One report before the rows and one per row; 12 bits count as one byte.
        const unsigned bytes = static_cast<unsigned>(c.bits_per_pixel / 8);
        // The integer division above makes 12 / 8 = 1, although each 12-bit sample arrives in a
        // 16-bit word. The grey12 total is therefore 6 while its data has 12 bytes. That affects
        // the progress figures alone, not the pixels.
        ASSERT_EQ(progress.reports.size(), 3u);
        EXPECT_EQ(progress.reports[0].line1, "Loading 3 x 2, " + std::to_string(c.bits_per_pixel) + " bpp, " +
                                                 std::to_string(c.samples_per_pixel) + " samples per pixel image");
        // For rgb24 the reports read 0, 9 and 18 of 18; for grey12 they read 0, 3 and 6 of 6. The
        // last one reaches its total, so a bar driven by these figures ends full.
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_EQ(progress.reports[i].done, bytes * 3 * i);
            EXPECT_EQ(progress.reports[i].total, bytes * 6);
        }
        EXPECT_EQ(twain_stand_in::Log().xfer_mech, TWSX_MEMORY);
        EXPECT_EQ(twain_stand_in::Log().ui_shown, 1);
    }
}

// A 5 x 7 image arrives in blocks of different heights. Three rows per block does not divide 7, so
// the last block is a partial one of a single row; seven puts the whole image into one block. The
// other two cases vary how the end of the transfer and the enabling are answered, and must give
// the same states and pixels.
TEST(TwainAcquire, BlocksOfSeveralRowsAndLateXferDoneFillTheImage) {
    std::vector<std::uint16_t> words(5 * 7);
    // The values run from 1000 to 1102 without a repeat, so a row stored in the wrong place or
    // twice shows up. Each is above 255, so losing the high byte would show too.
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(1000 + i * 3);
    struct Case {
        std::uint32_t rows_per_block;
        bool xferdone_on_last_block;
        bool enable_checkstatus;
    } cases[] = {{3, true, false}, {7, true, false}, {2, false, false}, {1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows_per_block);
        TestSourceScript script = OneImage(Grey16(5, 7, words), c.rows_per_block);
        script.xferdone_on_last_block = c.xferdone_on_last_block;
        script.enable_checkstatus = c.enable_checkstatus;
        Outcome run;
        Acquire(script, run);
        EXPECT_TRUE(run.dialogs.boxes.empty());
        EXPECT_EQ(run.states, normal_walk);
        EXPECT_EQ(Pixels(run.image), std::vector<unsigned short>(words.begin(), words.end()));
    }
}

// An image the session must turn down. An empty texts list means it is refused without any box, as
// for 32 bits.
struct RefusalCase {
    const char* name;
    TestImage image;
    bool accepts_uncompressed;
    std::vector<std::string> texts;
};

// The refusal has to come after the image description and before the first block. The test proves
// this by one reset of the pending transfers together with no memory transfer call at all.
TEST(TwainAcquire, RefusedImagesLeaveTheImageAndCancelTheTransfers) {
    // Starts from a default TestImage, which is acceptable as it stands, and changes just what the
    // case is about. A refusal can then be put down to that one property.
    auto with = [](auto change) {
        TestImage image;
        change(image);
        return image;
    };
    // The compressed case also needs accepts_uncompressed to be false. Otherwise the session would
    // ask for uncompressed data, get it and go on, as the next test shows. In the too large case
    // 70000 x 70000 is 4 900 000 000 pixels, more than 32 bits can count, whereas the 26800 x
    // 26800 of a later test is accepted.
    const RefusalCase cases[] = {
        {"planar", with([](TestImage& i) { i.planar = 1; }), true,
         {"ERROR: Can`t accept planar pixels (red plane, green plane, ...)"}},
        {"compressed", with([](TestImage& i) { i.compression = TWCP_PACKBITS; }), false,
         {"ERROR: Can`t accept compressed data"}},
        {"unknown width", with([](TestImage& i) { i.width = -1; }), true, {"ERROR: unknown image size"}},
        {"unknown length", with([](TestImage& i) { i.length = -1; }), true, {"ERROR: unknown image size"}},
        {"1 bit", with([](TestImage& i) { i.bits_per_pixel = 1; i.pixel_type = TWPT_BW; }), true,
         {"ERROR: B&W 1-BitsPerPixel images does not supported"}},
        {"32 bit", with([](TestImage& i) { i.bits_per_pixel = 32; }), true, {}},
        // More pixels than the image model holds.
        {"too large", with([](TestImage& i) { i.width = 70000; i.length = 70000; }), true,
         {"ERROR: unsupported image size"}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSourceScript script = OneImage(c.image);
        script.accepts_uncompressed = c.accepts_uncompressed;
        Outcome run;
        Acquire(script, run);
        EXPECT_EQ(Texts(run.dialogs), c.texts);
        EXPECT_EQ(Pixels(run.image), Pixels(Untouched()));
        // The pixel size is not part of Pixels(), so it is compared separately with the 50 that
        // Untouched() sets.
        EXPECT_EQ(run.image.pixel_size_x, 50.f);
        // The single reset discards what is still pending, which lets the session walk back down
        // to an open manager instead of being offered the refused image again.
        EXPECT_EQ(CountCalls(DAT_PENDINGXFERS, MSG_RESET), 1);
        EXPECT_EQ(CountCalls(DAT_IMAGEMEMXFER, MSG_GET), 0);
        EXPECT_EQ(run.final_state, TTwain::SOURCE_MANAGER_OPEN);
    }
}

// Counterpart of the compressed case above: the image names the same compression, but this source
// agrees to change it. One request is enough, and the image is then read as plain words without a
// box.
TEST(TwainAcquire, UncompressedDataIsRequestedOnceTheSourceIsOpen) {
    TestImage image = Grey16(2, 1, {5, 6});
    image.compression = TWCP_PACKBITS;  // the source's default, changeable
    Outcome run;
    Acquire(OneImage(image), run);
    EXPECT_TRUE(run.dialogs.boxes.empty());
    EXPECT_EQ(twain_stand_in::Log().compression_requests, 1);
    EXPECT_EQ(Pixels(run.image), (std::vector<unsigned short>{5, 6}));
}

// The answers are consumed in the order the questions are asked. The questions list holds those
// expected to appear, so it is shorter when an early No stops the checks.
struct QuestionCase {
    const char* name;
    std::int16_t bits_per_pixel;
    std::int16_t samples_per_pixel;
    std::int16_t pixel_type;
    std::vector<platform::Answer> answers;
    std::vector<std::string> questions;
    bool acquired;
};

TEST(TwainAcquire, QuestionsAnsweredYesGoOnAndNoRefuses) {
    using platform::Answer;
    const std::string grey = "WARNING: Grayscale image has SamplesPerPixel != 1. Process anyway?";
    const std::string non_grey8 = "WARNING: 8-BitsPerPixel image has non-grayscale type. Process anyway?";
    const std::string samples8 = "WARNING: 8-BitsPerPixel image has SamplesPerPixel != 1. Process anyway?";
    const std::string non_grey16 = "WARNING: non-grayscale image has 12 or 16 bpp. Process anyway?";
    const std::string samples24 = "WARNING: 24-BitsPerPixel image has SamplesPerPixel != 3. Process anyway?";
    const std::string samples48 = "WARNING: 48-BitsPerPixel image has SamplesPerPixel != 3. Process anyway?";
    // The sample count of a grey image is checked before the rules of its depth. That is why grey8
    // with 3 samples can raise two questions, the general one first. After a No to the first the
    // second must not appear, so that case lists one text.
    const QuestionCase cases[] = {
        {"grey16 3 samples yes", 16, 3, TWPT_GRAY, {Answer::Yes}, {grey}, true},
        {"grey16 3 samples no", 16, 3, TWPT_GRAY, {Answer::No}, {grey}, false},
        {"rgb8 yes", 8, 1, TWPT_RGB, {Answer::Yes}, {non_grey8}, true},
        {"rgb8 no", 8, 1, TWPT_RGB, {Answer::No}, {non_grey8}, false},
        // A grey 8-bit image with 3 samples is asked both questions.
        {"grey8 3 samples yes yes", 8, 3, TWPT_GRAY, {Answer::Yes, Answer::Yes}, {grey, samples8}, true},
        {"grey8 3 samples yes no", 8, 3, TWPT_GRAY, {Answer::Yes, Answer::No}, {grey, samples8}, false},
        {"grey8 3 samples no", 8, 3, TWPT_GRAY, {Answer::No}, {grey}, false},
        {"rgb12 yes", 12, 1, TWPT_RGB, {Answer::Yes}, {non_grey16}, true},
        {"rgb16 no", 16, 1, TWPT_RGB, {Answer::No}, {non_grey16}, false},
        {"rgb24 4 samples yes", 24, 4, TWPT_RGB, {Answer::Yes}, {samples24}, true},
        {"rgb24 4 samples no", 24, 4, TWPT_RGB, {Answer::No}, {samples24}, false},
        {"rgb48 4 samples yes", 48, 4, TWPT_RGB, {Answer::Yes}, {samples48}, true},
        {"rgb48 4 samples no", 48, 4, TWPT_RGB, {Answer::No}, {samples48}, false},
    };
    for (const QuestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No data is given and the values are not looked at. Acceptance is read from the new size
        // and the full state walk.
        TestImage image;
        image.width = 2;
        image.length = 2;
        image.bits_per_pixel = c.bits_per_pixel;
        image.samples_per_pixel = c.samples_per_pixel;
        image.pixel_type = c.pixel_type;
        Outcome run;
        Acquire(OneImage(image), run, c.answers);
        EXPECT_EQ(Texts(run.dialogs), c.questions);
        for (const auto& box : run.dialogs.boxes) EXPECT_EQ(box.buttons, platform::Buttons::YesNo);
        // Untouched() is 2 x 1 and the source image 2 x 2, so the width is the same either way.
        // Height and pixels tell a refused image from an accepted one.
        if (c.acquired) {
            EXPECT_EQ(run.image.width, 2u);
            EXPECT_EQ(run.image.height, 2u);
            EXPECT_EQ(run.states, normal_walk);
        } else {
            EXPECT_EQ(Pixels(run.image), Pixels(Untouched()));
            EXPECT_EQ(run.image.width, 2u);
            EXPECT_EQ(run.image.height, 1u);
        }
        EXPECT_EQ(run.final_state, TTwain::SOURCE_MANAGER_OPEN);
    }
}

// The source describes an image but fails the transfer itself. Such a source stays ready with the
// image still pending, so a session that simply tried again would loop without end. One transfer
// call followed by one reset shows that it gives up after the first failure.
TEST(TwainAcquire, ASourceThatKeepsRefusingTheTransferEnds) {
    TestSourceScript script = OneImage(Grey16(4, 3, std::vector<std::uint16_t>(12, 5)));
    script.refuse_transfers = true;
    Outcome run;
    Acquire(script, run);
    EXPECT_TRUE(run.dialogs.boxes.empty());
    EXPECT_EQ(CountCalls(DAT_IMAGEMEMXFER, MSG_GET), 1);
    EXPECT_EQ(CountCalls(DAT_PENDINGXFERS, MSG_RESET), 1);
    EXPECT_EQ(run.final_state, TTwain::SOURCE_MANAGER_OPEN);
    // Accepted by ImageInfo, then nothing delivered: the new size, all zero.
    ASSERT_EQ(run.image.width, 4u);
    // The source's own pixels are 5, so zeros show both that nothing was delivered and that the
    // new image was cleared when it took its size.
    EXPECT_EQ(Pixels(run.image), std::vector<unsigned short>(12, 0));
}

// The second image differs from the first in size and value, so overwriting the result would be
// seen at once. Its description is still requested, hence two DAT_IMAGEINFO calls. MSG_ENDXFER
// closes the first image, and MSG_RESET drops the second before it replaces anything.
TEST(TwainAcquire, TwoPendingImagesKeepTheFirst) {
    TestSourceScript script;
    script.images = {Grey16(3, 2, {1, 2, 3, 4, 5, 6}), Grey16(5, 4, std::vector<std::uint16_t>(20, 99))};
    Outcome run;
    Acquire(script, run);
    EXPECT_TRUE(run.dialogs.boxes.empty());
    ASSERT_EQ(run.image.width, 3u);
    ASSERT_EQ(run.image.height, 2u);
    EXPECT_EQ(Pixels(run.image), (std::vector<unsigned short>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(CountCalls(DAT_IMAGEINFO, MSG_GET), 2);
    EXPECT_EQ(CountCalls(DAT_PENDINGXFERS, MSG_ENDXFER), 1);
    EXPECT_EQ(CountCalls(DAT_PENDINGXFERS, MSG_RESET), 1);
    EXPECT_EQ(run.final_state, TTwain::SOURCE_MANAGER_OPEN);
}

// How the source cuts up a 3 x 2 image of 16 bits. A zero in bytes_per_row means rows packed to
// the image width, here 6 bytes; a zero in stop_after_rows means no early end.
struct BlockCase {
    const char* name;
    std::uint32_t rows_per_block;
    std::uint32_t bytes_per_row;
    std::uint32_t extra_rows;
    std::uint32_t stop_after_rows;
    std::vector<std::uint16_t> words;  // the source's rows, bytes_per_row each
    std::vector<unsigned short> expected;
};

// The block description comes from the source and may disagree with the image. The session has to
// respect both limits: what the image can take and what the buffer holds.
TEST(TwainAcquire, OddBlocksNeverWriteOrReadPastTheImageOrTheBuffer) {
    // Trace of the padded case: 8 bytes per row are 4 words, so the second row starts at word 4
    // and gives 4, 5, 6. Using the width of 3 as the stride would start it at the padding word
    // 0xAAAA. In the short case 4 bytes hold 2 pixels, so each row ends in a zero instead of
    // borrowing a value from the next row.
    const BlockCase cases[] = {
        // The last block claims rows beyond the image; those are dropped.
        {"rows beyond the image", 4, 0, 5, 0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"rows beyond the buffer", 2, 0, 9, 0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        // Rows of two pixels for an image three wide: the third stays zero.
        {"short rows", 1, 4, 0, 0, {1, 2, 3, 4}, {1, 2, 0, 3, 4, 0}},
        // Padded rows: the stride is BytesPerRow, not the width.
        {"padded rows", 2, 8, 0, 0, {1, 2, 3, 0xAAAA, 4, 5, 6, 0xAAAA}, {1, 2, 3, 4, 5, 6}},
        // XFERDONE after the first row: the row not reached is zero.
        {"early end", 1, 0, 0, 1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 0, 0, 0}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSourceScript script = OneImage(Grey16(3, 2, c.words), c.rows_per_block);
        script.bytes_per_row = c.bytes_per_row;
        script.extra_rows_last_block = c.extra_rows;
        script.stop_after_rows = c.stop_after_rows;
        Outcome run;
        ScriptedProgress progress;
        Acquire(script, run, {}, &progress);
        EXPECT_TRUE(run.dialogs.boxes.empty());
        EXPECT_EQ(Pixels(run.image), c.expected);
        // Surplus rows that are dropped must not be counted as progress either, or done would pass
        // total.
        for (const auto& report : progress.reports) EXPECT_LE(report.done, report.total);
        EXPECT_EQ(run.final_state, TTwain::SOURCE_MANAGER_OPEN);
    }
}

// 48 bits on 26800 x 26800 pixels are 4 309 440 000 bytes: more than the
// 32-bit counts of a report hold, well within what the image holds.
TEST(TwainAcquire, ByteTotalsAbove32BitsArriveScaled) {
    // The data is left unset, as just the size matters. The accepted image has 718 240 000 pixels,
    // about 1.4 GB at two bytes each, so this test needs far more memory than the others.
    TestImage big;
    big.width = 26800;
    big.length = 26800;
    big.bits_per_pixel = 48;
    big.samples_per_pixel = 3;
    big.pixel_type = TWPT_RGB;
    Outcome run;
    ScriptedProgress progress(1);  // stops after the first row
    Acquire(OneImage(big), run, {}, &progress);
    EXPECT_TRUE(run.dialogs.boxes.empty()) << (run.dialogs.boxes.empty() ? "" : run.dialogs.boxes[0].text);
    ASSERT_EQ(progress.reports.size(), 2u);
    // Both figures are halved to fit: 4 309 440 000 / 2 = 2 154 720 000. A row of 26800 x 6 = 160
    // 800 bytes is reported as 80 400, which is the 26800 x 3 below. Done and total have to be
    // scaled alike, or their ratio would be wrong.
    EXPECT_EQ(progress.reports[0].total, 2154720000u);
    EXPECT_EQ(progress.reports[0].done, 0u);
    EXPECT_EQ(progress.reports[1].total, 2154720000u);
    EXPECT_EQ(progress.reports[1].done, 26800u * 3u);
    EXPECT_EQ(run.image.width, 26800u);
    EXPECT_EQ(run.image.height, 26800u);
}

// Reports are numbered from 0. Number 0 is made while the image description is handled, and number
// n follows the storing of row n. Stopping at report n therefore keeps n rows, and the sink has
// seen n + 1 reports.
TEST(TwainAcquire, InterruptingKeepsTheRowsReceivedAndZeroesTheRest) {
    struct Case {
        int stop_at;
        std::vector<unsigned short> expected;
    } cases[] = {
        {0, {0, 0, 0, 0, 0, 0}},  // inside ImageInfo: the new size, no row received
        {1, {1, 2, 0, 0, 0, 0}},  // on the first row's report: that row is stored
        {2, {1, 2, 3, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop_at);
        Outcome run;
        ScriptedProgress progress(c.stop_at);
        Acquire(OneImage(Grey16(2, 3, {1, 2, 3, 4, 5, 6})), run, {}, &progress);
        EXPECT_TRUE(run.dialogs.boxes.empty());
        EXPECT_EQ(progress.reports.size(), static_cast<std::size_t>(c.stop_at + 1));
        EXPECT_EQ(Pixels(run.image), c.expected);
        EXPECT_EQ(run.final_state, TTwain::SOURCE_MANAGER_OPEN);
        EXPECT_EQ(run.states.back(), TTwain::SOURCE_MANAGER_OPEN);
    }
}

// The user closes the source's window without scanning. The states are those of normal_walk
// without TRANSFER_READY, TRANSFERRING and the second SOURCE_ENABLED, and the source is not even
// asked for an image description.
TEST(TwainAcquire, CloseRequestInsteadOfAScanLeavesTheImage) {
    TestSourceScript script = OneImage(Grey16(2, 1, {1, 2}));
    script.ui_action = twain_stand_in::UiAction::Close;
    Outcome run;
    Acquire(script, run);
    EXPECT_TRUE(run.dialogs.boxes.empty());
    EXPECT_EQ(Pixels(run.image), Pixels(Untouched()));
    EXPECT_EQ(CountCalls(DAT_IMAGEINFO, MSG_GET), 0);
    EXPECT_EQ(run.states, (std::vector<int>{TTwain::SOURCE_MANAGER_LOADED, TTwain::SOURCE_MANAGER_OPEN,
                                            TTwain::SOURCE_OPEN, TTwain::SOURCE_ENABLED, TTwain::SOURCE_OPEN,
                                            TTwain::SOURCE_MANAGER_OPEN}));
}

// Clicks a button of the source's own dialog once the acquisition waits.
void ClickSourceButton(const char* button) {
    // Has to be called before Acquire, which returns only when the acquisition is over and so
    // leaves no chance to click afterwards.
    twain_test::AnswerDialogWhenShown("twain_test_source_ui", [button](QDialog* dialog) {
        if (auto* b = dialog->findChild<QPushButton*>(button)) {
            b->click();
        } else {
            // Rejecting the dialog after the failure is noted lets the waiting acquisition end.
            // Without it a renamed button would hang the test run.
            ADD_FAILURE() << "no button " << button;
            dialog->reject();
        }
    });
}

TEST(TwainAcquire, TheSourceDialogButtonsScanOrClose) {
    TestSourceScript script = OneImage(Grey16(2, 1, {11, 12}));
    // With no scripted action the source waits in its dialog, so what happens next depends on the
    // button alone.
    script.ui_action = twain_stand_in::UiAction::None;
    {
        // Each half has its own block, so the first dialog recorder is gone before the second one
        // is made.
        Outcome run;
        ClickSourceButton("scan");
        Acquire(script, run);
        EXPECT_EQ(Pixels(run.image), (std::vector<unsigned short>{11, 12}));
        EXPECT_EQ(run.states, normal_walk);
    }
    {
        Outcome run;
        ClickSourceButton("close");
        Acquire(script, run);
        EXPECT_EQ(Pixels(run.image), Pixels(Untouched()));
        EXPECT_EQ(run.final_state, TTwain::SOURCE_MANAGER_OPEN);
    }
}

// Uses a session directly instead of the Acquire helper, because the helper makes a new session
// each time and the point here is what a session keeps between two acquisitions.
TEST(TwainAcquire, TheNextAcquisitionFindsTheManagerOpen) {
    ConfigureTestSource(OneImage(Grey16(2, 1, {3, 4})));
    RecordingDialogs dialogs;
    RecordingSession session;
    twain_test::HookScope hook(session);
    ip::RasterImage<unsigned short> first, second;
    session.Acquire(&first, nullptr);
    // Forgets the first walk, so that the list below holds the second alone. It begins at
    // SOURCE_OPEN, since the manager was left open, and the single MSG_OPENDSM confirms it.
    session.states.clear();
    session.Acquire(&second, nullptr);
    EXPECT_EQ(session.states, (std::vector<int>{TTwain::SOURCE_OPEN, TTwain::SOURCE_ENABLED, TTwain::TRANSFER_READY,
                                                TTwain::TRANSFERRING, TTwain::SOURCE_ENABLED, TTwain::SOURCE_OPEN,
                                                TTwain::SOURCE_MANAGER_OPEN}));
    EXPECT_EQ(Pixels(second), (std::vector<unsigned short>{3, 4}));
    EXPECT_EQ(CountCalls(DAT_PARENT, MSG_OPENDSM), 1);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Throws out of every box, as a failing dialog service would.
class ThrowingDialogs : public platform::DialogService {
public:
    // Registers itself for its lifetime. The destructor sets the service to null and does not
    // restore an earlier one, so another dialog service should be made after this object is gone,
    // as the test below does.
    ThrowingDialogs() { platform::SetDialogService(this); }
    ~ThrowingDialogs() override { platform::SetDialogService(nullptr); }
    void Show(platform::MessageKind, const std::string& text) override {
        // Recorded before the throw, so the test can still read which box was attempted.
        shown.push_back(text);
        throw std::runtime_error(text);
    }
    platform::Answer Ask(platform::MessageKind, const std::string& text, platform::Buttons) override {
        shown.push_back(text);
        throw std::runtime_error(text);
    }
    std::vector<std::string> shown;
};

// Makes the progress pointer inherited from the session readable, so a test can check that it is
// cleared.
class SinkProbe : public RecordingSession {
public:
    ubrix::ProgressInterface* Sink() const { return progress; }
};

// The failure to enable the source is reported through a box, and that box throws. The exception
// must reach the caller, but the session has to clean up on the way: source closed once, manager
// still open, image as before.
TEST(TwainAcquire, AnExceptionOutOfAcquireClosesTheSourceAndDropsTheSink) {
    TestSourceScript script;
    script.images.clear();  // the source then refuses MSG_ENABLEDS
    ConfigureTestSource(script);
    SinkProbe session;
    twain_test::HookScope hook(session);
    ip::RasterImage<unsigned short> image = Untouched();
    ScriptedProgress progress;
    {
        // The block ends the throwing service before the second acquisition, which needs a working
        // one.
        ThrowingDialogs dialogs;
        EXPECT_THROW(session.Acquire(&image, &progress), std::runtime_error);
        EXPECT_EQ(dialogs.shown, std::vector<std::string>{"TWAIN error: cant enable source"});
    }
    // The sink belongs to the caller and may be gone after Acquire, so a pointer kept by the
    // session would dangle in its next use.
    EXPECT_EQ(session.Sink(), nullptr);
    EXPECT_EQ(session.GetState(), TTwain::SOURCE_MANAGER_OPEN);
    EXPECT_EQ(CountCalls(DAT_IDENTITY, MSG_CLOSEDS), 1);
    EXPECT_EQ(Pixels(image), Pixels(Untouched()));

    // The next acquisition finds the source closed and works as usual.
    ConfigureTestSource(OneImage(Grey16(2, 1, {8, 9})));
    // The same session and image are used again on purpose. Success here shows that the exception
    // left nothing behind that blocks reopening the source.
    RecordingDialogs dialogs;
    session.Acquire(&image, nullptr);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(Pixels(image), (std::vector<unsigned short>{8, 9}));
    EXPECT_EQ(session.GetState(), TTwain::SOURCE_MANAGER_OPEN);
}

}  // namespace
