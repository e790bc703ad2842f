// The dataset's metadata records joined to the image file's, by key: a table
// of small cases written as "key=value" (a "T:" or "D:" before the key for a
// TIFF or DICOM key type), and one large merge that must stay n log n.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/image.h"
#include "viewer/dataset/metainfo_merge.h"

namespace {

using ip::MetaPiece;

MetaPiece Record(const std::string& text) {
    std::uint8_t key_type = MetaPiece::plain_key;
    std::string rest = text;
    if (rest.rfind("T:", 0) == 0) key_type = MetaPiece::tiff_tag;
    if (rest.rfind("D:", 0) == 0) key_type = MetaPiece::dicom_tag;
    if (key_type != MetaPiece::plain_key) rest = rest.substr(2);
    const std::size_t equals = rest.find('=');
    return MetaPiece(key_type, rest.substr(0, equals), MetaPiece::text_value, rest.substr(equals + 1));
}

std::vector<MetaPiece> Records(const std::vector<std::string>& texts) {
    std::vector<MetaPiece> records;
    for (const std::string& t : texts) records.push_back(Record(t));
    return records;
}

std::string Shown(const std::vector<MetaPiece>& records) {
    std::string out;
    for (const MetaPiece& m : records) {
        const char* prefix = m.key_type == MetaPiece::tiff_tag ? "T:" : m.key_type == MetaPiece::dicom_tag ? "D:" : "";
        out += std::string(out.empty() ? "" : ", ") + prefix + m.key + "=" + m.value;
    }
    return out;
}

TEST(MetaInfoMerge, DatasetRecordsReplaceTheImagesByKeyAndTheRestAreAppended) {
    const struct {
        const char* what;
        std::vector<std::string> image, dataset, merged;
    } cases[] = {
        {"an edited record takes the file's place", {"A=1", "B=2", "C=3"}, {"A=1", "B=Bench 7", "C=3"},
         {"A=1", "B=Bench 7", "C=3"}},
        {"of several of one key the last wins, in the file's place", {"A=1", "B=2", "C=3"},
         {"A=1", "B=2", "C=3", "B=Bench 7"}, {"A=1", "B=Bench 7", "C=3"}},
        {"a line break as the writer stores it replaces the file's text",
         {"D:0x0020:0x4000=first line\r\nsecond line"}, {"D:0x0020:0x4000=first line  second line"},
         {"D:0x0020:0x4000=first line  second line"}},
        {"keys the image did not bring are all appended in the dataset's order", {"A=1"},
         {"X=1", "A=5", "Y=2", "X=3"}, {"A=5", "X=1", "Y=2", "X=3"}},
        {"the key type is part of the key", {"T:270=a", "D:270=b"}, {"D:270=c", "270=d", "T:0x10E=e"},
         {"T:270=a", "D:270=c", "270=d", "T:0x10E=e"}},
        {"a key the image brought twice comes back as saved", {"C=a", "C=b", "Z=z"}, {"C=a", "C=edited", "Z=z"},
         {"C=a", "C=edited", "Z=z"}},
        {"an older dataset's surplus records of such a key: the last ones win", {"C=a", "C=b"},
         {"C=a", "C=b", "C=x", "C=y", "C=z"}, {"C=y", "C=z"}},
        {"fewer dataset records than the image brought replace the first", {"C=a", "C=b"}, {"C=x"}, {"C=x", "C=b"}},
        // A TIFF or DICOM key is its tag number however it is spelled; a
        // plain key, or one that does not read as a tag, is its text.
        {"XMP and IPTC as the reader once named them, and without a prefix",
         {"T:0x2bc=file xmp", "T:0x83bb=file iptc", "T:0x131=soft"},
         {"T:0x02BC=edited xmp", "T:0x83BB=edited iptc", "T:131=edited soft"},
         {"T:0x02BC=edited xmp", "T:0x83BB=edited iptc", "T:131=edited soft"}},
        {"the reader's spelling back into an older dataset's", {"T:0x02BC=old"}, {"T:0x2bc=new"}, {"T:0x2bc=new"}},
        {"DICOM keys in upper or lower case, with or without prefixes",
         {"D:0x0008:0x1010=Bench 1", "D:0x0010:0x0010=Blade", "D:0x0008:000000=8"},
         {"D:0008:1010=Bench 7", "D:0X0010:0X0010=Vane", "D:0x0008:0x0000=9"},
         {"D:0008:1010=Bench 7", "D:0X0010:0X0010=Vane", "D:0x0008:0x0000=9"}},
        {"spellings of one key in one dataset: the last wins", {"D:0x0008:0x1010=Bench 1"},
         {"D:0008:1010=Bench 5", "D:0X0008:0X1010=Bench 7"}, {"D:0X0008:0X1010=Bench 7"}},
        {"keys that do not read as tags, and plain keys, match by their text",
         {"T:0x2bc junk=a", "D:10:10 x=b", "Operator=c", "T:0x2bc=d"},
         {"T:0x2bc=e", "D:0x0010:0x0010 x=f", "operator=g"},
         {"T:0x2bc junk=a", "D:10:10 x=b", "Operator=c", "T:0x2bc=e", "D:0x0010:0x0010 x=f", "operator=g"}},
        {"no image records", {}, {"A=1", "A=2"}, {"A=1", "A=2"}},
        {"no dataset records", {"A=1", "A=1"}, {}, {"A=1", "A=1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(dataset::MergeMetaInfos(Records(c.image), Records(c.dataset))), Shown(Records(c.merged)))
            << c.what;

    // The whole record comes from the dataset, its value type too.
    const std::vector<MetaPiece> merged = dataset::MergeMetaInfos(
        {{MetaPiece::tiff_tag, "0x11a", MetaPiece::integer_value, "72"}},
        {{MetaPiece::tiff_tag, "0x11a", MetaPiece::other_value, "72.5"}});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0], MetaPiece(MetaPiece::tiff_tag, "0x11a", MetaPiece::other_value, "72.5"));
}

// A file may bring many thousands of records; a scan of the image's records
// for each of the dataset's would take minutes for these.
TEST(MetaInfoMerge, ALargeMergeIsNotQuadratic) {
    const std::size_t n = 50000;
    std::vector<MetaPiece> image, stored;
    for (std::size_t i = 0; i < n; ++i) {
        image.emplace_back(MetaPiece::dicom_tag, "key " + std::to_string(i), MetaPiece::text_value, "file");
        stored.emplace_back(MetaPiece::dicom_tag, "key " + std::to_string(n - 1 - i), MetaPiece::text_value, "edited");
        stored.emplace_back(MetaPiece::plain_key, "added " + std::to_string(i), MetaPiece::text_value, "new");
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<MetaPiece> merged = dataset::MergeMetaInfos(std::move(image), std::move(stored));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 20.0);  // a fraction of a second here, even under the sanitizers
    ASSERT_EQ(merged.size(), 2 * n);
    EXPECT_EQ(merged[0].key, "key 0");
    EXPECT_EQ(merged[0].value, "edited");
    EXPECT_EQ(merged[n - 1].value, "edited");
    EXPECT_EQ(merged[n].key, "added 0");
    EXPECT_EQ(merged[2 * n - 1].key, "added " + std::to_string(n - 1));
}

}  // namespace
