// The progress window's status texts and bar, with a clock set by the test:
// units and their thresholds, the rate sampled over more than two seconds,
// the remaining-time forms, rounding of the whole percentage, the user's
// decimal separator.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/ui_locale.h"
#include "services/progress_status.h"

namespace {

enum class Op { Bytes, Pixels, Percent, Count, Restart };

// One report at clock time now, in seconds, with the view expected from it. The bar counts
// thousandths, so 20% is 200. For Restart only now and op matter.
struct Step {
    std::int64_t now;
    Op op;
    double done, total;
    const char* status;
    std::int64_t bar;
};

struct Case {
    const char* what;
    std::vector<Step> steps;
};

// Maps a table row to the matching report call. Amounts are kept as double so that one table
// serves both the unsigned and the float reports; 2147483648 still fits unsigned, though not a
// signed 32-bit int. Restart yields no view, so an empty one is returned.
ProgressView Apply(ProgressStatus& s, const Step& step) {
    const auto u = [](double v) { return static_cast<unsigned>(v); };
    switch (step.op) {
    case Op::Bytes: return s.Bytes(u(step.done), u(step.total));
    case Op::Pixels: return s.Pixels(u(step.done), u(step.total));
    case Op::Percent: return s.Percent(static_cast<float>(step.done), static_cast<float>(step.total));
    case Op::Count: return s.Count(u(step.done), u(step.total));
    case Op::Restart: s.Restart(); return {};
    }
    return {};
}

constexpr double M = 1048576, K = 1024;

}  // namespace

