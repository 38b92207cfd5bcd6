#pragma once

#include <QImage>

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace quom {

// The round symbol images of connectors and rhombs: one master per symbol key,
// read once at start-up, and display images scaled from it, cached per key and
// 4-pixel width bucket so that zooming back and forth never resamples twice.
class SymbolImages {
public:
    // Reads the master of every catalog key from symbol_dir, converted to RGBA.
    // Files that cannot be read are listed on stderr and in failed_keys(); their
    // keys stay known but without a usable master. Returns true when all loaded.
    bool load(const std::string& symbol_dir);

    // The master image of a key, or null when the key is unknown or its file
    // could not be read.
    const QImage* master(const std::string& key) const;

    // The display image for a target width in canvas pixels: bucket width
    // trunc(width / 4) * 4, at least 4. Null image when the key is unknown or
    // its master is empty.
    QImage scaled(const std::string& key, double target_width_px);

    static int bucket_for_width(double target_width_px);

    const std::vector<std::string>& failed_keys() const { return failed_keys_; }
    // Number of resamples done so far; cache hits do not count.
    std::size_t resample_count() const { return resample_count_; }

private:
    struct Entry {
        QImage master;
        std::map<int, QImage> by_bucket;
    };
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::string> failed_keys_;
    std::size_t resample_count_ = 0;
};

// Exchanges a "push_" and "pull_" prefix of a flow symbol key, keeping the rest
// ("push_material_03" <-> "pull_material_03"); any other key is returned as is.
std::string switch_push_pull_key(const std::string& key);

}  // namespace quom
