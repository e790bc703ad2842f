/*
 * Median filtering of a 16-bit image by six interchangeable methods, picked in
 * RunningMedianFilter. The source is first copied into a work image with a mirrored border of a -
 * 1 extra columns and b - 1 extra rows, so the window of output pixel (x, y) is the a x b block
 * whose top left corner is work pixel (x, y). A method fills a separate output along rows or down
 * columns, reports after each finished line and returns how many lines it finished. Lines left out
 * by an interruption are filled from the source, and only then does the output go to the
 * destination, which may be the source itself.
 */
#include "processing/running_median.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/mirrored_border.h"
#include "platform/c_locale.h"
#include "processing/median_fast.h"
#include "processing/raster_support.h"

using Image = ip::RasterImage<unsigned short>;
using Out = ubrix::array2d<unsigned short>;
using processing_detail::Placement;

// Binary search in ascending values. Returns a position holding value, not necessarily the first
// of several equal ones, or else the place where value would go in: the first greater element, or
// last when there is none. An empty range gives first.
unsigned short* FindInSorted(unsigned short* first, unsigned short* last, unsigned short value) {
    while (first != last) {
        unsigned short* mid = first + (last - first) / 2;
        if (*mid == value) return mid;
        if (*mid > value) {
            last = mid;
        } else {
            first = mid + 1;
        }
    }
    return first;
}

// Swaps one value for another in an ascending array by shifting just the elements between the two
// places, so no sort is needed. old_value must be in the array, since the slot found for it is the
// one given up; of several equal values one is replaced.
void ReplaceInSorted(unsigned short* first, unsigned short* last, unsigned short old_value, unsigned short new_value) {
    if (new_value == old_value) return;
    unsigned short* p = FindInSorted(first, last, old_value);
    if (new_value > old_value) {
        // Moving up: the elements after p that precede the new place shift down one and the value
        // lands at q - 1. In {2, 4, 6, 9} replacing 4 by 7 gives p at index 1 and q at index 3;
        // the 6 moves to index 1, the 7 goes to index 2: {2, 6, 7, 9}.
        unsigned short* q = FindInSorted(p + 1, last, new_value);
        std::memmove(p, p + 1, std::size_t(q - p - 1) * sizeof(unsigned short));
        q[-1] = new_value;
    } else {
        // Moving down: the elements from q up to p shift up one, over the old value. In {2, 4, 6,
        // 9} replacing 6 by 3 gives p = 2 and q = 1, hence {2, 3, 4, 9}.
        unsigned short* q = FindInSorted(first, p, new_value);
        std::memmove(q + 1, q, std::size_t(p - q) * sizeof(unsigned short));
        *q = new_value;
    }
}

