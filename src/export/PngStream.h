#pragma once

#include <QIODevice>

#include <cstdint>
#include <string>
#include <vector>

namespace quom {

// A band of image rows, filtered and deflated on its own so that bands can be
// compressed on several threads at once. Its deflate data is raw (no zlib
// header or check value) and ends on a byte boundary without a final block,
// unless it is the image's last band, so the bands of an image joined in
// order are one deflate stream.
struct PngBand {
    int rows = 0;
    std::vector<unsigned char> deflated;
    std::uint32_t adler = 1;  // Adler-32 of the filtered bytes
    std::uint64_t length = 0; // filtered bytes (a filter byte and 3 bytes a pixel per row)
    bool last = false;        // ends with the stream's final block
    bool ok = true;
};

// Filters `rows` rows of `width` pixels in QImage::Format_RGB32 layout
// (0xffRRGGBB), `stride` bytes apart, and deflates them. `above` is the row
// before the band (null for the image's first). Safe to call on any thread.
PngBand deflate_png_band(const unsigned char* first_row, std::size_t stride, int width, int rows,
                         const std::uint32_t* above, bool last);

// Memory deflate_png_band needs beside its input, at most (output included).
std::uint64_t png_band_work_bytes(int width, int rows);

// Writes a PNG (8-bit RGB, no interlace) band by band, so an image never has
// to be in memory as a whole: the bands' deflate data become one zlib
// stream, their check values are combined into one.
class PngBandWriter {
public:
    // `pixels_per_meter` goes into the file's physical size chunk (0: none).
    PngBandWriter(QIODevice& out, int width, int height, int pixels_per_meter = 0);
    PngBandWriter(const PngBandWriter&) = delete;
    PngBandWriter& operator=(const PngBandWriter&) = delete;

    // The image's next band, in order from the top.
    bool write_band(const PngBand& band);
    // Ends the image; false if rows are missing or anything failed.
    bool finish();
    const std::string& error() const { return error_; }

private:
    QIODevice& out_;
    int width_, height_;
    int rows_written_ = 0;
    bool ok_ = true;
    bool last_written_ = false;
    std::uint32_t adler_ = 1;
    std::string error_;
    std::vector<unsigned char> idat_;

    bool chunk(const char type[4], const unsigned char* data, std::size_t size);
    bool append(const unsigned char* data, std::size_t size);
    bool flush_idat();
    bool fail(std::string reason);
};

}  // namespace quom
