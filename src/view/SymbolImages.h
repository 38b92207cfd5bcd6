#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quom {

struct DeferredImage;

// The round symbol images of connectors and rhombs: one master per symbol key,
// decoded from its file when first used, and display images scaled from it,
// cached per key and 4-pixel width bucket so that zooming back and forth never
// resamples twice. Like the rest of the drawing, it is used on the GUI thread
// only.
class SymbolImages {
public:
    SymbolImages() = default;
    // The deferred images it hands out ask this object for their pixels.
    SymbolImages(const SymbolImages&) = delete;
    SymbolImages& operator=(const SymbolImages&) = delete;

    // Finds the master of every catalog key in symbol_dir. Only what starting
    // needs is done here: each file is checked to be there and to be an image
    // (its header), and decoded, converted to RGBA, when the key is first
    // drawn or asked for. Files that cannot be read are listed on stderr and
    // in failed_keys(); their keys stay known but without a usable master.
    // Returns true when every file was found.
    bool load(const std::string& symbol_dir);

    // The master image of a key, or null when the key is unknown or its file
    // could not be read.
    const QImage* master(const std::string& key) const;

    // The display image for a target width in canvas pixels: bucket width
    // trunc(width / 4) * 4, at least 4. Null image when the key is unknown or
    // its master is empty.
    QImage scaled(const std::string& key, double target_width_px);

    // The same image as scaled(), made only when it is first drawn: its size
    // comes from the file's header, so an open decodes nothing. Null when the
    // key is unknown or its file was refused at load. One object per key and
    // bucket, so equal images compare equal as pointers.
    std::shared_ptr<const DeferredImage> deferred(const std::string& key, double target_width_px);

    static int bucket_for_width(double target_width_px);

    // The keys whose files were missing at load, and those whose file could
    // not be decoded when first used.
    const std::vector<std::string>& failed_keys() const { return failed_keys_; }
    // Number of resamples done so far; cache hits do not count.
    std::size_t resample_count() const { return resample_count_; }
    // Number of masters decoded so far.
    std::size_t decode_count() const { return decode_count_; }

private:
    struct Entry {
        QString path;          // empty: no usable file
        QSize size;            // the master's, from the file's header
        QImage master;         // once decoded
        bool decoded = false;  // tried, successfully or not
        std::map<int, QImage> by_bucket;
        std::map<int, std::shared_ptr<const DeferredImage>> deferred_by_bucket;
    };
    QImage scaled_to_bucket(const std::string& key, int bucket);
    const QImage& decoded_master(const std::string& key, Entry& entry) const;

    // Decoding on first use changes what a const reader sees.
    mutable std::unordered_map<std::string, Entry> entries_;
    mutable std::vector<std::string> failed_keys_;
    std::size_t resample_count_ = 0;
    mutable std::size_t decode_count_ = 0;
};

// Exchanges a "push_" and "pull_" prefix of a flow symbol key, keeping the rest
// ("push_material_03" <-> "pull_material_03"); any other key is returned as is.
std::string switch_push_pull_key(const std::string& key);

}  // namespace quom