namespace {

// What a method reports: rows along the image, or columns down it.
struct Walk {
    // Tells which way done counts: columns from the left if true, rows from the top if false. The
    // caller needs it to find the part that was not filtered.
    bool by_columns = false;
    std::uint32_t done = 0;  // rows or columns finished
};

// Turns a finished row or column into a count of finished pixels, so both directions run up to the
// same total W * H. Without a progress object every report says to go on.
class Reporter {
public:
    Reporter(ubrix::ProgressInterface* progress, const std::string& line1, const std::string& line2,
             std::uint32_t W, std::uint32_t H)
        : progress_(progress), line1_(line1), line2_(line2), W_(W), H_(H) {}
    // After row y (or column x); false: stop.
    bool Row(std::uint32_t y) const { return !progress_ || progress_->ReportPixels(line1_.c_str(), line2_.c_str(), (y + 1) * W_, W_ * H_); }
    bool Column(std::uint32_t x) const { return !progress_ || progress_->ReportPixels(line1_.c_str(), line2_.c_str(), (x + 1) * H_, W_ * H_); }

private:
    ubrix::ProgressInterface* progress_;
    // Own copies, because the texts are handed in as temporaries and are read again at every
    // report.
    std::string line1_, line2_;
    std::uint32_t W_, H_;
};

// Gathers the window afresh for every pixel and partially sorts it, carrying nothing from one
// pixel to the next, so the cost per pixel grows with a * b.
Walk Selection(const Image& work, std::uint32_t a, std::uint32_t b, Out* out, const Reporter& report) {
    const std::uint32_t W = out->width, H = out->height, n = a * b;
    std::vector<unsigned short> buffer(n);
    Walk walk;
    for (std::uint32_t y = 0; y < H; ++y) {
        unsigned short* o = out->row(y);
        for (std::uint32_t x = 0; x < W; ++x) {
            unsigned short* s = buffer.data();
            for (std::uint32_t j = 0; j < b; ++j) s = std::copy(work.row(y + j) + x, work.row(y + j) + x + a, s);
            // Puts the element of rank n / 2 in its place without sorting the rest. For an even n
            // this is the upper of the two middle values: with 4 values, index 2, the third
            // smallest. The other methods use the same rank, so results agree.
            std::nth_element(buffer.begin(), buffer.begin() + n / 2, buffer.end());
            o[x] = buffer[n / 2];
        }
        // Set before the report, so the row just finished counts even when the report asks to
        // stop.
        walk.done = y + 1;
        if (!report.Row(y)) break;
    }
    return walk;
}

// Sorted arrays of `len` values, one per line, in one block.
struct SortedLines {
    SortedLines(std::size_t lines, std::uint32_t len) : len(len), values(lines * len) {}
    // Start of line i; its values end len further on, where line i + 1 begins.
    unsigned short* operator[](std::size_t i) { return values.data() + i * len; }
    std::uint32_t len;
    std::vector<unsigned short> values;
};

// Down column x from its first window, sorted in `running`: each row's
// median written as the window slides down by the row segments; then the
// row segments slide one column right for the next column.
void WalkDownColumn(const Image& work, SortedLines& rows, std::uint32_t x, std::uint32_t a, std::uint32_t b,
                    std::vector<unsigned short>& running, Out* out) {
    const std::uint32_t W = out->width, H = out->height, n = a * b, Hp = work.height;
    out->row(0)[x] = running[n / 2];
    for (std::uint32_t y = 1; y < H; ++y) {
        // Segment y - 1 leaves the window and segment y - 1 + b enters. Any pairing of leaving
        // with entering values gives the same window, as each leaving value is still present when
        // its turn comes; pairing them by rank tends to keep the shifts short.
        for (std::uint32_t i = 0; i < a; ++i)
            ReplaceInSorted(running.data(), running.data() + n, rows[y - 1][i], rows[y - 1 + b][i]);
        out->row(y)[x] = running[n / 2];
    }
    // Row segment r goes from columns x .. x + a - 1 to x + 1 .. x + a. After the last column
    // there is nothing to prepare, and x + a would be past the end of the bordered row. This must
    // follow the walk above, which needs the segments at column x.
    if (x + 1 < W)
        for (std::uint32_t r = 0; r < Hp; ++r) ReplaceInSorted(rows[r], rows[r] + a, work.row(r)[x], work.row(r)[x + a]);
}

// Along row y from its first window, sorted in `running`: each column's
// median written as the window slides right by the column segments; then
// the column segments slide one row down for the next row.
void WalkAlongRow(const Image& work, SortedLines& cols, std::uint32_t y, std::uint32_t a, std::uint32_t b,
                  std::vector<unsigned short>& running, Out* out) {
    const std::uint32_t W = out->width, H = out->height, n = a * b, Wp = work.width;
    out->row(y)[0] = running[n / 2];
    for (std::uint32_t x = 1; x < W; ++x) {
        // The mirror image of the walk down a column: column segment x - 1 leaves and x - 1 + a
        // enters, b values a step.
        for (std::uint32_t i = 0; i < b; ++i)
            ReplaceInSorted(running.data(), running.data() + n, cols[x - 1][i], cols[x - 1 + a][i]);
        out->row(y)[x] = running[n / 2];
    }
    // Skipped after the last row, where row y + b would lie below the bordered image.
    if (y + 1 < H)
        for (std::uint32_t c = 0; c < Wp; ++c) ReplaceInSorted(cols[c], cols[c] + b, work.row(y)[c], work.row(y + b)[c]);
}

// Keeps both row and column segments sorted, each with one job. One kind slides the window along
// the line and is itself moved on by the walk; the other stays at the image's first row or column
// and moves `top`, the first window of the line, on to the next line without a new sort.
Walk SortedArrays(const Image& work, std::uint32_t a, std::uint32_t b, Out* out, const Reporter& report) {
    const std::uint32_t W = out->width, H = out->height, n = a * b;
    const std::uint32_t Wp = work.width, Hp = work.height;
    SortedLines rows(Hp, a), cols(Wp, b);
    for (std::uint32_t r = 0; r < Hp; ++r) {
        std::copy(work.row(r), work.row(r) + a, rows[r]);
        std::sort(rows[r], rows[r] + a);
    }
    for (std::uint32_t c = 0; c < Wp; ++c) {
        for (std::uint32_t r = 0; r < b; ++r) cols[c][r] = work.row(r)[c];
        std::sort(cols[c], cols[c] + b);
    }
    std::vector<unsigned short> top(n), running(n);
    Walk walk;
    // A step down exchanges a values and a step right b, so the walk takes the direction with
    // fewer: a 3 x 9 window goes down the columns at 3 exchanges a step instead of 9.
    walk.by_columns = a < b;
    if (walk.by_columns) {
        for (std::uint32_t x = 0; x < W; ++x) {
            if (x == 0) {
                for (std::uint32_t c = 0; c < a; ++c) std::copy(cols[c], cols[c] + b, top.begin() + std::size_t(c) * b);
                std::sort(top.begin(), top.end());
            } else {
                // The column segments still cover work rows 0 .. b - 1, as walking down columns
                // slides just the row segments. So they turn the first window of column x - 1 into
                // that of column x.
                for (std::uint32_t i = 0; i < b; ++i) ReplaceInSorted(top.data(), top.data() + n, cols[x - 1][i], cols[x - 1 + a][i]);
            }
            // The walk uses up its window by sliding it to the far end of the line, so it gets a
            // copy and `top` stays at the start for the next line.
            running = top;
            WalkDownColumn(work, rows, x, a, b, running, out);
            walk.done = x + 1;
            if (!report.Column(x)) break;
        }
    } else {
        for (std::uint32_t y = 0; y < H; ++y) {
            if (y == 0) {
                for (std::uint32_t r = 0; r < b; ++r) std::copy(rows[r], rows[r] + a, top.begin() + std::size_t(r) * a);
                std::sort(top.begin(), top.end());
            } else {
                // Here the row segments are the ones that stay put, at work columns 0 .. a - 1,
                // and carry `top` from row y - 1 to row y.
                for (std::uint32_t i = 0; i < a; ++i) ReplaceInSorted(top.data(), top.data() + n, rows[y - 1][i], rows[y - 1 + b][i]);
            }
            running = top;
            WalkAlongRow(work, cols, y, a, b, running, out);
            walk.done = y + 1;
            if (!report.Row(y)) break;
        }
    }
    return walk;
}

// An ordered multiset with a tracked median position; balance = elements
// before the position minus elements after it, kept at 0 for odd n and at 1
// for even n, so the position is always index n / 2.
class TrackedMultiset {
public:
    // Takes its own copy of the values, which must not be empty. With 5 values the position is
    // index 2, two before and two after, balance 0; with 4 it is index 2, two before and one
    // after, balance 1. The target is fixed here, so as many values must go in as come out before
    // each Median call.
    TrackedMultiset(const std::multiset<unsigned short>& values) : set_(values) {
        pos_ = std::next(set_.begin(), std::ptrdiff_t(set_.size() / 2));
        target_ = set_.size() % 2 == 0 ? 1 : 0;
        balance_ = target_;
    }
    // Leaves the position on its element and just records on which side the new value went; Median
    // makes up for the drift. Inserting into a multiset keeps its iterators valid.
    void Insert(unsigned short v) {
        const unsigned short m = *pos_;
        if (v < m) {
            set_.insert(v);
            ++balance_;
        } else if (v > m) {
            set_.insert(v);
            --balance_;
        } else {
            // The hint matters: a plain insert would put v after its equals, behind the position,
            // and the count would go the wrong way.
            set_.insert(set_.lower_bound(v), v);  // just before the first equal one
            ++balance_;
        }
    }
    // Takes out one element equal to v, which must be in the set, and keeps the balance true to
    // what is left.
    void Remove(unsigned short v) {
        const unsigned short m = *pos_;
        if (v < m) {
            set_.erase(set_.find(v));
            --balance_;
        } else if (v > m) {
            set_.erase(set_.find(v));
            ++balance_;
        } else {
            // Erasing the first of the equal elements makes its side certain: it is either before
            // the position or the position itself.
            auto f = set_.lower_bound(v);
            if (f != pos_) {
                --balance_;
            } else if (balance_ <= 0) {
                // The tracked element itself goes, so the position has to step off before the
                // erase makes its iterator invalid. With balance <= 0 at least as many elements
                // follow as precede, so a next one exists unless this is the only element. The old
                // element is then gone from neither side's count but one after it has become the
                // position, hence + 1.
                ++pos_;
                ++balance_;
            } else {
                // With balance > 0 some element precedes, so stepping back is possible; one fewer
                // is then before the position, hence - 1.
                --pos_;
                --balance_;
            }
            set_.erase(f);
        }
    }
    // Moves the position back to index n / 2. A step takes one element from one side and gives one
    // to the other, so the balance changes by 2; with the size restored it has the target's parity
    // and the loops end exactly on it.
    unsigned short Median() {
        while (balance_ < target_) {
            ++pos_;
            balance_ += 2;
        }
        while (balance_ > target_) {
            --pos_;
            balance_ -= 2;
        }
        return *pos_;
    }

private:
    std::multiset<unsigned short> set_;
    // Points into this object's own set_, so a copied object would track a position in the other
    // one's set.
    std::multiset<unsigned short>::iterator pos_;
    long long balance_ = 0;
    long long target_ = 0;
};

// The entering values go in before the leaving ones come out, so the set
// never runs empty around the tracked position (a 1-value window would).
Walk Multiset(const Image& work, std::uint32_t a, std::uint32_t b, Out* out, const Reporter& report) {
    const std::uint32_t W = out->width, H = out->height;
    std::multiset<unsigned short> top;
    Walk walk;
    walk.by_columns = a < b;
    if (walk.by_columns) {
        for (std::uint32_t x = 0; x < W; ++x) {
            if (x == 0) {
                for (std::uint32_t r = 0; r < b; ++r)
                    for (std::uint32_t c = 0; c < a; ++c) top.insert(work.row(r)[c]);
            } else {
                // Erases through find to take out one occurrence; erasing by value would drop all
                // its duplicates. `top` may run empty here when a is 1, which does no harm as it
                // has no tracked position.
                for (std::uint32_t r = 0; r < b; ++r) top.erase(top.find(work.row(r)[x - 1]));
                for (std::uint32_t r = 0; r < b; ++r) top.insert(work.row(r)[x - 1 + a]);
            }
            // Works on a copy, as `top` has to stay the first window of this line to be moved on
            // to the next.
            TrackedMultiset running(top);
            out->row(0)[x] = running.Median();
            for (std::uint32_t y = 1; y < H; ++y) {
                const unsigned short* enter = work.row(y - 1 + b) + x;
                const unsigned short* leave = work.row(y - 1) + x;
                for (std::uint32_t c = 0; c < a; ++c) running.Insert(enter[c]);
                for (std::uint32_t c = 0; c < a; ++c) running.Remove(leave[c]);
                out->row(y)[x] = running.Median();
            }
            walk.done = x + 1;
            if (!report.Column(x)) break;
        }
    } else {
        for (std::uint32_t y = 0; y < H; ++y) {
            if (y == 0) {
                for (std::uint32_t c = 0; c < a; ++c)
                    for (std::uint32_t r = 0; r < b; ++r) top.insert(work.row(r)[c]);
            } else {
                for (std::uint32_t c = 0; c < a; ++c) top.erase(top.find(work.row(y - 1)[c]));
                for (std::uint32_t c = 0; c < a; ++c) top.insert(work.row(y - 1 + b)[c]);
            }
            TrackedMultiset running(top);
            out->row(y)[0] = running.Median();
            for (std::uint32_t x = 1; x < W; ++x) {
                for (std::uint32_t r = y; r < y + b; ++r) running.Insert(work.row(r)[x - 1 + a]);
                for (std::uint32_t r = y; r < y + b; ++r) running.Remove(work.row(r)[x - 1]);
                out->row(y)[x] = running.Median();
            }
            walk.done = y + 1;
            if (!report.Row(y)) break;
        }
    }
    return walk;
}

// Method 3: the row segments (a < b, walking down the columns) or the column
// segments (walking along the rows) as sliding sorted arrays; each column's
// (row's) first window is sorted from the work image.
Walk SortedSegments(const Image& work, std::uint32_t a, std::uint32_t b, Out* out, const Reporter& report) {
    // Unlike SortedArrays this keeps one kind of segment and no `top`, at the price of a full sort
    // of n values at the start of each line.
    const std::uint32_t W = out->width, H = out->height, n = a * b;
    const std::uint32_t Wp = work.width, Hp = work.height;
    std::vector<unsigned short> running(n);
    Walk walk;
    walk.by_columns = a < b;
    if (walk.by_columns) {
        SortedLines rows(Hp, a);
        for (std::uint32_t r = 0; r < Hp; ++r) {
            std::copy(work.row(r), work.row(r) + a, rows[r]);
            std::sort(rows[r], rows[r] + a);
        }
        for (std::uint32_t x = 0; x < W; ++x) {
            // The order of copying is of no account, since the whole window is sorted next.
            for (std::uint32_t r = 0; r < b; ++r) std::copy(work.row(r) + x, work.row(r) + x + a, running.begin() + std::size_t(r) * a);
            std::sort(running.begin(), running.end());
            WalkDownColumn(work, rows, x, a, b, running, out);
            walk.done = x + 1;
            if (!report.Column(x)) break;
        }
    } else {
        SortedLines cols(Wp, b);
        for (std::uint32_t c = 0; c < Wp; ++c) {
            for (std::uint32_t r = 0; r < b; ++r) cols[c][r] = work.row(r)[c];
            std::sort(cols[c], cols[c] + b);
        }
        for (std::uint32_t y = 0; y < H; ++y) {
            for (std::uint32_t r = 0; r < b; ++r) std::copy(work.row(y + r), work.row(y + r) + a, running.begin() + std::size_t(r) * a);
            std::sort(running.begin(), running.end());
            WalkAlongRow(work, cols, y, a, b, running, out);
            walk.done = y + 1;
            if (!report.Row(y)) break;
        }
    }
    return walk;
}

// Method 5: an ordered multiset per row segment (a < b, walking down the
// columns) or per column segment (walking along the rows), sliding with the
// walk; the first window of every column (row) merges the b (a) segment sets.
Walk SegmentMultisets(const Image& work, std::uint32_t a, std::uint32_t b, Out* out, const Reporter& report) {
    const std::uint32_t W = out->width, H = out->height;
    const std::uint32_t Wp = work.width, Hp = work.height;
    using Set = std::multiset<unsigned short>;
    Walk walk;
    walk.by_columns = a < b;
    // The merged segments as one set, built from one sorted run.
    std::vector<unsigned short> merged;
    // Appends one set's sorted values at a time and merges them with the sorted part before them,
    // so the result is in order and the final set can be built in linear time.
    auto merge = [&merged](const std::vector<Set>& sets, std::uint32_t first, std::uint32_t count) {
        merged.clear();
        for (std::uint32_t i = first; i < first + count; ++i) {
            const std::size_t middle = merged.size();
            merged.insert(merged.end(), sets[i].begin(), sets[i].end());
            std::inplace_merge(merged.begin(), merged.begin() + std::ptrdiff_t(middle), merged.end());
        }
        return Set(merged.begin(), merged.end());
    };
    if (walk.by_columns) {
        std::vector<Set> rows(Hp);
        for (std::uint32_t r = 0; r < Hp; ++r) rows[r].insert(work.row(r), work.row(r) + a);
        for (std::uint32_t x = 0; x < W; ++x) {
            TrackedMultiset running(merge(rows, 0, b));
            out->row(0)[x] = running.Median();
            for (std::uint32_t y = 1; y < H; ++y) {
                // Whole segments go in and out. The entering one comes first so that the tracked
                // position always has a neighbour to move to.
                for (const unsigned short v : rows[y - 1 + b]) running.Insert(v);
                for (const unsigned short v : rows[y - 1]) running.Remove(v);
                out->row(y)[x] = running.Median();
            }
            // The sets slide only after the walk, which reads them at column x; on the last column
            // x + a would be outside the row.
            if (x + 1 < W)
                for (std::uint32_t r = 0; r < Hp; ++r) {
                    rows[r].erase(rows[r].find(work.row(r)[x]));
                    rows[r].insert(work.row(r)[x + a]);
                }
            walk.done = x + 1;
            if (!report.Column(x)) break;
        }
    } else {
        std::vector<Set> cols(Wp);
        for (std::uint32_t c = 0; c < Wp; ++c)
            for (std::uint32_t r = 0; r < b; ++r) cols[c].insert(work.row(r)[c]);
        for (std::uint32_t y = 0; y < H; ++y) {
            TrackedMultiset running(merge(cols, 0, a));
            out->row(y)[0] = running.Median();
            for (std::uint32_t x = 1; x < W; ++x) {
                for (const unsigned short v : cols[x - 1 + a]) running.Insert(v);
                for (const unsigned short v : cols[x - 1]) running.Remove(v);
                out->row(y)[x] = running.Median();
            }
            if (y + 1 < H)
                for (std::uint32_t c = 0; c < Wp; ++c) {
                    cols[c].erase(cols[c].find(work.row(y)[c]));
                    cols[c].insert(work.row(y + b)[c]);
                }
            walk.done = y + 1;
            if (!report.Row(y)) break;
        }
    }
    return walk;
}

// Leaves the work to FastMedianRows, on the image as it is or, for tall narrow windows, on its
// transpose.
Walk Fast(const Image& work, std::uint32_t a, std::uint32_t b, Out* out, const Reporter& report) {
    Walk walk;
    // The histogram slides along rows at b values a step: a window much taller
    // than wide walks the transposed image instead, down the columns.
    if (std::uint64_t(a) * b > processing_detail::kMedianNetworkLimit && std::uint64_t(a) * 4 <= b) {
        Image work_t;
        processing_detail::TransposeRows(work, work.height, &work_t);
        Out out_t;
        out_t.resize(out->height, out->width);
        walk.by_columns = true;
        // Width and height of the window swap along with the image, so a row finished here is
        // column x of the result and is reported as one.
        walk.done = processing_detail::FastMedianRows(work_t, b, a, &out_t,
                                                      [&](std::uint32_t x) { return report.Column(x); });
        work_t.clear();
        // Only the finished columns are turned back; the caller fills the others from the source.
        processing_detail::TransposeRows(out_t, walk.done, out);
        return walk;
    }
    walk.done = processing_detail::FastMedianRows(work, a, b, out, [&](std::uint32_t y) { return report.Row(y); });
    return walk;
}

}  // namespace

