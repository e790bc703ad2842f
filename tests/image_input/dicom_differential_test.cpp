// The reader against the library itself, over a few thousand files made by
// mutation: nests at and beyond the limit behind every kind of header
// (standard and non-standard VRs, group lengths too small, too large or
// missing, UN and OB of undefined length, implicit private tags, deflate,
// both byte orders, missing or wrong delimiters, lengths that overrun their
// parent, flipped and cut bytes). Each load runs on a 512 KB thread, where
// an unguarded parse of 350 nested levels would overflow: it loads or is
// refused with a text, and where it loads, the depth the library builds
// (parsed alone on a large stack, measured by recursion) is within the limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include "dicom_bytes.h"
#include "dicom_deflate.h"
#include "image_input/dicom_parse.h"
#include "image_input/dicom_reader.h"
#include "reader_test_util.h"
#include "support/test_support.h"

namespace {

using namespace dicom_bytes;
using image_input::kMaxDicomNesting;
using reader_test::Kind;
using reader_test::Outcome;

// Levels below an item, counted as the reader does: a sequence one, each
// of its items one more (pixel items none).
unsigned Depth(DcmItem* item) {
    unsigned deepest = 0;
    for (DcmObject* o = item->nextInContainer(nullptr); o; o = item->nextInContainer(o)) {
        if (o->ident() != EVR_SQ && o->ident() != EVR_pixelSQ) continue;
        unsigned below = 1;
        if (o->ident() == EVR_SQ) {
            auto* sq = static_cast<DcmSequenceOfItems*>(o);
            for (unsigned long i = 0; i < sq->card(); ++i) below = std::max(below, 2 + Depth(sq->getItem(i)));
        }
        deepest = std::max(deepest, below);
    }
    return deepest;
}

class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    std::string File() {
        const int syntax = Pick(4);  // explicit little, implicit, explicit big, deflated
        const Encoding e{syntax != 1, syntax == 2};
        std::string dataset = Dataset(e);
        if (syntax == 3) dataset = Deflate(dataset);
        const char* uid = syntax == 0 ? kExplicitLittle : syntax == 1 ? kImplicitLittle : syntax == 2 ? kExplicitBig : kDeflated;
        std::string file;
        switch (Pick(6)) {
            case 0: file = dataset; break;  // no preamble, no meta group
            case 1: file = Part10Of(MetaElements(uid), dataset, -Pick(20)); break;  // group length too small
            case 2: file = Part10Of(MetaElements(uid), dataset, Pick(40)); break;   // too large
            case 3: file = std::string(128, '\0') + "DICM" + MetaElements(uid) + dataset; break;  // missing
            default: file = Part10(uid, dataset); break;
        }
        Mutate(&file);
        return file;
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::uint32_t Pairs() {
        static const std::uint32_t sizes[] = {1, 20, kMaxDicomNesting / 2 - 2, kMaxDicomNesting / 2 - 1,
                                              kMaxDicomNesting / 2, kMaxDicomNesting / 2 + 1, 400};
        return sizes[Pick(7)];
    }

    // An element before the nest that a walk of the elements could misread.
    void Oddity(Stream& s, Encoding e) {
        switch (Pick(7)) {
            case 0: s.Header(0x0010, 0x0010, "??", 4).Raw("\xF0\xFF\xFF\x7F"); break;
            case 1: s.Header(0x0010, 0x0010, "z9", 4).Raw("ABCD"); break;
            case 2: s.Header(0x0011, 0x0010, "UN", 0x01005858); break;  // overruns everything
            case 3: s.Text(0x0029, 0x0010, "LO", "ACME 1.1"); break;
            default: break;
        }
        (void)e;
    }

    std::string Nest(Encoding e) {
        const std::uint32_t pairs = Pairs();
        const bool defined = Pick(2) == 0;
        Stream s(e);
        switch (Pick(5)) {
            case 0: {  // inside a UN or OB of undefined length, items in implicit VR
                s.Header(0x0029, 0x1010, Pick(2) ? "UN" : "OB", kUndefined).Item();
                Stream inner({false, false});
                inner.Nested(pairs, defined);
                s.Raw(inner.bytes()).ItemEnd().SequenceEnd();
                return s.bytes();
            }
            case 1: {  // an implicit private tag of undefined length
                Stream implicit({false, false});
                implicit.Header(0x0029, 0x1010, "", kUndefined).Item().Nested(pairs, defined).ItemEnd().SequenceEnd();
                return implicit.bytes();
            }
            default: s.Nested(pairs, defined); return s.bytes();
        }
    }

    std::string Dataset(Encoding e) {
        Stream s(e);
        s.Image(3);
        Oddity(s, e);
        std::string bytes = s.bytes() + Nest(e);
        return bytes + Stream(e).Pixels(3).bytes();
    }

    void Mutate(std::string* file) {
        const int kind = Pick(8) - 2;
        if (kind <= 0 || file->empty()) return;
        if (kind == 1) {  // cut
            file->resize(std::uniform_int_distribution<std::size_t>(0, file->size())(random_));
            return;
        }
        const int edits = 1 + Pick(8);
        for (int i = 0; i < edits && !file->empty(); ++i) {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, file->size() - 1)(random_);
            switch (kind) {
                case 2: (*file)[at] = char(Pick(256)); break;  // flipped byte
                case 3: {  // an item, delimiter or undefined length written over the bytes
                    static const char* const patterns[] = {"\xFE\xFF\x00\xE0", "\xFE\xFF\x0D\xE0", "\xFE\xFF\xDD\xE0",
                                                           "\xFF\xFF\xFF\xFF", "\xFF\xFE\xE0\x00"};
                    const std::string p(patterns[Pick(5)], 4);
                    file->replace(at, std::min<std::size_t>(4, file->size() - at), p);
                    break;
                }
                case 4: file->erase(at, 1 + Pick(12)); break;  // dropped bytes: lost delimiters
                default: file->insert(at, std::string("\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF", 8)); break;
            }
        }
    }

    std::mt19937 random_;
};

TEST(DicomDifferential, NoFileCrashesAndEveryLoadIsWithinTheLimit) {
    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
    Generator generator(20261217);
    int loaded = 0, refused = 0;
    const int files = 1200;
    for (int n = 0; n < files; ++n) {
        const std::string bytes = generator.File();
        const std::string path = dir.file("mutant.dcm");
        testing_support::WriteFile(path, bytes);
        std::pair<Kind, std::string> outcome;
        ip::RasterImage<unsigned short> image;
        OnThread(512 << 10, [&] { outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); }); });
        if (outcome.first != Kind::none) {
            EXPECT_NE(outcome.second, "") << "file " << n;
            ++refused;
            continue;
        }
        ++loaded;
        // The library alone, on a stack for any of these files.
        unsigned depth = 0, measured = 0;
        OnThread(std::size_t(64) << 20, [&] {
            DcmFileFormat file;
            file.loadFile(path.c_str());
            depth = std::max(Depth(file.getDataset()), Depth(file.getMetaInfo()));
            measured = image_input::DicomDepth(file);
        });
        EXPECT_LE(depth, kMaxDicomNesting) << "file " << n;
        EXPECT_EQ(measured, depth) << "file " << n;
    }
    // Both outcomes are well represented.
    EXPECT_GT(loaded, files / 8);
    EXPECT_GT(refused, files / 8);
    std::printf("%d loaded, %d refused\n", loaded, refused);
}

}  // namespace
