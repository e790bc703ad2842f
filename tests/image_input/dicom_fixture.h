// Writes small DICOM fixtures through the library's own API. Every element is
// made with an explicit VR, so the writer works without a data dictionary.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>

namespace dicom_test {

class DicomWriter {
public:
    DcmDataset* dataset() { return file_.getDataset(); }

    DicomWriter& Put(const DcmTagKey& key, DcmEVR vr, const std::string& text) {
        DcmElement* e = Make(key, vr);
        e->putString(text.c_str());
        return Insert(e);
    }
    DicomWriter& US(const DcmTagKey& key, std::uint16_t v) {
        DcmElement* e = Make(key, EVR_US);
        e->putUint16(v);
        return Insert(e);
    }
    DicomWriter& USArray(const DcmTagKey& key, const std::vector<std::uint16_t>& v) {
        DcmElement* e = Make(key, EVR_US);
        e->putUint16Array(v.data(), v.size());
        return Insert(e);
    }
    DicomWriter& FD(const DcmTagKey& key, double v) {
        DcmElement* e = Make(key, EVR_FD);
        e->putFloat64(v);
        return Insert(e);
    }
    DicomWriter& OB(const DcmTagKey& key, const std::vector<std::uint8_t>& v) {
        DcmElement* e = Make(key, EVR_OB);
        e->putUint8Array(v.data(), v.size());
        return Insert(e);
    }
    DicomWriter& Remove(const DcmTagKey& key) {
        dataset()->findAndDeleteElement(key, OFTrue, OFFalse);
        return *this;
    }

    DicomWriter& Pixels8(const std::vector<std::uint8_t>& v) { return OB(DCM_PixelData, v); }
    // 8-bit samples as OW, as implicit-VR writers store them: the bytes in
    // little-endian 16-bit words, an odd count padded; a big-endian file then
    // holds each word swapped, as the library's converter writes it.
    DicomWriter& Pixels8Words(const std::vector<std::uint8_t>& v) {
        DcmElement* e = Make(DCM_PixelData, EVR_OW);
        e->putUint8Array(v.data(), v.size());
        return Insert(e);
    }
    DicomWriter& Pixels16(const std::vector<std::uint16_t>& v) {
        DcmElement* e = Make(DCM_PixelData, EVR_OW);
        e->putUint16Array(v.data(), v.size());
        return Insert(e);
    }
    // 32-bit samples as OB bytes, least significant first.
    DicomWriter& Pixels32(const std::vector<std::uint32_t>& v) {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t s : v)
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(s >> (8 * b)));
        return Pixels8(bytes);
    }

    // 32-bit samples as OW, each held whole in the byte order of xfer, as
    // other writers store them. The library writes OW as 16-bit words, so for
    // a big-endian file the words of a sample are given high half first.
    DicomWriter& Pixels32Words(const std::vector<std::uint32_t>& v, E_TransferSyntax xfer) {
        const bool big = DcmXfer(xfer).getByteOrder() == EBO_BigEndian;
        std::vector<std::uint16_t> words;
        for (std::uint32_t s : v) {
            const auto low = static_cast<std::uint16_t>(s), high = static_cast<std::uint16_t>(s >> 16);
            words.push_back(big ? high : low);
            words.push_back(big ? low : high);
        }
        return Pixels16(words);
    }

    // Grey image attributes: Bits Stored = Bits Allocated, High Bit below it.
    DicomWriter& Grey(std::uint16_t rows, std::uint16_t columns, std::uint16_t bits_allocated,
                      const char* photometric = "MONOCHROME2") {
        Put(DCM_SOPClassUID, EVR_UI, UID_SecondaryCaptureImageStorage);
        Put(DCM_SOPInstanceUID, EVR_UI, "1.2.826.0.1.3680043.2.1143.1");
        US(DCM_Rows, rows).US(DCM_Columns, columns);
        US(DCM_BitsAllocated, bits_allocated).US(DCM_BitsStored, bits_allocated);
        US(DCM_HighBit, bits_allocated - 1).US(DCM_PixelRepresentation, 0);
        US(DCM_SamplesPerPixel, 1);
        return Put(DCM_PhotometricInterpretation, EVR_CS, photometric);
    }
    DicomWriter& Rgb(std::uint16_t rows, std::uint16_t columns, std::uint16_t bits_allocated, int planar) {
        Grey(rows, columns, bits_allocated, "RGB");
        US(DCM_SamplesPerPixel, 3);
        if (planar >= 0) US(DCM_PlanarConfiguration, static_cast<std::uint16_t>(planar));
        return *this;
    }

    // Encapsulated Pixel Data of xfer: an empty offset table, then the fragments.
    DicomWriter& Encapsulated(E_TransferSyntax xfer, const std::vector<std::vector<std::uint8_t>>& fragments) {
        auto* sequence = new DcmPixelSequence(DcmTag(DCM_PixelData, EVR_OB));
        sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB)));
        for (const auto& f : fragments) {
            auto* item = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
            item->putUint8Array(f.data(), static_cast<unsigned long>(f.size()));
            sequence->insert(item);
        }
        auto* pixels = new DcmPixelData(DcmTag(DCM_PixelData, EVR_OB));
        pixels->putOriginalRepresentation(xfer, nullptr, sequence);
        dataset()->insert(pixels, OFTrue);
        return *this;
    }

    // The bytes Save writes.
    std::string Bytes(E_TransferSyntax xfer = EXS_LittleEndianExplicit) {
        char name[] = "/tmp/dicom_fixture_XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) return "";
        ::close(fd);
        std::string bytes;
        if (Save(name, xfer)) {
            std::ifstream in(name, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ::unlink(name);
        return bytes;
    }

    // meta false writes the bare dataset: no preamble, no "DICM", no meta header.
    bool Save(const std::string& path, E_TransferSyntax xfer = EXS_LittleEndianExplicit, bool meta = true,
              E_GrpLenEncoding group_length = EGL_recalcGL) {
        return file_
            .saveFile(path.c_str(), xfer, EET_ExplicitLength, group_length, EPD_noChange, 0, 0,
                      meta ? EWM_createNewMeta : EWM_dataset)
            .good();
    }

private:
    DcmElement* Make(const DcmTagKey& key, DcmEVR vr) {
        DcmElement* e = nullptr;
        DcmItem::newDicomElementWithVR(e, DcmTag(key, DcmVR(vr)));
        return e;
    }
    DicomWriter& Insert(DcmElement* e) {
        dataset()->insert(e, OFTrue);
        return *this;
    }

    DcmFileFormat file_;
};

}  // namespace dicom_test