// The checks run in a fixed order: null destination, empty source, oversized window, window of no
// pixels, unknown method. So a window with a zero side gives a zero image whatever the method,
// unless its other side is too large. Both exceptions are thrown before dst is touched.
FilteredRange RunningMedianFilter(const Image& src, std::uint32_t a, std::uint32_t b, std::uint8_t method, Image* dst,
                                  ubrix::ProgressInterface* progress) {
    if (dst == nullptr) return FilteredRange::Whole();
    if (src.empty()) {
        dst->resize(0, 0);
        return FilteredRange::Whole();
    }
    const std::uint32_t W = src.width, H = src.height;
    if (a > W || b > H) throw std::invalid_argument("Median window is larger as the image itself.");
    const bool in_place = &src == dst;
    if (a == 0 || b == 0) {
        processing_detail::MakeZeroImage(W, H, dst, in_place);
        return FilteredRange::Whole();
    }
    if (method == kMedianAuto) method = kMedianFast;
    Walk (*run)(const Image&, std::uint32_t, std::uint32_t, Out*, const Reporter&) = nullptr;
    switch (method) {
        case kMedianSelection: run = Selection; break;
        case kMedianSortedArrays: run = SortedArrays; break;
        case kMedianSortedSegments: run = SortedSegments; break;
        case kMedianMultiset: run = Multiset; break;
        case kMedianSegmentMultisets: run = SegmentMultisets; break;
        case kMedianFast: run = Fast; break;
        default: throw std::invalid_argument("Unknown median filter method.");
    }
    const Reporter report(progress, ubrix::FormatC("Filtering %u x %u image", W, H),
                          ubrix::FormatC("with median of %u x %u running window", a, b), W, H);
    // The answer to this first report is not used; a stop takes effect at the report after the
    // first finished line.
    if (progress) progress->ReportPixels("Initializing buffer ...", "", 0, W * H);

    const Placement px(a), py(b);
    Image work;
    AddMirroredBorder(src, px.before, px.after, py.before, py.after, &work);
    Out out;
    out.resize(W, H);
    const Walk walk = run(work, a, b, &out, report);
    work.clear();
    // Rows (columns) an interruption left out keep the source values.
    if (walk.by_columns) {
        // Reads the source again, which is why nothing may be written to dst before this point
        // when the two are the same image.
        for (std::uint32_t y = 0; y < H && walk.done < W; ++y)
            std::copy(src.row(y) + walk.done, src.row(y) + W, out.row(y) + walk.done);
    } else if (walk.done < H) {
        // Copies all remaining rows as one block, relying on the rows lying one after another
        // without gaps in both images.
        std::copy(src.row(walk.done), src.row(0) + std::size_t(W) * H, out.row(walk.done));
    }
    processing_detail::AdoptPixels(out, dst, in_place);
    // A complete run returns the full count of rows or columns here, not Whole().
    return walk.by_columns ? FilteredRange::Columns(walk.done) : FilteredRange::Rows(walk.done);
}

FilteredRange RunningMedianFilterAuto(const Image& src, std::uint32_t a, std::uint32_t b, Image* dst,
                                      ubrix::ProgressInterface* progress) {
    return RunningMedianFilter(src, a, b, kMedianAuto, dst, progress);
}
