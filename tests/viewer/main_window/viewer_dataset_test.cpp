// Datasets through the main window: a saved inspection loads back to the same
// state; the reader's fallbacks for a missing LUT or image with the dialogs
// answered; its refusals; the dataset's hold on image operations; `load` on
// each kind of file; the File menu's open, recent and reload paths; the
// dataset's metadata records joined to the image file's by key.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QAction>
#include <QCheckBox>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <filesystem>
#include <utility>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "../../image_input/dicom_bytes.h"
#include "foundation/exceptions.h"
#include "foundation/meta_key_text.h"
#include "metainfo/meta_record_editor.h"
#include "services/international_ini_file.h"
#include "services/registrator.h"
#include "support/program_windows.h"
#include "support/read_ini_file.h"
#include "support/test_support.h"
#include "viewer/core/history.h"
#include "viewer/dataset/dataset_format.h"
#include "viewer/levers/levers_form.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/profiler/pixel_size_form.h"
#include "viewer/program.h"

// Bytes asked of operator new while a test counts them: a small damaged file
// must not make the reader allocate without bound.
namespace {
// The tally shared by the replaced operator new and AllocatedBy. Both variables are atomic because
// operator new may be called from another thread while a test counts; relaxed order is enough,
// since no other data is published through them.
std::atomic<bool> counting{false};
std::atomic<std::size_t> counted_bytes{0};
}  // namespace