// Steps within a case share one ProgressStatus, so their order matters: each expected rate depends
// on the samples taken before it.
TEST(ProgressStatus, TextsAndBarFollowTheReportsAndTheClock) {
    // A rate is the change since the last sample divided by the elapsed seconds, and a new sample
    // needs more than 2 s. In the first case 1002 is too early, 1003 gives 3 Mb / 3 s = 1.0, 1004
    // keeps that, and 1007 gives (9 - 3) / (1007 - 1003) = 1.5. Percent divides what is left by
    // the rate: 3 units in 3 s leave 125 units, hence 2m 5s; later 90 units in 3 s leave 35 / 30,
    // shown as 1s.
    const Case cases[] = {
        {"bytes: first report has no rate; a rate needs more than 2 s",
         {{1000, Op::Bytes, 0, 10 * M, "0.0 of 10.00 Mb (0%)", 0},
          {1002, Op::Bytes, 2 * M, 10 * M, "2.0 of 10.00 Mb (20%)", 200},
          {1003, Op::Bytes, 3 * M, 10 * M, "3.0 of 10.00 Mb (30%) at 1.0 Mb/sec", 300},
          {1004, Op::Bytes, 9 * M, 10 * M, "9.0 of 10.00 Mb (90%) at 1.0 Mb/sec", 900},  // kept
          {1007, Op::Bytes, 9 * M, 10 * M, "9.0 of 10.00 Mb (90%) at 1.5 Mb/sec", 900},
          {1010, Op::Bytes, 9 * M, 10 * M, "9.0 of 10.00 Mb (90%) at 0.0 Mb/sec", 900}}},  // stalled
        {"bytes: Gb from 2 x 1 GiB on, the rate still in Mb/sec",
         {{10, Op::Bytes, 1024 * M, 2147483647.0, "1024.0 of 2048.00 Mb (50%)", 500},
          {20, Op::Restart, 0, 0, "", 0},
          {20, Op::Bytes, 0, 2147483648.0, "0.0 of 2.00 Gb (0%)", 0},
          {24, Op::Bytes, 1024 * M, 2147483648.0, "1.0 of 2.00 Gb (50%) at 256.0 Mb/sec", 500}}},
        {"bytes: total 0 shows nothing and takes no sample",
         {{50, Op::Bytes, 5, 0, "", 0},
          {60, Op::Bytes, 0, 100, "0.0 of 0.00 Mb (0%)", 0},  // this is the first sample
          {63, Op::Bytes, 30, 100, "0.0 of 0.00 Mb (30%) at 0.0 Mb/sec", 300}}},
        {"bytes: done beyond total is not clamped",
         {{5, Op::Bytes, 3, 2, "0.0 of 0.00 Mb (150%)", 1500}}},
        {"pixels: k up to 1048576, M above",
         {{5, Op::Pixels, 512 * K, 1048576, "512.0k of 1024.00k pix (50%)", 500},
          {6, Op::Restart, 0, 0, "", 0},
          {6, Op::Pixels, 524288, 1048577, "0.5M of 1.00M pix (50%)", 499}}},
        {"pixels: a rate of exactly 2097152 is shown in k, above it in M",
         {{100, Op::Pixels, 0, 8 * M, "0.0M of 8.00M pix (0%)", 0},
          {103, Op::Pixels, 6 * M, 8 * M, "6.0M of 8.00M pix (75%) at 2048.0k pix/sec", 750},
          {106, Op::Pixels, 6 * M + 3, 8 * M, "6.0M of 8.00M pix (75%) at 0.0k pix/sec", 750},
          {109, Op::Pixels, 6 * M + 3 + 3 * 2097156.0, 16 * M, "12.0M of 16.00M pix (75%) at 2.0M pix/sec",
           750}}},
        {"pixels: small totals with a fast rate",
         {{1, Op::Pixels, 0, 1048576, "0.0k of 1024.00k pix (0%)", 0},
          {4, Op::Pixels, 1048576, 1048576, "1024.0k of 1024.00k pix (100%) at 341.3k pix/sec", 1000}}},
        {"count: 12.5 % shows 13 and the bar at 125; no rate",
         {{1, Op::Count, 1, 8, "1 of 8 (13%)", 125},
          {9, Op::Count, 3, 8, "3 of 8 (38%)", 375},
          {9, Op::Count, 1, 3, "1 of 3 (33%)", 333},
          {9, Op::Count, 0, 0, "", 0}}},
        {"percent: no rate, then seconds, minutes and the finished form",
         {{200, Op::Percent, 0, 128, "0.0% done", 0},
          {203, Op::Percent, 3, 128, "2.3% done, ready in 2m 5s (estimation)", 23},
          {206, Op::Percent, 93, 128, "72.7% done, ready in 1s (estimation)", 726},
          {209, Op::Percent, 187.8f, 188, "100% done", 998},
          {212, Op::Percent, 187.8f, 188, "99.9% done", 998}}},  // stalled: no estimate
        {"percent: under half a second left is done",
         {{300, Op::Percent, 0, 100, "0.0% done", 0},
          {303, Op::Percent, 99.9f, 100, "100% done", 999},
          {306, Op::Percent, 99.9f, 100, "99.9% done", 999},  // stalled
          {306, Op::Percent, 1, 0, "", 0},
          {306, Op::Percent, 1, -5, "", 0}}},
        {"restart begins a new estimate",
         {{400, Op::Bytes, 0, 10 * M, "0.0 of 10.00 Mb (0%)", 0},
          {403, Op::Bytes, 3 * M, 10 * M, "3.0 of 10.00 Mb (30%) at 1.0 Mb/sec", 300},
          {403, Op::Restart, 0, 0, "", 0},
          {404, Op::Bytes, 4 * M, 10 * M, "4.0 of 10.00 Mb (40%)", 400},
          {407, Op::Bytes, 10 * M, 10 * M, "10.0 of 10.00 Mb (100%) at 2.0 Mb/sec", 1000}}},
    };
    for (const auto& c : cases) {
        std::int64_t now = 0;
        // The clock reads now by reference, so the loop moves time by assigning now before each
        // report. A new object per case keeps samples from leaking between cases.
        ProgressStatus status([&now] { return now; });
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            now = step.now;
            if (step.op == Op::Restart) {
                Apply(status, step);
                continue;
            }
            const ProgressView view = Apply(status, step);
            EXPECT_EQ(view.status, step.status) << c.what << ", step " << i;
            // The bar is cut off, not rounded: 93 of 128 is 726.56 thousandths and gives 726,
            // while the text rounds to 72.7%.
            EXPECT_EQ(view.bar, step.bar) << c.what << ", step " << i;
        }
    }
}

