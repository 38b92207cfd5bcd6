/*
 * Serves symbol images in stages, each putting off work until it is needed. load() reads just the
 * header of each catalog file and records its path and pixel size. Drawing then goes through
 * scaled() or a deferred image, and both end in scaled_to_bucket(), which decodes the master once
 * through decoded_master() and caches one resample per bucket. All of them share the entries that
 * load() fills, so before it has run every key counts as unknown.
 */
#include "platform/Logging.h"
#include "view/SymbolImages.h"

#include "view/SymbolCatalog.h"

#include "canvas/Canvas.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace quom {

namespace {

const QByteArray& png_signature() {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    return signature;
}

}  // namespace

bool SymbolImages::load(const std::string& symbol_dir) {
    // Cached scalings and deferred images go with the old entries, so pointer equality of deferred
    // images holds only between two loads; the counters run on.
    entries_.clear();
    failed_keys_.clear();
    const QDir dir(QString::fromStdString(symbol_dir));
    for (const SymbolEntry& symbol : symbol_catalog()) {
        const QString path = dir.filePath(QString::fromStdString(symbol.file_name));
        Entry& entry = entries_[symbol.key];
        entry = Entry{};
        // Decoding all 86 masters was most of a start without a file; the
        // signature alone tells a missing or foreign file. Read by hand: a
        // reader asked for a file's kind loads every image plugin of the
        // system (and their libraries) to ask each.
        QFile file(path);
        // 24 bytes reach to the end of the size: signature 0-7, chunk length 8-11, "IHDR" 12-15,
        // width 16-19, height 20-23.
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(24) : QByteArray();
        if (head.size() < 24 || !head.startsWith(png_signature()) || head.mid(12, 4) != "IHDR") {
            failed_keys_.push_back(symbol.key);
            // Marks the key as tried, so that decoded_master() neither opens an empty path nor
            // lists the key a second time.
            entry.decoded = true;
            qCWarning(lcResources).noquote() << "Symbolbild konnte nicht geladen werden:" << path << "("
                                          << (file.isOpen() ? QStringLiteral("kein PNG-Bild") : file.errorString())
                                          << ")";
            continue;
        }
        entry.path = path;
        // PNG stores numbers with the highest byte first: 00 00 01 00 gives 256.
        const auto big_endian = [&](int at) {
            int v = 0;
            for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(head[at + i]);
            return v;
        };
        entry.size = QSize(big_endian(16), big_endian(20));
    }
    return failed_keys_.empty();
}

const QImage& SymbolImages::decoded_master(const std::string& key, Entry& entry) const {
    if (entry.decoded) return entry.master;
    // Set before reading, so a broken file is tried and reported once, not at every redraw.
    entry.decoded = true;
    QImageReader reader(entry.path);
    QImage image = reader.read();
    ++decode_count_;
    if (image.isNull()) {
        failed_keys_.push_back(key);
        qCWarning(lcResources).noquote() << "Symbolbild konnte nicht geladen werden:" << entry.path << "("
                                      << reader.errorString() << ")";
        return entry.master;
    }
    entry.master = image.convertToFormat(QImage::Format_RGBA8888);
    return entry.master;
}

const QImage* SymbolImages::master(const std::string& key) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    const QImage& image = decoded_master(key, it->second);
    return image.isNull() ? nullptr : &image;
}

// Rounds down to a multiple of 4: 47.9 gives 44, while 7.9 and NaN give 4.
int SymbolImages::bucket_for_width(double target_width_px) {
    // Guard the conversion: NaN or huge widths must not overflow the int.
    if (!(target_width_px >= 8.0)) return 4;
    const double capped = std::min(target_width_px, 1.0e6);
    return std::max(4, static_cast<int>(std::trunc(capped / 4.0)) * 4);
}

QImage SymbolImages::scaled(const std::string& key, double target_width_px) {
    return scaled_to_bucket(key, bucket_for_width(target_width_px));
}

namespace {

// The size Qt's scaling gives for a bucket width, from the master's size.
QSize scaled_size(const QSize& master, int bucket) {
    // Avoids dividing by zero below.
    if (master.width() <= 0) return {};
    const double factor = static_cast<double>(bucket) / master.width();
    // The height follows the width's factor: a 256x128 master in bucket 44 becomes 44x22. At least
    // one pixel remains on each side.
    return {std::max(1, static_cast<int>(master.width() * factor)),
            std::max(1, static_cast<int>(master.height() * factor))};
}

}  // namespace

QImage SymbolImages::scaled_to_bucket(const std::string& key, int bucket) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return {};
    Entry& entry = it->second;
    if (const auto hit = entry.by_bucket.find(bucket); hit != entry.by_bucket.end()) return hit->second;
    const QImage& master = decoded_master(key, entry);
    if (master.width() == 0) return {};

    const QSize size = scaled_size(master.size(), bucket);
    // Qt's smooth transformation averages over the source area when shrinking,
    // which keeps the thin strokes of the pictograms from aliasing.
    QImage image = master.scaled(size.width(), size.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ++resample_count_;
    entry.by_bucket.emplace(bucket, image);
    return image;
}

std::shared_ptr<const DeferredImage> SymbolImages::deferred(const std::string& key, double target_width_px) {
    const auto it = entries_.find(key);
    // A file with a good header but broken pixels still passes here; its deferred image then
    // yields a null image.
    if (it == entries_.end() || it->second.path.isEmpty()) return nullptr;
    Entry& entry = it->second;
    const int bucket = bucket_for_width(target_width_px);
    std::shared_ptr<const DeferredImage>& image = entry.deferred_by_bucket[bucket];
    // The callback holds a plain this, so the object must outlive the images handed out. It looks
    // the entry up by key at each call and so keeps no reference into entries_.
    if (!image)
        image = std::make_shared<const DeferredImage>(
            DeferredImage{scaled_size(entry.size, bucket), [this, key, bucket] { return scaled_to_bucket(key, bucket); }});
    return image;
}

std::string switch_push_pull_key(const std::string& key) {
    // rfind from position 0 can match only at the start; 5 is the prefix length.
    if (key.rfind("push_", 0) == 0) return "pull_" + key.substr(5);
    if (key.rfind("pull_", 0) == 0) return "push_" + key.substr(5);
    return key;
}

}  // namespace quom
