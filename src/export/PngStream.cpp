/*
 * Turns rows of pixels into a PNG stream on a `QIODevice`. The constructor writes the signature
 * and header chunks and starts deflate; each row is then unpacked to RGB, filtered against the row
 * above and compressed, and the output leaves in IDAT chunks. The caller must write exactly
 * `height` rows and then call `finish`. The first failure is kept in `ok_` and `error_` and makes
 * later row and finish calls return false, so a failed constructor shows up there too.
 */
#include "export/PngStream.h"

#include <cstring>

namespace quom {

namespace {

// 262144 bytes: the size of the output buffer and so the most data one IDAT chunk holds.
constexpr std::size_t IDAT_SIZE = 1 << 18;

// PNG stores integers with the high byte first: 1920 becomes 00 00 07 80.
void put32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

}  // namespace

PngRowWriter::PngRowWriter(QIODevice& out, int width, int height, int pixels_per_meter)
    : out_(out), width_(width), height_(height) {
    if (width <= 0 || height <= 0) {
        fail("Ungültige Bildgröße.");
        return;
    }
    // Three bytes a pixel; the filtered row has one more in front for the filter type. `prev_`
    // starts as zeros, which is what PNG prescribes as the row above the first.
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
    row_.assign(row_bytes, 0);
    prev_.assign(row_bytes, 0);
    filtered_.assign(row_bytes + 1, 0);
    idat_.resize(IDAT_SIZE);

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
    // Mostly white diagrams: the fastest level already compresses them well,
    // and an export of a large map is dominated by deflate at higher levels.
    if (deflateInit2(&z_, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) {
        fail("Der PNG-Kompressor konnte nicht gestartet werden.");
        return;
    }
    // Set after deflate has started, so the destructor does not end a stream that was never
    // opened.
    z_open_ = true;
    z_.next_out = idat_.data();
    z_.avail_out = static_cast<uInt>(idat_.size());
}

PngRowWriter::~PngRowWriter() {
    if (z_open_) deflateEnd(&z_);
}

// Keeps the first reason, as later errors tend to follow from it, and returns false so callers can
// return its result directly.
bool PngRowWriter::fail(std::string reason) {
    if (ok_) error_ = std::move(reason);
    ok_ = false;
    return false;
}

bool PngRowWriter::chunk(const char type[4], const unsigned char* data, std::size_t size) {
    unsigned char head[8];
    put32(head, static_cast<std::uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    // The checksum covers type and data but not the length.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    // For a null buffer `crc32` returns its start value, which would discard the type's checksum
    // in the empty IEND chunk.
    if (size) crc = crc32(crc, data, static_cast<uInt>(size));
    unsigned char tail[4];
    put32(tail, static_cast<std::uint32_t>(crc));
    const qint64 n = static_cast<qint64>(size);
    if (out_.write(reinterpret_cast<const char*>(head), 8) != 8 ||
        (size && out_.write(reinterpret_cast<const char*>(data), n) != n) ||
        out_.write(reinterpret_cast<const char*>(tail), 4) != 4)
        return fail(out_.errorString().toStdString());
    return true;
}

// Runs deflate over the pending input, emitting a full IDAT chunk whenever the
// output buffer fills; with Z_FINISH also the rest.
bool PngRowWriter::deflate_some(int flush) {
    for (;;) {
        const int rc = deflate(&z_, flush);
        // Z_BUF_ERROR is let through: it means that deflate had nothing to do, as after a full
        // buffer that took the last output.
        if (rc == Z_STREAM_ERROR) return fail("Fehler beim Komprimieren des PNG-Bildes.");
        const bool full = z_.avail_out == 0;
        if (full || (flush == Z_FINISH && rc == Z_STREAM_END)) {
            const std::size_t used = idat_.size() - z_.avail_out;
            if (used && !chunk("IDAT", idat_.data(), used)) return false;
            z_.next_out = idat_.data();
            z_.avail_out = static_cast<uInt>(idat_.size());
        }
        // A full buffer may mean that deflate still holds output, so the loop runs again even with
        // no input left. Without Z_FINISH a partly filled buffer stays for the next row; chunks
        // and rows need not line up.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (z_.avail_in == 0 && !full)) return true;
    }
}

bool PngRowWriter::write_rgb32_row(const std::uint32_t* row) {
    if (!ok_) return false;
    if (rows_written_ >= height_) return fail("Zu viele Bildzeilen.");
    unsigned char* rgb = row_.data();
    for (int x = 0; x < width_; ++x) {
        const std::uint32_t p = row[x];
        // The top byte is dropped: 0xff3366cc gives 33 66 cc.
        rgb[0] = static_cast<unsigned char>(p >> 16);
        rgb[1] = static_cast<unsigned char>(p >> 8);
        rgb[2] = static_cast<unsigned char>(p);
        rgb += 3;
    }
    // The "up" filter: rows repeat far more often than deflate's window
    // reaches on wide images, and a row equal to the one above becomes zeros.
    filtered_[0] = 2;
    const std::size_t n = row_.size();
    // Differences wrap modulo 256: 10 below 250 is stored as 16, and the reader gets 250 + 16 =
    // 266, which is 10 again.
    for (std::size_t i = 0; i < n; ++i) filtered_[i + 1] = static_cast<unsigned char>(row_[i] - prev_[i]);
    // This row becomes the reference for the next one; the old buffer is overwritten then.
    row_.swap(prev_);
    ++rows_written_;
    z_.next_in = filtered_.data();
    z_.avail_in = static_cast<uInt>(filtered_.size());
    // Returns true after the input is used up, so `filtered_` can be refilled for the next row.
    return deflate_some(Z_NO_FLUSH);
}

bool PngRowWriter::finish() {
    if (!ok_) return false;
    if (rows_written_ != height_) return fail("Das PNG-Bild ist unvollständig.");
    if (!deflate_some(Z_FINISH)) return false;
    return chunk("IEND", nullptr, 0);
}

}  // namespace quom
