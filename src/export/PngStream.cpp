#include "export/PngStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace quom {

namespace {

constexpr std::size_t IDAT_SIZE = 1 << 18;
// Rows are filtered into a buffer of about this size before deflate sees them.
constexpr std::size_t FILTER_CHUNK = 1 << 18;
// deflateInit2 at window 15 and memory level 8, with slack.
constexpr std::uint64_t DEFLATE_STATE_BYTES = 320 << 10;

// PNG stores integers with the high byte first: 1920 becomes 00 00 07 80.
void put32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// deflateBound's figure for raw deflate, without needing a stream.
std::uint64_t deflate_bound(std::uint64_t n) { return n + (n >> 12) + (n >> 14) + (n >> 25) + 64; }

// The "up" filter: rows repeat far more often than deflate's window reaches
// on wide images, and a row equal to the one above becomes zeros.
void filter_up(unsigned char* out, const std::uint32_t* row, const std::uint32_t* above, int width) {
    *out++ = 2;
    if (!above) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            out[0] = static_cast<unsigned char>(p >> 16);
            out[1] = static_cast<unsigned char>(p >> 8);
            out[2] = static_cast<unsigned char>(p);
            out += 3;
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = row[x], q = above[x];
        out[0] = static_cast<unsigned char>((p >> 16) - (q >> 16));
        out[1] = static_cast<unsigned char>((p >> 8) - (q >> 8));
        out[2] = static_cast<unsigned char>(p - q);
        out += 3;
    }
}

}  // namespace

std::uint64_t png_band_work_bytes(int width, int rows) {
    const std::uint64_t row_bytes = static_cast<std::uint64_t>(width) * 3 + 1;
    const std::uint64_t chunk = std::max<std::uint64_t>(FILTER_CHUNK, row_bytes);
    return deflate_bound(row_bytes * static_cast<std::uint64_t>(rows)) + chunk + DEFLATE_STATE_BYTES;
}

namespace {

PngBand deflate_band(const unsigned char* first_row, std::size_t stride, int width, int rows,
                     const std::uint32_t* above, bool last) {
    PngBand band;
    band.rows = rows;
    band.last = last;
    z_stream z{};
    // Mostly white diagrams: the fastest level already compresses them well,
    // and an export of a large map is dominated by deflate at higher levels.
    // Raw deflate: the writer puts one zlib header and check value around
    // all bands.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) {
        band.ok = false;
        return band;
    }
    // Ended however the band ends (an allocation may throw).
    struct End {
        z_stream& z;
        ~End() { deflateEnd(&z); }
    } end{z};
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3 + 1;
    const std::size_t rows_per_chunk = std::max<std::size_t>(1, FILTER_CHUNK / row_bytes);
    std::vector<unsigned char> filtered(rows_per_chunk * row_bytes);
    const std::uint64_t total = static_cast<std::uint64_t>(row_bytes) * static_cast<std::uint64_t>(rows);
    const std::size_t bound = static_cast<std::size_t>(deflate_bound(total));
    // Grown as needed: mostly white bands shrink to a small share.
    band.deflated.resize(std::min<std::size_t>(bound, std::max<std::size_t>(total / 16, 1 << 16)));
    std::size_t used = 0;
    uLong adler = adler32(0L, Z_NULL, 0);

    auto run = [&](int flush) {
        for (;;) {
            if (used == band.deflated.size())
                band.deflated.resize(std::max(band.deflated.size() + 1, std::min(bound, band.deflated.size() * 2)));
            z.next_out = band.deflated.data() + used;
            z.avail_out = static_cast<uInt>(std::min<std::size_t>(band.deflated.size() - used, 1u << 30));
            const uInt before = z.avail_out;
            const int rc = deflate(&z, flush);
            used += before - z.avail_out;
            if (rc == Z_STREAM_ERROR) return false;
            if (flush == Z_FINISH) {
                if (rc == Z_STREAM_END) return true;
            } else if (z.avail_in == 0 && z.avail_out != 0) {
                return true;
            }
        }
    };

    const std::uint32_t* prev = above;
    bool ok = true;
    for (int y = 0; ok && y < rows;) {
        const int n = static_cast<int>(std::min<std::size_t>(rows_per_chunk, static_cast<std::size_t>(rows - y)));
        for (int i = 0; i < n; ++i, ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(first_row + static_cast<std::size_t>(y) * stride);
            filter_up(filtered.data() + static_cast<std::size_t>(i) * row_bytes, row, prev, width);
            prev = row;
        }
        const std::size_t bytes = static_cast<std::size_t>(n) * row_bytes;
        adler = adler32_z(adler, filtered.data(), bytes);
        z.next_in = filtered.data();
        z.avail_in = static_cast<uInt>(bytes);
        ok = run(Z_NO_FLUSH);
    }
    // A sync flush ends the band's last block on a byte boundary without
    // marking it final, so the next band's blocks can follow directly.
    if (ok) ok = run(last ? Z_FINISH : Z_SYNC_FLUSH);
    band.deflated.resize(used);
    band.deflated.shrink_to_fit();
    band.adler = static_cast<std::uint32_t>(adler);
    band.length = total;
    band.ok = ok;
    return band;
}

}  // namespace