// The shown numbers take the user's decimal separator, whatever locale the C
// library formats in; the rest of each text stays as it is.
TEST(ProgressStatus, NumbersShowTheUsersDecimalSeparator) {
    // Sets separator and C locale for one scope and puts both back on leaving it, also when
    // GTEST_SKIP returns early. Both are process-wide, so later tests would otherwise inherit
    // them.
    struct SeparatorAndLocale {
        SeparatorAndLocale(char separator, const char* locale)
            : saved_separator(platform::UiDecimalSeparator()), saved_locale(std::setlocale(LC_ALL, nullptr)) {
            platform::SetUiDecimalSeparator(separator);
            // setlocale returns null and changes nothing when the locale is not installed; the
            // caller then skips.
            have_locale = std::setlocale(LC_ALL, locale) != nullptr;
        }
        ~SeparatorAndLocale() {
            platform::SetUiDecimalSeparator(saved_separator);
            std::setlocale(LC_ALL, saved_locale.c_str());
        }
        char saved_separator;
        // A copy, because later setlocale calls may overwrite the string that the function
        // returned.
        std::string saved_locale;
        bool have_locale = false;
    };
    // The C locale formats with a point and de_DE with a comma, so the rows cover a separator that
    // differs from the locale in both directions, and one that agrees with it.
    const struct {
        char separator;
        const char* locale;
        std::vector<const char*> texts;
    } cases[] = {
        {',', "C",
         {"1,5 of 10,00 Mb (15%)", "4,5 of 10,00 Mb (45%) at 1,0 Mb/sec", "0,5M of 8,00M pix (6%)",
          "7,5M of 8,00M pix (94%) at 2,3M pix/sec", "512,0k of 1024,00k pix (50%)", "2,3% done",
          "72,7% done, ready in 1s (estimation)", "1 of 8 (13%)"}},
        // The process's own locale does not decide: the user's setting does.
        {'.', "de_DE.UTF-8",
         {"1.5 of 10.00 Mb (15%)", "4.5 of 10.00 Mb (45%) at 1.0 Mb/sec", "0.5M of 8.00M pix (6%)",
          "7.5M of 8.00M pix (94%) at 2.3M pix/sec", "512.0k of 1024.00k pix (50%)", "2.3% done",
          "72.7% done, ready in 1s (estimation)", "1 of 8 (13%)"}},
        {',', "de_DE.UTF-8",
         {"1,5 of 10,00 Mb (15%)", "4,5 of 10,00 Mb (45%) at 1,0 Mb/sec", "0,5M of 8,00M pix (6%)",
          "7,5M of 8,00M pix (94%) at 2,3M pix/sec", "512,0k of 1024,00k pix (50%)", "2,3% done",
          "72,7% done, ready in 1s (estimation)", "1 of 8 (13%)"}},
    };
    for (const auto& c : cases) {
        SeparatorAndLocale scope(c.separator, c.locale);
        // Skipping ends the whole test, not just this row; the C locale row comes first and has
        // been checked by then.
        if (!scope.have_locale) GTEST_SKIP() << c.locale << " not installed";
        std::int64_t now = 100;
        ProgressStatus status([&now] { return now; });
        std::vector<std::string> texts;
        texts.push_back(status.Bytes(static_cast<unsigned>(1.5 * M), static_cast<unsigned>(10 * M)).status);
        now = 103;
        // 3 Mb in 3 s gives the rate of 1.0 Mb/sec.
        texts.push_back(status.Bytes(static_cast<unsigned>(4.5 * M), static_cast<unsigned>(10 * M)).status);
        // Without this the pixel reports would follow on from the byte sample. Starting afresh,
        // the next report shows no rate and becomes the first sample.
        status.Restart();
        texts.push_back(status.Pixels(static_cast<unsigned>(0.5 * M), static_cast<unsigned>(8 * M)).status);
        now = 106;
        // 7M pixels in 3 s is 2.33M per second, above the 2097152 limit, so the rate is shown in
        // M.
        texts.push_back(status.Pixels(static_cast<unsigned>(7.5 * M), static_cast<unsigned>(8 * M)).status);
        status.Restart();
        texts.push_back(status.Pixels(static_cast<unsigned>(512 * K), 1048576).status);
        status.Restart();
        // The clock still stands at 106 after the restart, so this first percent report carries no
        // estimate.
        texts.push_back(status.Percent(3, 128).status);
        now = 109;
        texts.push_back(status.Percent(93, 128).status);
        // Count prints whole numbers only, so its text is the same in each row.
        texts.push_back(status.Count(1, 8).status);
        EXPECT_EQ(texts, std::vector<std::string>(c.texts.begin(), c.texts.end()))
            << "separator " << c.separator << ", " << c.locale;
    }
}
