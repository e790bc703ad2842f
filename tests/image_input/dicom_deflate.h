// Raw deflate of a dataset, for fixtures of the deflated transfer syntax.
#pragma once

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace dicom_bytes {

// Raw deflate, as the deflated transfer syntax holds the dataset.
inline std::string Deflate(const std::string& raw) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
    std::string out(deflateBound(&z, raw.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END) throw std::runtime_error("zlib");
    return out;
}

}  // namespace dicom_bytes
