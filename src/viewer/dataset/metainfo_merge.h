// How a dataset's metadata records join the records its image file brought:
// by key, so that an edited value replaces the file's own instead of sitting beside it.
#pragma once

#include <vector>

#include "foundation/image.h"

namespace dataset {

// The image's records with the dataset's merged in. A record is known by its
// key type and key (by what the key means, see below). A dataset record of a
// key the image brought takes the place of the image's record of that key; of several dataset records of one
// key, as earlier datasets may hold, the last one does. Where the image
// itself brought a key several times, the dataset's last records of it
// replace the image's in order, so a dataset saved from that image gives it
// back. Records of keys the image did not bring are appended in the
// dataset's order, every one of them. Keys match by what they mean
// (ip::MeaningOf): a TIFF or DICOM key by its tag number however it is
// spelled, any other by its text. n log n in the number of records.
std::vector<ip::MetaPiece> MergeMetaInfos(std::vector<ip::MetaPiece> from_image,
                                          std::vector<ip::MetaPiece> from_dataset);

}  // namespace dataset
