// The dataset file (.vms): an INI text that keeps one inspection together.
// The pieces of reading and writing it that need no window: the magic, the
// metadata records, the stored names, and the writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "measurement/roi_dataset.h"

class InternationalIniFile;

namespace dataset {

// "'Vuma!' Dataset": the identity key's value and the magic of the first 1024 bytes.
extern const std::string kMagic;
// "File is not a valid Vuma! dataset (magic seq. check failed) or i/o error."
extern const std::string kNotADataset;

// True when the magic stands in the first 1024 bytes before the first zero
// byte; a file that cannot be read holds no magic.
bool HasDatasetMagic(const std::string& file_name);
// The same for the head of an opened file, read from its current position.
bool HasDatasetMagic(std::istream& in);

// The words of a record's key type and value type, matched exactly.
std::uint8_t KeyTypeOfWord(const std::string& word);
std::uint8_t ValueTypeOfWord(const std::string& word);
// The words the writer writes for them ("" for the other kinds).
const char* KeyTypeWord(std::uint8_t key_type);
const char* ValueTypeWord(std::uint8_t value_type);

// The records of the sections [metainfo_1] .. [metainfo_n] present in the
// file, n being metainfos_count, in the order of their numbers; a number
// without its section makes no record. TIFF and DICOM keys come in the one
// spelling of ip::KeyText, whichever the file holds; so does the writer
// write them.
std::vector<ip::MetaPiece> ReadMetaInfos(InternationalIniFile& ini);

// The numbers of [general_data], each the float its stored number rounds
// to; missing or no finite float: the default given here.
struct GeneralNumbers {
    float pixel_size = 0;
    float basic_spatial_resolution = 0;
    float default_attenuation_k = 0;
    float default_attenuation_k_precision = -1;
};
GeneralNumbers ReadGeneralNumbers(InternationalIniFile& ini);

// What a dataset holds besides the regions' own keys.
struct DatasetContent {
    std::string image;  // absolute, or empty
    std::string lut;    // as the LUT loader takes it (absolute or relative to the LUT folder), or empty
    float pixel_size = 0;
    float basic_spatial_resolution = 0;
    bool negative_display = false;
    float default_attenuation_k = 0;
    float default_attenuation_k_precision = -1;
    std::vector<ip::MetaPiece> metadata;
    const std::vector<measurement::RoiRecord>* rois = nullptr;  // may be null
};

// The image name as the dataset stores it: relative to the dataset's folder
// when the image lies under it, otherwise absolute.
std::string StoredImageName(const std::string& dataset_file, const std::string& image_file);

// A text value as written: in double quotes (the reader strips one pair),
// line breaks as blanks, since INI text has no escape.
std::string IniText(const std::string& text);

// Writes the dataset through a temporary file renamed over the target;
// ubrix::io_error when it cannot be written (the target then stays as it was).
void WriteDataset(const std::string& file_name, const DatasetContent& content);

}  // namespace dataset