// Replacing the global operator makes allocations of the viewer code count as well as those
// written in the tests. It adds up the sizes requested and never subtracts what is freed, so the
// figure is a total and not a peak; direct calls of malloc are not seen. A request for 0 bytes is
// passed on as 1, because malloc(0) may return null, which would wrongly end in bad_alloc.
void* operator new(std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) counted_bytes.fetch_add(n, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array is counted once and comes from malloc too.
void* operator new[](std::size_t n) { return operator new(n); }
// Memory from the operators above comes from malloc, so each form of delete has to be replaced
// along with them and give it back with free. The sized forms are needed because a compiler may
// call them instead of the plain ones.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using testing_support::WriteFile;

// The bytes allocated while fn runs.
template <class Fn>
std::size_t AllocatedBy(Fn&& fn) {
    // The tally is reset before the switch goes on, so a call reports its own allocations alone.
    // For the same reason calls cannot be nested: an inner one would wipe the outer one's count
    // and switch it off.
    counted_bytes = 0;
    counting = true;
    try {
        fn();
    } catch (...) {
        // Without this, a throwing fn would leave the counting on for the rest of the test
        // program.
        counting = false;
        throw;
    }
    counting = false;
    return counted_bytes;
}

// Runs a hook from inside a box, as a remote command arriving while the box is open would.
class HookedDialogs : public testing_support::RecordingDialogs {
public:
    // The base class handles the box before the hook runs, so a command sent from the hook meets a
    // box that is already open. The hook is optional, and calling an empty std::function would
    // throw, hence the test.
    void Show(platform::MessageKind kind, const std::string& text) override {
        RecordingDialogs::Show(kind, text);
        if (on_show) on_show();
    }
    std::function<void()> on_show;
};

// googletest builds a new fixture for each test, so each one has its own temporary folder,
// settings file and program. Most tests follow one path: SavedImage writes an image, Dataset or
// save_dataset_as writes a dataset beside it, the viewer's state is cleared or changed, and a load
// has to bring back what the dataset says.
class ViewerDatasetTest : public ::testing::Test, protected testing_support::WithProgram {
protected:
    ViewerDatasetTest() {
        // The set-up stands in the constructor's body because dir and dialogs are members and
        // exist only from here on. The variable has to be set before the registrator is created,
        // so that the settings go to the temporary folder.
        setenv("VUMA_SETTINGS_FILE", dir.file("VM").c_str(), 1);
        CreateAppRegistrator();
        MakeProgram();
        Main().AllowImageOperations(true);
    }
    ~ViewerDatasetTest() override {
        // Takes down in the reverse order of the constructor. The members are destroyed only after
        // this body, so the folder and the dialogs still exist while the program ends.
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
    }

    // A 4 x 3 image saved as a 16-bit TIFF, which becomes the viewed image's file.
    std::string SavedImage(const std::string& file, std::vector<ip::MetaPiece> more_metadata = {}) {
        // Pixel i holds 1000 + 7 * i, so the first is 1000 and the last, i = 11, is 1077; tests
        // recognise the reloaded image by these two values. The metadata is replaced, not
        // extended: one "operator" record, then the caller's records in their order.
        TViewerForm& v = Main();
        v.image.resize(4, 3);
        for (std::size_t i = 0; i < 12; ++i) v.image.data[i] = static_cast<unsigned short>(1000 + 7 * i);
        v.image.metadata = {{ip::MetaPiece::plain_key, "operator", ip::MetaPiece::text_value, "A. N."}};
        v.image.metadata.insert(v.image.metadata.end(), more_metadata.begin(), more_metadata.end());
        v.OnImageReplaced();
        v.SaveImageAs(file, 1);
        return file;
    }
    // A LUT folder the LUT words read from, with these files (name, text).
    void LutFolder(const std::vector<std::pair<std::string, std::string>>& luts) {
        // An existing folder is no error for create_directory. Once the setting is stored, the
        // tests name a LUT by its bare file name, as in "load_lut curve.txt".
        std::filesystem::create_directory(dir.file("luts"));
        for (const auto& [name, text] : luts) WriteFile(dir.file("luts/" + name), text);
        AppRegistrator->StoreString("lut_directory", dir.file("luts") + "/");
    }
    // The text ends up directly under [general_data], so general starts with keys of that section
    // and may open further sections itself, such as [metainfo_1] or [roi_1]. An empty text gives a
    // dataset that names neither image nor settings. A second call with the same name overwrites
    // the file.
    std::string Dataset(const std::string& name, const std::string& general) {
        const std::string file = dir.file(name);
        WriteFile(file, "[identity]\nkey='Vuma!' Dataset\n[general_data]\n" + general);
        return file;
    }

    testing_support::TempDir dir;
    HookedDialogs dialogs;
};

// The full round trip: set up an inspection, save it, wipe the viewer, load it and compare. Values
// that the image file cannot supply have to come out of the dataset.
TEST_F(ViewerDatasetTest, ASavedInspectionLoadsBackToTheSameState) {
    TViewerForm& v = Main();
    SavedImage(dir.file("part.tif"));
    ASSERT_EQ(v.image_file_name, dir.file("part.tif"));
    // Added after the TIFF was written, so this record can only come back through the dataset. Its
    // line break is there to be turned into a blank: "two\nlines" returns as "two lines".
    v.image.metadata.push_back({ip::MetaPiece::dicom_tag, "0020:4000", ip::MetaPiece::text_value, "two\nlines"});
    v.SetPixelSize(0.05f);
    v.SetBasicSpatialResolution(0.1f);
    Windows().penetrameter->default_attenuation_k = 0.25f;
    // The list already holds one region, so this makes a second, and the load must restore both.
    Windows().roi_list->AddRoi();
    Windows().roi_list->Regions().Region(0)->kind = measurement::RoiKind::statistics_in_window;
    // Rows count from 1 in this call: row 2 is the region found later as Rois()[1].
    Windows().roi_list->Model().OnEditText(roi_list::Column::Id, 2, "seam");
    v.MarkUnmodified();

    const std::string file = dir.file("inspection.vms");
    v.ExecuteCommand("save_dataset_as \"" + file + "\"");
    EXPECT_EQ(v.dataset_name, file);

    // Image, regions and attenuation are wiped first; otherwise the checks below would pass on
    // values left over from before the save, even if the load did nothing.
    v.ClearImage();
    Windows().roi_list->ClearRois();
    Windows().penetrameter->default_attenuation_k = 0;
    v.ExecuteCommand("load \"" + file + "\"");
    EXPECT_EQ(v.image.width, 4u);
    EXPECT_EQ(v.image.data[11], 1077);
    EXPECT_EQ(v.image_file_name, dir.file("part.tif"));
    EXPECT_EQ(v.dataset_name, file);
    EXPECT_FALSE(v.ImageModified());
    EXPECT_FLOAT_EQ(v.GetPixelSize(), 0.05f);
    EXPECT_FLOAT_EQ(v.GetBasicSpatialResolution(), 0.1f);
    EXPECT_FLOAT_EQ(Windows().penetrameter->default_attenuation_k, 0.25f);
    ASSERT_EQ(Windows().roi_list->Rois().size(), 2u);
    EXPECT_EQ(Windows().roi_list->Rois()[0].roi.kind, measurement::RoiKind::statistics_in_window);
    EXPECT_EQ(Windows().roi_list->Rois()[1].id, "seam");
    EXPECT_EQ(Windows().roi_list->ActiveIndex(), 1);
    // Every record once, the line break written as a blank.
    std::size_t operators = 0;
    // The comparison adds 1 or 0, so this counts the records with that key. A record brought by
    // both the image file and the dataset would give 2 if the two lists were just strung together.
    for (const ip::MetaPiece& m : v.image.metadata) operators += m.key == "operator";
    EXPECT_EQ(operators, 1u);
    EXPECT_EQ(v.image.metadata.back().value, "two lines");
    // The dataset heads the recent list, its image second.
    EXPECT_EQ(v.data_history->Get(0), file);
    EXPECT_EQ(v.data_history->Get(1), dir.file("part.tif"));
    EXPECT_EQ(v.dir_history->Get(0), dir.path().string() + "/");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// How many records of each key (key type and key) the viewed image holds.
std::map<std::pair<int, std::string>, int> KeyCounts(const std::vector<ip::MetaPiece>& records) {
    // Keys are told apart by their exact spelling, so "0x02BC" and "0x2bc" count as two keys with
    // one record each. Tests that must notice such a pair also compare the total number of
    // records. A key met for the first time starts at 0.
    std::map<std::pair<int, std::string>, int> counts;
    for (const ip::MetaPiece& m : records) ++counts[{m.key_type, m.key}];
    return counts;
}

// A record edited in the meta information window, then saved in a dataset,
// comes back in its place with its new value and no trace of the file's; a
// text with line breaks, which the dataset stores with blanks, stays one
// record too, cycle after cycle.
TEST_F(ViewerDatasetTest, AnEditedRecordAndLineBrokenTextsStayOneRecordThroughLoadSaveCycles) {
    TViewerForm& v = Main();
    const std::string dicom = dir.file("weld.dcm");
    {
        // The second text holds a carriage return and a line feed. Each becomes a blank of its own
        // in the dataset, which is why the expected text below has two blanks between "first line"
        // and "second line".
        dicom_bytes::Stream s;
        s.Text(0x0008, 0x1010, "SH", "Bench 1").Text(0x0020, 0x4000, "LT", "first line\r\nsecond line");
        s.Image(3).Pixels(3);
        WriteFile(dicom, dicom_bytes::Part10(dicom_bytes::kExplicitLittle, s.bytes()));
    }
    // The first record ends in a line break as well, so its stored form ends in a blank: "line one
    // line two ".
    const std::string tiff = SavedImage(
        dir.file("described.tif"),
        {{ip::MetaPiece::tiff_tag, "0x10e", ip::MetaPiece::text_value, "line one\nline two\n"},
         {ip::MetaPiece::tiff_tag, "0x13b", ip::MetaPiece::text_value, "A. N. Other"}});
    // The 0 in the value type's place of edited and stored is a filler: the test uses only their
    // key type, key and value.
    const struct {
        const char* what;
        std::string image;
        ip::MetaPiece edited;  // key type and key of a record the file brings, and its new value
        ip::MetaPiece stored;  // a record with line breaks, as the dataset gives it back
    } cases[] = {
        {"DICOM", dicom, {ip::MetaPiece::dicom_tag, "0x0008:0x1010", 0, "Bench 7"},
         {ip::MetaPiece::dicom_tag, "0x0020:0x4000", 0, "first line  second line"}},
        {"TIFF", tiff, {ip::MetaPiece::tiff_tag, "0x13b", 0, "Bench 7"},
         {ip::MetaPiece::tiff_tag, "0x10e", 0, "line one line two "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Searches the viewer's current records at each call. That matters because a load replaces
        // the list and leaves earlier iterators invalid; the test therefore keeps the record's
        // position as an index in place and searches again after each load.
        const auto find = [&](const ip::MetaPiece& like) {
            return std::find_if(v.image.metadata.begin(), v.image.metadata.end(),
                                [&](const ip::MetaPiece& m) { return m.key_type == like.key_type && m.key == like.key; });
        };
        v.ClearImage();
        v.ExecuteCommand("load \"" + c.image + "\"");
        const std::size_t count = v.image.metadata.size();
        const auto edited = find(c.edited);
        ASSERT_NE(edited, v.image.metadata.end());
        ASSERT_NE(find(c.stored), v.image.metadata.end());
        const std::ptrdiff_t place = edited - v.image.metadata.begin();
        edited->value = c.edited.value;

        const std::string file = dir.file("cycles.vms");
        v.ExecuteCommand("save_dataset_as \"" + file + "\"");
        // Each round loads what the round before saved, so a record doubled by a single load or
        // save would add up and break the count at once.
        for (int cycle = 1; cycle <= 3; ++cycle) {
            SCOPED_TRACE(cycle);
            v.ExecuteCommand("load_dataset \"" + file + "\"");
            EXPECT_EQ(v.image.metadata.size(), count);
            for (const auto& [key, n] : KeyCounts(v.image.metadata)) EXPECT_EQ(n, 1) << key.second;
            ASSERT_NE(find(c.edited), v.image.metadata.end());
            EXPECT_EQ(find(c.edited) - v.image.metadata.begin(), place);
            EXPECT_EQ(find(c.edited)->value, "Bench 7");
            ASSERT_NE(find(c.stored), v.image.metadata.end());
            EXPECT_EQ(find(c.stored)->value, c.stored.value);
            v.ExecuteCommand("save_dataset_as \"" + file + "\"");
            InternationalIniFile ini = testing_support::ReadIniFile<InternationalIniFile>(file);
            // The number is read from the file itself, since a load that joins records by key
            // could hide surplus ones the save had written.
            EXPECT_EQ(ini.ReadInteger("general_data", "metainfos_count", 0), int(count));
        }
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A 2 x 1 16-bit TIFF carrying an XMP packet and an IPTC block, as cameras
// and other programs write them.
void WritePacketTiff(const std::string& file, const std::string& xmp, const std::string& iptc) {
    // The ASSERT macros leave only this function when they fail; the calling test goes on and then
    // fails on the missing or incomplete image.
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // TIFFSetField takes variable arguments, which are not converted to the type the library
    // reads, so the size_t lengths need the explicit cast to 32 bits.
    TIFFSetField(tif, TIFFTAG_XMLPACKET, std::uint32_t(xmp.size()), xmp.data());
    // The length of this block is passed in units of four bytes, unlike the packet above, which is
    // counted in bytes. "IPTCfile" has 8 bytes and gives 2; a text whose length is no multiple of
    // four would lose its end.
    TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, std::uint32_t(iptc.size() / 4), iptc.data());
    std::uint16_t row[2] = {100, 200};
    ASSERT_EQ(TIFFWriteScanline(tif, row, 0, 0), 1);
    TIFFClose(tif);
}

// An XMP or IPTC record (and a DICOM record) edited in the record editor,
// saved and loaded again, is one record, whichever spelling of its key an
// older dataset or another program stored: "0x02BC" as the reader once
// named it, "0x2bc" as the editor wrote it, "0008:1010" or "0X0008:0X1010"
// by hand. Every cycle keeps every record once.
TEST_F(ViewerDatasetTest, AKeySpelledOtherwiseInADatasetIsTheImagesOwnRecord) {
    // Each case passes three stages: a dataset with the key spelled otherwise is joined to the
    // image's record, that record is edited through the record editor, and the result goes through
    // three rounds of loading and saving.
    TViewerForm& v = Main();
    const std::string tiff = dir.file("packets.tif");
    WritePacketTiff(tiff, "<x:xmpmeta>file</x:xmpmeta>", "IPTCfile");
    const std::string dicom = dir.file("weld.dcm");
    {
        dicom_bytes::Stream s;
        s.Text(0x0008, 0x1010, "SH", "Bench 1");
        s.Image(3).Pixels(3);
        WriteFile(dicom, dicom_bytes::Part10(dicom_bytes::kExplicitLittle, s.bytes()));
    }
    const struct {
        const char* what;
        std::string image;
        std::uint8_t key_type;
        const char* stored_key;  // as an older dataset spells it
        const char* key;         // as the program spells it
    } cases[] = {
        {"XMP as the reader once named it", tiff, ip::MetaPiece::tiff_tag, "0x02BC", "0x2bc"},
        {"IPTC as the reader once named it", tiff, ip::MetaPiece::tiff_tag, "0x83BB", "0x83bb"},
        {"XMP without a prefix", tiff, ip::MetaPiece::tiff_tag, "2bc", "0x2bc"},
        {"DICOM without prefixes", dicom, ip::MetaPiece::dicom_tag, "0008:1010", "0x0008:0x1010"},
        {"DICOM in upper case", dicom, ip::MetaPiece::dicom_tag, "0X0008:0X1010", "0x0008:0x1010"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares what the keys mean and not how they are spelled, so a second record under
        // another spelling is found too. An exact comparison would miss the very duplicates this
        // test looks for.
        const auto records_of_key = [&] {
            std::vector<ip::MetaPiece> found;
            for (const ip::MetaPiece& m : v.image.metadata)
                if (m.key_type == c.key_type && ip::MeaningOf(m) == ip::MeaningOf({c.key_type, c.key, 0, ""}))
                    found.push_back(m);
            return found;
        };
        v.ClearImage();
        v.ExecuteCommand("load \"" + c.image + "\"");
        const std::size_t count = v.image.metadata.size();
        ASSERT_EQ(records_of_key().size(), 1u);
        // The word the dataset uses for the key type. DICONDE stands for the DICOM type here;
        // another test below writes DICOM and gets the same type.
        const std::string word = c.key_type == ip::MetaPiece::tiff_tag ? "TIFF" : "DICONDE";
        // The image is named without its folder, as the dataset lies beside it. For the first case
        // the dataset holds image=packets.tif and one record with key 0x02BC and the value
        // "older". That value has to replace the file's own, with the number of records unchanged.
        v.ExecuteCommand("load_dataset \"" +
                         Dataset("older.vms", "image=" + std::filesystem::path(c.image).filename().string() +
                                                  "\nmetainfos_count=1\n[metainfo_1]\nkey_type=" + word +
                                                  "\nkey=" + c.stored_key + "\nvalue_type=ASCII\nvalue=older\n") +
                         "\"");
        ASSERT_EQ(v.image.metadata.size(), count);
        ASSERT_EQ(records_of_key().size(), 1u);
        EXPECT_EQ(records_of_key()[0].value, "older");

        // Edited through the record editor, as the meta information window does on an Ok.
        auto edited = std::find_if(v.image.metadata.begin(), v.image.metadata.end(),
                                   [&](const ip::MetaPiece& m) { return m.value == "older"; });
        ASSERT_NE(edited, v.image.metadata.end());
        // The editor keeps a pointer to this list, so the list is declared first and outlives it.
        std::vector<ip::KnownPrivateCreatorItem> reservations;
        metainfo::MetaRecordEditor editor;
        editor.reservations = &reservations;
        metainfo::LoadRecordIntoEditor(*edited, &editor);
        editor.SetValueText("edited");
        editor.OnOkButtonClick();
        metainfo::WriteEditorIntoRecord(editor, &*edited);
        // Only the value was edited, yet the key is rewritten as well: a record stored as "0x02BC"
        // leaves the editor as "0x2bc".
        EXPECT_EQ(edited->key, c.key);

        const std::string file = dir.file("cycles.vms");
        v.ExecuteCommand("save_dataset_as \"" + file + "\"");
        for (int cycle = 1; cycle <= 3; ++cycle) {
            SCOPED_TRACE(cycle);
            // With the viewer emptied each time, nothing of the previous round can stand in for a
            // record the load failed to bring.
            v.ClearImage();
            v.ExecuteCommand("load_dataset \"" + file + "\"");
            EXPECT_EQ(v.image.metadata.size(), count);
            for (const auto& [key, n] : KeyCounts(v.image.metadata)) EXPECT_EQ(n, 1) << key.second;
            const std::vector<ip::MetaPiece> found = records_of_key();
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].key, c.key);
            EXPECT_EQ(found[0].value, "edited");
            v.ExecuteCommand("save_dataset_as \"" + file + "\"");
        }
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A dataset written by an earlier version may hold a key of the file's
// several times: the last record wins, in the file's record's place; the
// records of keys the file did not bring all follow, repeats included.
TEST_F(ViewerDatasetTest, ADatasetsLastRecordOfAFileKeyWinsAndItsOwnKeysAreAllAppended) {
    TViewerForm& v = Main();
    SavedImage(dir.file("part.tif"), {{ip::MetaPiece::tiff_tag, "0x13b", ip::MetaPiece::text_value, "A. N. Other"}});
    v.ClearImage();
    v.ExecuteCommand("load \"" + dir.file("part.tif") + "\"");
    // The expected list starts as what the image file alone brings, so the test does not depend on
    // which other records the TIFF reader adds or on their order.
    std::vector<ip::MetaPiece> expected = v.image.metadata;
    const auto artist = std::find_if(expected.begin(), expected.end(), [](const ip::MetaPiece& m) {
        return m.key_type == ip::MetaPiece::tiff_tag && m.key == "0x13b";
    });
    ASSERT_NE(artist, expected.end());
    // Changed before the push_back calls below, which may move the vector's elements and leave
    // this iterator invalid. The dataset gives the key twice, first with the file's own value and
    // then, in metainfo_4, with "newest"; the later one has to win without changing the record's
    // place.
    artist->value = "newest";
    expected.push_back({ip::MetaPiece::plain_key, "note", ip::MetaPiece::text_value, "one"});
    // Same key text as the TIFF record but another key type, so it must not be joined to it and is
    // appended.
    expected.push_back({ip::MetaPiece::dicom_tag, "0x13b", ip::MetaPiece::text_value, "not the TIFF tag"});
    expected.push_back({ip::MetaPiece::plain_key, "note", ip::MetaPiece::text_value, "two"});

    v.ExecuteCommand("load_dataset \"" +
                     Dataset("older.vms", "image=part.tif\nmetainfos_count=5\n"
                                          "[metainfo_1]\nkey_type=TIFF\nkey=0x13b\nvalue_type=ASCII\nvalue=A. N. Other\n"
                                          "[metainfo_2]\nkey=note\nvalue_type=ASCII\nvalue=one\n"
                                          "[metainfo_3]\nkey_type=DICOM\nkey=0x13b\nvalue_type=ASCII\n"
                                          "value=not the TIFF tag\n"
                                          "[metainfo_4]\nkey_type=TIFF\nkey=0x13b\nvalue_type=ASCII\nvalue=newest\n"
                                          "[metainfo_5]\nkey=note\nvalue_type=ASCII\nvalue=two\n") +
                     "\"");
    EXPECT_EQ(v.image.metadata, expected);
    // Joining the dataset's records is part of the load and does not count as an edit by the user.
    EXPECT_FALSE(Windows().meta_info->metadata_modified);
}

// The first two cases declare huge record counts but hold one section, and must load cheaply. The
// other two ask for too many profile sample points, and must be refused with the viewer untouched.
TEST_F(ViewerDatasetTest, SmallDamagedDatasetsAllocateLittleAndRefuseHugeGridsBeforeAnythingChanges) {
    TViewerForm& v = Main();
    // One such profile needs about 7000 * 7500 = 52.5 million sample points, under the limit of
    // 100 million; two need about 105 million, over it. The limit therefore has to hold for the
    // sum over all regions. In the last case a single profile of 20000 by 6000 reaches 120
    // million.
    const std::string profile = "roi_type=profiling\nstart_x=0\nstart_y=0\nend_x=7000\nend_y=0\nwidth=7500\n";
    const struct {
        const char* what;
        std::string general;
        const char* error;       // null: loads
        std::size_t records;     // metadata records after a load
    } cases[] = {
        {"a high section number and the highest count", "metainfos_count=2147483647\n[metainfo_999999999]\nkey=k\n",
         nullptr, 1},
        {"one section far beyond the first", "metainfos_count=3000000\n[metainfo_3000000]\nkey=k\n", nullptr, 1},
        {"two profiles each within the limit, together beyond it",
         "image=part.tif\nrois_count=2\n[roi_1]\n" + profile + "[roi_2]\n" + profile,
         "The profile line is too long or too wide to be sampled (more than 100000000 sample points).", 0},
        {"one profile beyond the limit after a small one",
         "image=part.tif\nrois_count=2\n[roi_1]\nroi_type=profiling\nstart_x=0\nstart_y=0\nend_x=9\nend_y=0\n"
         "[roi_2]\nroi_type=profiling\nstart_x=0\nstart_y=0\nend_x=20000\nend_y=0\nwidth=6000\n",
         "The profile line is too long or too wide to be sampled (more than 100000000 sample points).", 0},
    };
    for (const auto& c : cases) {
        // Each round starts from a loaded image and a region named "before", the state that a
        // refused dataset must leave as it is.
        SavedImage(dir.file("part.tif"));
        Windows().roi_list->ClearRois();
        Windows().roi_list->Model().OnEditText(roi_list::Column::Id, 1, "before");
        const std::string file = Dataset("damaged.vms", c.general);
        std::string error;
        // The exception is caught inside the counted function. Were it to leave AllocatedBy, the
        // byte count of a refused load would be lost.
        const std::size_t bytes = AllocatedBy([&] {
            try {
                v.LoadDataset(file);
            } catch (const std::exception& e) {
                error = e.what();
            }
        });
        // 32 << 20 is 33,554,432 bytes. The bound is on all bytes requested during the load, so
        // even short-lived buffers sized by a declared count such as 2147483647 would break it.
        EXPECT_LT(bytes, std::size_t(32) << 20) << c.what;
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.what;
            // Refused before the viewing state changed.
            ASSERT_EQ(Windows().roi_list->Rois().size(), 1u) << c.what;
            EXPECT_EQ(Windows().roi_list->Rois()[0].id, "before") << c.what;
            EXPECT_EQ(v.image_file_name, dir.file("part.tif")) << c.what;
        } else {
            EXPECT_EQ(error, "") << c.what;
            EXPECT_EQ(v.image.metadata.size(), c.records) << c.what;
        }
    }
}

// What each sequence of commands leaves in the two marks, whether closing
// asks, and whether the dataset may name the image's file.
TEST_F(ViewerDatasetTest, TheMarksFollowThePixelsAndTheCalibration) {
    // There are two marks: one for any unsaved change, calibration included, and one for changed
    // pixels only. The first decides whether closing asks; the second decides whether a dataset
    // may be saved, because a dataset names the image's file and does not hold the pixels.
    TViewerForm& v = Main();
    LutFolder({{"curve.txt", "# c\n100\n200\n"}});
    // Loading a LUT changes no pixels and sets neither mark; applying it sets both, and neither
    // another LUT nor a reset takes that back. Pixel size and spatial resolution set only the
    // first mark, since the dataset can store them.
    const struct {
        const char* what;
        std::vector<std::string> lines;
        bool image_modified, pixels_modified;
    } cases[] = {
        {"a load", {}, false, false},
        {"a LUT loaded", {"load_lut curve.txt"}, false, false},
        {"a LUT applied, then another loaded", {"load_lut curve.txt", "apply_lut", "load_lut curve.txt"}, true, true},
        {"a LUT applied, then reset", {"load_lut curve.txt", "apply_lut", "reset_lut"}, true, true},
        {"a pixel size", {"set_pixelsize 0.125"}, true, false},
        {"a basic spatial resolution", {"set_basicspatialresolution 0.25"}, true, false},
    };
    for (const auto& c : cases) {
        SavedImage(dir.file("part.tif"));
        // A LUT loaded in the round before would otherwise still be in use. The load that follows
        // starts the round with both marks clear.
        v.ExecuteCommand("reset_lut");
        v.ExecuteCommand("load \"" + dir.file("part.tif") + "\"");
        for (const std::string& line : c.lines) v.ExecuteCommand(line);
        EXPECT_EQ(v.ImageModified(), c.image_modified) << c.what;
        EXPECT_EQ(v.PixelsModified(), c.pixels_modified) << c.what;

        dialogs.boxes.clear();
        // Cancel makes the two outcomes differ: an unmodified image gives true without a box, a
        // modified one shows a single box and gives false.
        dialogs.answers = {platform::Answer::Cancel};
        EXPECT_EQ(v.ConfirmDiscardChanges(), !c.image_modified) << c.what;
        EXPECT_EQ(dialogs.boxes.size(), c.image_modified ? 1u : 0u) << c.what;
        // Where no box was shown the Cancel was not used, and it must not answer a later one.
        dialogs.answers.clear();

        const std::string data = dir.file("marks.vms");
        // Removes the dataset of an earlier round, so that the check for its absence below speaks
        // of this round's save.
        std::filesystem::remove(data);
        if (c.pixels_modified) {
            EXPECT_THROW(v.ExecuteCommand("save_dataset_as \"" + data + "\""), ubrix::invalid_operation) << c.what;
            EXPECT_FALSE(std::filesystem::exists(data)) << c.what;
            continue;
        }
        v.ExecuteCommand("save_dataset_as \"" + data + "\"");
        // Read before ClearImage, so that the reloaded values are compared with the ones that were
        // saved.
        const float size = v.GetPixelSize(), resolution = v.GetBasicSpatialResolution();
        v.ClearImage();
        v.ExecuteCommand("load \"" + data + "\"");
        EXPECT_EQ(v.image_file_name, dir.file("part.tif")) << c.what;
        EXPECT_FLOAT_EQ(v.GetPixelSize(), size) << c.what;
        EXPECT_FLOAT_EQ(v.GetBasicSpatialResolution(), resolution) << c.what;
    }
}

TEST_F(ViewerDatasetTest, AnImageThatIsNotInItsFileIsNotSavedAsADataset) {
    TViewerForm& v = Main();
    SavedImage(dir.file("part.tif"));
    // Marks the pixels as changed without changing any: the mark alone is enough for the save to
    // be refused.
    v.OnPixelValuesChanged();
    try {
        v.SaveDatasetAs(dir.file("a.vms"));
        FAIL();
    } catch (const ubrix::invalid_operation& e) {
        EXPECT_STREQ(e.what(), "The image has no file or unsaved changes: save it with save_image_as first.");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.vms")));
    // An empty viewer may save a dataset of its settings.
    v.ClearImage();
    v.SaveDatasetAs(dir.file("b.vms"));
    EXPECT_TRUE(dataset::HasDatasetMagic(dir.file("b.vms")));
}

// No answer is prepared for the file dialog, which therefore counts as cancelled. The load then
// goes on without an image but still applies the pixel size and the metadata.
TEST_F(ViewerDatasetTest, AMissingImageAsksForOneAndGoesOnWithoutItWhenCancelled) {
    TViewerForm& v = Main();
    const std::string file = Dataset("a.vms", "image=gone.tif\npixelsize=0.2\nmetainfos_count=1\n"
                                              "[metainfo_1]\nkey=k\nvalue=v\n[roi_1]\nroi_type=Profiling\n");
    v.LoadDataset(file);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "Failed to load the associated with dataset image:\n\ngone.tif\n\nPress 'Ok' to try to select the image "
              "manualy.");
    ASSERT_EQ(dialogs.file_requests.size(), 1u);
    // The dialog opens in the dataset's own folder.
    EXPECT_EQ(dialogs.file_requests[0].folder, dir.path().string() + "/");
    EXPECT_TRUE(v.ImageEmpty());
    EXPECT_FLOAT_EQ(v.GetPixelSize(), 0.2f);
    ASSERT_EQ(v.image.metadata.size(), 1u);
    EXPECT_EQ(v.dataset_name, file);
    EXPECT_TRUE(v.ImageOperationsAllowed());
}

TEST_F(ViewerDatasetTest, AChosenImageThatFailsMakesTheDatasetInconsistent) {
    TViewerForm& v = Main();
    WriteFile(dir.file("notes.txt"), "no image here\n");
    // One answer for one file dialog: the user picks a text file, which no image reader accepts.
    dialogs.file_answers = {{dir.file("notes.txt")}};
    const std::string file = Dataset("a.vms", "image=gone.tif\n");
    v.data_history->Add(file);
    try {
        v.LoadDataset(file);
        FAIL();
    } catch (const ubrix::format_error& e) {
        EXPECT_STREQ(e.what(), "Dataset is inconsistent (fail to load source image).");
    }
    // The boxes come in a fixed order: the offer to select an image, the failure of the selected
    // file, then the failure of the dataset's image. The exception follows after them.
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[1].text,
              "Failed to load selected image:\n\n" + dir.file("notes.txt") +
                  "\n\nsince it is not in one of the supported formats.");
    EXPECT_EQ(dialogs.boxes[2].text.rfind("Failed to load associated with the dataset image:\n\ngone.tif\n\n", 0), 0u);
    EXPECT_NE(v.data_history->Get(0), file);  // a failed dataset leaves the recent list
    EXPECT_TRUE(v.ImageOperationsAllowed());
}

// A failure while the image loads stops the dataset where it is: the viewer
// was already cleared, and nothing read after the image is applied.
TEST_F(ViewerDatasetTest, AFailedImageLeavesTheViewerClearedAndTheLaterValuesUnapplied) {
    TViewerForm& v = Main();
    SavedImage(dir.file("part.tif"));
    const std::string before = dir.file("before.vms");
    v.SetPixelSize(0.05f);
    // Besides writing the file, this puts it at the head of the recent list. Finding it there at
    // the end shows that the failed dataset was not entered.
    v.SaveDatasetAs(before);
    Windows().roi_list->Model().OnEditText(roi_list::Column::Id, 1, "before");
    WriteFile(dir.file("notes.txt"), "no image here\n");
    dialogs.file_answers = {{dir.file("notes.txt")}};
    // Each value here differs from the cleared state, such as 0.2 against a pixel size of 0, so
    // any of them applied after the failed image would show in the checks below.
    const std::string file = Dataset("a.vms", "image=gone.tif\npixelsize=0.2\nnegative_display=1\n"
                                              "default_attenuation_k=0.5\nmetainfos_count=1\n[metainfo_1]\nkey=k\n");
    EXPECT_THROW(v.LoadDataset(file), ubrix::format_error);
    EXPECT_TRUE(v.ImageEmpty());
    EXPECT_EQ(v.image_file_name, "");
    EXPECT_EQ(v.dataset_name, "");
    EXPECT_TRUE(v.image.metadata.empty());
    EXPECT_FLOAT_EQ(v.GetPixelSize(), 0.0f);
    EXPECT_FALSE(Windows().levers->Model().Checked(levers::Box::Negative));
    EXPECT_FLOAT_EQ(Windows().penetrameter->default_attenuation_k, 0.0f);
    // Looks for the old name in whatever regions there are, without relying on how many a cleared
    // list holds.
    for (const measurement::RoiRecord& r : Windows().roi_list->Rois()) EXPECT_NE(r.id, "before");
    EXPECT_EQ(v.data_history->Get(0), before);
    EXPECT_TRUE(v.ImageOperationsAllowed());
}

// The dataset's own display settings replace the viewer's, also where it
// names none: no LUT resets the one in use.
TEST_F(ViewerDatasetTest, TheDatasetSetsTheNegativeDisplayAndTheLutItNamesOrNone) {
    TViewerForm& v = Main();
    LutFolder({{"curve.txt", "# c\n100\n200\n"}});
    const struct {
        const char* what;
        std::string general;
        bool negative;
        const char* lut;  // the LUT in use after the load, "" for the linear one
    } cases[] = {
        {"negative, no LUT", "negative_display=1\n", true, ""},
        {"positive, with a LUT", "negative_display=0\nlut=curve.txt\n", false, "curve.txt"},
        {"neither key", "", false, ""},
    };
    for (const auto& c : cases) {
        SavedImage(dir.file("part.tif"));
        // Each round starts with a LUT in use and the negative box opposite to what is expected,
        // so a load that left either setting alone would fail, also in the case that names neither
        // key.
        v.ExecuteCommand("load_lut curve.txt");
        Windows().levers->Model().SetChecked(levers::Box::Negative, !c.negative);
        v.LoadDataset(Dataset("display.vms", "image=part.tif\n" + c.general));
        EXPECT_EQ(Windows().levers->Model().Checked(levers::Box::Negative), c.negative) << c.what;
        EXPECT_EQ(v.lut_name, c.lut) << c.what;
        EXPECT_EQ(v.lut.linear, std::string(c.lut).empty()) << c.what;
        EXPECT_TRUE(dialogs.boxes.empty()) << c.what;
    }
}

// A separate penetrameter LUT becomes the main one, with a warning, only
// when a region of the dataset measures densitometry with it.
TEST_F(ViewerDatasetTest, APenetrameterLutReplacesTheMainOneOnlyForADensitometricRegion) {
    TViewerForm& v = Main();
    LutFolder({{"main.txt", "# m\n100\n200\n"}, {"wedge.txt", "# w\n300\n400\n"}});
    const std::string densitometry = "rois_count=1\n[roi_1]\nroi_type=relative_penetrametry\n";
    // The warning needs three things at once: an image, a densitometric region and a penetrameter
    // LUT that differs from the main one. Each case after the first lacks one of them and keeps
    // main.txt without a box.
    const struct {
        const char* what;
        std::string general;
        const char* lut;  // the LUT in use after the load
        bool warned;
    } cases[] = {
        {"a densitometric region", "image=part.tif\nlut=main.txt\nlut4penetrameter=wedge.txt\n" + densitometry,
         "wedge.txt", true},
        {"a statistics region", "image=part.tif\nlut=main.txt\nlut4penetrameter=wedge.txt\nrois_count=1\n"
         "[roi_1]\nroi_type=statistics_in_window\n", "main.txt", false},
        {"the main LUT named again", "image=part.tif\nlut=main.txt\nlut4penetrameter=main.txt\n" + densitometry,
         "main.txt", false},
        {"no image, so no regions", "lut=main.txt\nlut4penetrameter=wedge.txt\n" + densitometry, "main.txt", false},
    };
    for (const auto& c : cases) {
        SavedImage(dir.file("part.tif"));
        dialogs.boxes.clear();
        v.LoadDataset(Dataset("wedge.vms", c.general));
        EXPECT_EQ(v.lut_name, c.lut) << c.what;
        if (!c.warned) {
            EXPECT_TRUE(dialogs.boxes.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(dialogs.boxes.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Warning) << c.what;
        // The text is compared in full, line breaks included, so a change of its wording has to be
        // made in both places.
        EXPECT_EQ(dialogs.boxes[0].text,
                  "The dataset just loaded uses a separate linearizing\n"
                  "LUT in densitometric measurements (by penetrameter)\n"
                  "which differs from the main LUT.  This practice is\n"
                  "depricated and does not supported by Vuma! anymore.\n"
                  "It is recomended instead to use the linearizing LUT\n"
                  "as the dataset's primary LUT and always work with\n"
                  "the linearized data.  Therefore the penetrameter's LUT\n"
                  "will be used as the main LUT now.  Please check if it\n"
                  "is correct, fix if neccessary and re-store the dataset\n"
                  "to get rid of this warning in the future.")
            << c.what;
        // Taking over the other LUT is part of the load and leaves the image unmodified.
        EXPECT_FALSE(v.ImageModified()) << c.what;
        EXPECT_TRUE(v.ImageOperationsAllowed()) << c.what;
    }
}

TEST_F(ViewerDatasetTest, AMissingLutOffersTheLoadLutDialogAndGoesOn) {
    TViewerForm& v = Main();
    SavedImage(dir.file("part.tif"));
    v.ClearImage();
    const std::string file = Dataset("a.vms", "lut=/nowhere/curve.lut\nimage=part.tif\n");
    v.LoadDataset(file);
    // At least one box, not exactly one: only the first box, the offer to select a LUT, is fixed
    // by this test.
    ASSERT_GE(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "Failed to load associated with the dataset LUT:\n\n/nowhere/curve.lut\n\nPress 'Ok' to try to select the "
              "LUT manualy.");
    EXPECT_GE(dialogs.file_requests.size(), 1u);  // the Load LUT dialog, cancelled
    // A LUT that cannot be found does not stop the load; the image named after it is still read.
    EXPECT_EQ(v.image.width, 4u);
}

TEST_F(ViewerDatasetTest, RefusalsAndWhatIsNoDataset) {
    TViewerForm& v = Main();
    EXPECT_THROW(v.LoadDataset(dir.file("missing.vms")), ubrix::io_error);
    // The value holds the expected phrase, but other words stand before it: containing the phrase
    // is not enough.
    WriteFile(dir.file("wrong.vms"), "[identity]\nkey=something else 'Vuma!' Dataset\n");
    EXPECT_THROW(v.LoadDataset(dir.file("wrong.vms")), ubrix::format_mismatch);
    // The identity section itself is correct but begins after 1100 filler characters, too far into
    // the file to be accepted as the mark of a dataset.
    WriteFile(dir.file("late.vms"), std::string(1100, '#') + "\n[identity]\nkey='Vuma!' Dataset\n");
    EXPECT_THROW(v.LoadDataset(dir.file("late.vms")), ubrix::format_mismatch);

    // `load` falls back to the image readers, and names a file that is neither.
    WriteFile(dir.file("text.txt"), "hello\n");
    try {
        v.ExecuteCommand("load \"" + dir.file("text.txt") + "\"");
        FAIL();
    } catch (const ubrix::format_mismatch& e) {
        EXPECT_EQ(std::string(e.what()), "File " + dir.file("text.txt") +
                                             " is neither a valid Vuma! dataset (magic seq. check failed) nor an "
                                             "image in one of the supported formats");
    }
    SavedImage(dir.file("part.tif"));
    v.ClearImage();
    v.ExecuteCommand("load \"" + dir.file("part.tif") + "\"");
    EXPECT_EQ(v.image.width, 4u);
    EXPECT_TRUE(v.dataset_name.empty());

    v.AllowImageOperations(false);
    // This file would be refused for its format too, as shown above. Getting invalid_operation
    // instead shows that the permission is checked before the format.
    EXPECT_THROW(v.LoadDataset(dir.file("late.vms")), ubrix::invalid_operation);
    v.AllowImageOperations(true);
}

TEST_F(ViewerDatasetTest, ARemoteClearDuringTheReadersBoxIsRefused) {
    TViewerForm& v = Main();
    SavedImage(dir.file("part.tif"));
    const std::string file = Dataset("a.vms", "image=gone.tif\n");
    std::string refusal;
    // The hook runs inside LoadDataset, while its box about the missing image is open. It catches
    // the refusal itself, because an exception leaving the hook would pass through the box into
    // the reader and end the load under test.
    dialogs.on_show = [&] {
        try {
            Main().ExecuteCommand("clear");
        } catch (const std::exception& e) {
            refusal = e.what();
        }
    };
    v.LoadDataset(file);
    EXPECT_EQ(refusal, "Image operations are not allowed at the moment");
    // The ban on image operations lasts only as long as the load.
    EXPECT_TRUE(v.ImageOperationsAllowed());
}

TEST_F(ViewerDatasetTest, OpenRecentAndReloadGoThroughTheLoadCommand) {
    TViewerForm& v = Main();
    SavedImage(dir.file("part.tif"));
    // The blank in the name checks that the path is quoted on its way through the load command.
    const std::string file = dir.file("with blank.vms");
    v.SaveDatasetAs(file);
    v.ClearImage();
    // Saving has recorded this folder. It is taken out so that the empty entry after the cancelled
    // dialog shows that cancelling records nothing.
    v.dir_history->Remove(dir.path().string() + "/");

    // An empty file name stands for a cancelled dialog.
    dialogs.file_answers = {{""}};
    v.OnOpenCommand();  // cancelled: nothing loaded, no folder recorded
    EXPECT_TRUE(v.ImageEmpty());
    EXPECT_EQ(v.dir_history->Get(0), "");

    dialogs.file_answers = {{file}};
    v.OpenMenu->trigger();
    EXPECT_EQ(v.image.width, 4u);
    EXPECT_EQ(v.dataset_name, file);
    EXPECT_EQ(v.dir_history->Get(0), dir.path().string() + "/");

    v.image.data[0] = 1;  // changed, then reloaded without asking (not marked modified)
    v.ReloadToolButton->trigger();
    EXPECT_EQ(v.image.data[0], 1000);

    v.ClearImage();
    v.data_history->Load();
    // The first entry is the most recent file, here the dataset and not its image.
    v.OpenRecentDataMenuItem[0]->trigger();
    EXPECT_EQ(v.dataset_name, file);

    // A name the command language cannot express is refused with a box.
    dialogs.file_answers = {{dir.file("bad\nname.tif")}};
    v.OnOpenCommand();
    // Has to be an ASSERT: calling back() on an empty list is undefined, so the test must stop
    // here if no box was shown.
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_NE(dialogs.boxes.back().text.find("cannot be used in a command"), std::string::npos);
}

}  // namespace
