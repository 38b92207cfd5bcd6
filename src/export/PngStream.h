#pragma once

#include <QIODevice>

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

namespace quom {

// Writes a PNG (8-bit RGB, no interlace) row by row, so an image never has to
// be in memory as a whole: each row is filtered and deflated as it arrives.
class PngRowWriter {
public:
    // `pixels_per_meter` goes into the file's physical size chunk (0: none).
    PngRowWriter(QIODevice& out, int width, int height, int pixels_per_meter = 0);
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // One row of `width` pixels in QImage::Format_RGB32 layout (0xffRRGGBB).
    bool write_rgb32_row(const std::uint32_t* row);
    // Ends the image; false if rows are missing or anything failed.
    bool finish();
    const std::string& error() const { return error_; }

private:
    QIODevice& out_;
    int width_, height_;
    int rows_written_ = 0;
    bool ok_ = true;
    std::string error_;
    z_stream z_{};
    bool z_open_ = false;
    std::vector<unsigned char> row_, prev_, filtered_, idat_;

    bool chunk(const char type[4], const unsigned char* data, std::size_t size);
    bool deflate_some(int flush);
    bool fail(std::string reason);
};

}  // namespace quom