PngBand deflate_png_band(const unsigned char* first_row, std::size_t stride, int width, int rows,
                         const std::uint32_t* above, bool last) {
    try {
        return deflate_band(first_row, stride, width, rows, above, last);
    } catch (const std::bad_alloc&) {
        // Reported as a failed compression, on the thread that writes the file.
        PngBand failed;
        failed.rows = rows;
        failed.last = last;
        failed.ok = false;
        return failed;
    }
}

PngBandWriter::PngBandWriter(QIODevice& out, int width, int height, int pixels_per_meter)
    : out_(out), width_(width), height_(height) {
    if (width <= 0 || height <= 0) {
        fail("Ungültige Bildgröße.");
        return;
    }
    idat_.reserve(IDAT_SIZE);

    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (out_.write(reinterpret_cast<const char*>(signature), 8) != 8) {
        fail(out_.errorString().toStdString());
        return;
    }
    unsigned char ihdr[13];
    put32(ihdr, static_cast<std::uint32_t>(width));
    put32(ihdr + 4, static_cast<std::uint32_t>(height));
    ihdr[8] = 8;   // bits per channel
    ihdr[9] = 2;   // RGB
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering
    ihdr[12] = 0;  // no interlace
    if (!chunk("IHDR", ihdr, sizeof ihdr)) return;
    if (pixels_per_meter > 0) {
        unsigned char phys[9];
        put32(phys, static_cast<std::uint32_t>(pixels_per_meter));
        put32(phys + 4, static_cast<std::uint32_t>(pixels_per_meter));
        phys[8] = 1;  // unit: metre
        if (!chunk("pHYs", phys, sizeof phys)) return;
    }
    // The zlib header: deflate with a 32 KB window, fastest level, no
    // dictionary; the check bits make it a multiple of 31.
    static const unsigned char zlib_header[2] = {0x78, 0x01};
    append(zlib_header, 2);
}

bool PngBandWriter::fail(std::string reason) {
    if (ok_) error_ = std::move(reason);
    ok_ = false;
    return false;
}

bool PngBandWriter::chunk(const char type[4], const unsigned char* data, std::size_t size) {
    unsigned char head[8];
    put32(head, static_cast<std::uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    if (size) crc = crc32_z(crc, data, size);
    unsigned char tail[4];
    put32(tail, static_cast<std::uint32_t>(crc));
    const qint64 n = static_cast<qint64>(size);
    if (out_.write(reinterpret_cast<const char*>(head), 8) != 8 ||
        (size && out_.write(reinterpret_cast<const char*>(data), n) != n) ||
        out_.write(reinterpret_cast<const char*>(tail), 4) != 4)
        return fail(out_.errorString().toStdString());
    return true;
}

bool PngBandWriter::flush_idat() {
    if (idat_.empty()) return true;
    const bool ok = chunk("IDAT", idat_.data(), idat_.size());
    idat_.clear();
    return ok;
}

// The zlib stream goes out in IDAT chunks of IDAT_SIZE bytes.
bool PngBandWriter::append(const unsigned char* data, std::size_t size) {
    while (ok_ && size) {
        const std::size_t n = std::min(size, IDAT_SIZE - idat_.size());
        idat_.insert(idat_.end(), data, data + n);
        data += n;
        size -= n;
        if (idat_.size() == IDAT_SIZE && !flush_idat()) return false;
    }
    return ok_;
}

bool PngBandWriter::write_band(const PngBand& band) {
    if (!ok_) return false;
    if (!band.ok) return fail("Fehler beim Komprimieren des PNG-Bildes.");
    if (last_written_ || band.rows > height_ - rows_written_) return fail("Zu viele Bildzeilen.");
    // Only the band that ends the image may end the deflate stream.
    if (band.last != (band.rows == height_ - rows_written_)) return fail("Das PNG-Bild ist unvollständig.");
    rows_written_ += band.rows;
    last_written_ = rows_written_ == height_;
    adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, band.adler, static_cast<z_off_t>(band.length)));
    return append(band.deflated.data(), band.deflated.size());
}

bool PngBandWriter::finish() {
    if (!ok_) return false;
    if (rows_written_ != height_) return fail("Das PNG-Bild ist unvollständig.");
    unsigned char check[4];
    put32(check, adler_);
    if (!append(check, 4) || !flush_idat()) return false;
    return chunk("IEND", nullptr, 0);
}

}  // namespace quom
