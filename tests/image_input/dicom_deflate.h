// Raw deflate of a dataset, for fixtures of the deflated transfer syntax.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace dicom_bytes {

// Raw deflate of raw, ended with `flush`: Z_FINISH closes the stream,
// Z_FULL_FLUSH leaves it open at a byte boundary past which nothing refers back.
inline std::string Deflate(const std::string& raw, int flush = Z_FINISH) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
    std::string out(deflateBound(&z, raw.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, flush);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (status != (flush == Z_FINISH ? Z_STREAM_END : Z_OK)) throw std::runtime_error("zlib");
    return out;
}

// Raw deflate of pieces, each some bytes and then `mib` MiB of zeros: a
// gigabyte of zeros in a megabyte, made in no time (one flushed block of a
// MiB repeated; nothing past a full flush refers back).
struct DeflatedPiece {
    std::string bytes;
    std::uint32_t zero_mib = 0;
};
inline std::string DeflateWithZeros(std::initializer_list<DeflatedPiece> pieces) {
    const std::string block = Deflate(std::string(std::size_t(1) << 20, '\0'), Z_FULL_FLUSH);
    std::string out;
    for (const DeflatedPiece& piece : pieces) {
        out += Deflate(piece.bytes, Z_FULL_FLUSH);
        for (std::uint32_t i = 0; i < piece.zero_mib; ++i) out += block;
    }
    return out + Deflate("");
}

}  // namespace dicom_bytes
