/*
 * Checks the symbol catalog, the image files behind it, and the class that loads, scales and
 * caches them. The decode and resample counters make the caching visible: a test reads them before
 * and after a request to see whether work was done or an earlier result reused. Tests that expect
 * exact counts make their own SymbolImages, while others share one instance. The last test covers
 * the icons and help documents in the same resource directory.
 */
#include "canvas/Canvas.h"
#include "platform/Platform.h"
#include "view/SymbolCatalog.h"
#include "view/SymbolImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <vector>
#include <string>

namespace {

QString resource_dir() { return QString::fromStdString(quom::default_resource_dir()); }

std::string symbol_dir() { return QDir(resource_dir()).filePath(QStringLiteral("Symbole")).toStdString(); }

// Loaded once: every test below reads the same generated masters.
quom::SymbolImages& loaded_symbols() {
    // Both statics are set up on the first call, so load() runs once for the whole program. The
    // counters of this instance carry over from test to test, so compare them with an earlier
    // reading and not with a fixed number.
    static quom::SymbolImages images;
    static const bool loaded = images.load(symbol_dir());
    (void)loaded;
    return images;
}

TEST(SymbolCatalog, HoldsEightySixDistinctKeysInLoadingOrder) {
    const auto& catalog = quom::symbol_catalog();
    // Stops the test on a wrong size, because the cases below index into the catalog.
    ASSERT_EQ(catalog.size(), quom::SYMBOL_COUNT);
    // A set drops duplicates, so 86 keys and 86 files left over mean that none occurs twice.
    std::set<std::string> keys, files;
    for (const auto& e : catalog) {
        keys.insert(e.key);
        files.insert(e.file_name);
    }
    EXPECT_EQ(keys.size(), 86u);
    EXPECT_EQ(files.size(), 86u);

    // Spot checks across every family boundary of the loading order.
    const struct {
        // Position in the loading order. Within a family it is the family's start plus the
        // symbol's number: push_info_00 stands at 39, so push_info_09 stands at 39 + 9 = 48. A
        // symbol inserted in the middle shifts all cases after it.
        std::size_t index;
        const char* key;
        const char* file;
    } cases[] = {
        {0, "unklar_blau", "QUOM-Symbol rund UNKLAR 256x256 blau.png"},
        {2, "unklar_grau", "QUOM-Symbol rund UNKLAR 256x256 grau.png"},
        {3, "push_material_00", "QUOM-Symbol rund Push-Material 00 GLEICH 256x256 blau.png"},
        {7, "push_material_04", "QUOM-Symbol rund Push-Material 04 LKW 256x256 blau.png"},
        {20, "push_material_17", "QUOM-Symbol rund Push-Material 17 Humanoid 256x256 blau.png"},
        {28, "pull_material_07", "QUOM-Symbol rund Pull-Material 07 Hubstabler 256x256 blau.png"},
        {39, "push_info_00", "QUOM-Symbol rund Push-Info 00 GLEICH 256x256 gelb.png"},
        {48, "push_info_09", "QUOM-Symbol rund Push-Info 09 Go&See 256x256 gelb.png"},
        {72, "pull_info_16", "QUOM-Symbol rund Pull-Info 16 Kanban-Buendelung 256x256 gelb.png"},
        {73, "verbinder", "QUOM-Symbol rund Verbinder einfach 256x256 grau.png"},
        {74, "rhomb_material_00", "QUOM-Symbol rund Material-Raute 00 GLEICH 256x256 blau.png"},
        {79, "rhomb_material_05", "QUOM-Symbol rund Material-Raute 05 Kommissionieren 256x256 blau.png"},
        {85, "rhomb_information_03",
         "QUOM-Symbol rund Information-Raute 03 Plantafel Heijunka 256x256 gelb.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(catalog[c.index].key, c.key);
        EXPECT_EQ(catalog[c.index].file_name, c.file);
    }
    EXPECT_EQ(quom::find_symbol("push_info_10")->name, "Plantafel Heijunka");
    // The numbers of this family end at 17, at index 20; the next entry belongs to another family,
    // and an unknown key gives null.
    EXPECT_EQ(quom::find_symbol("push_material_18"), nullptr);
}

TEST(SymbolImages, EveryGeneratedSymbolFileExistsAt256Pixels) {
    const QDir dir(QString::fromStdString(symbol_dir()));
    for (const auto& e : quom::symbol_catalog()) {
        SCOPED_TRACE(e.file_name);
        const QString path = dir.filePath(QString::fromStdString(e.file_name));
        ASSERT_TRUE(QFileInfo::exists(path));
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(256, 256));
        EXPECT_TRUE(image.hasAlphaChannel());
        // A round symbol: transparent corner, opaque centre.
        EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
        EXPECT_EQ(qAlpha(image.pixel(128, 128)), 255);
    }
    // The loop proved that each catalog file exists; the equal count proves that no other PNG lies
    // beside them.
    EXPECT_EQ(dir.entryList({QStringLiteral("*.png")}, QDir::Files).size(), 86);
}

TEST(SymbolImages, LoadsEveryMasterAsRgba) {
    quom::SymbolImages& images = loaded_symbols();
    EXPECT_TRUE(images.failed_keys().empty());
    for (const auto& e : quom::symbol_catalog()) {
        // The master is the unscaled image, handed out as a pointer that is null for a key the
        // catalog lacks.
        const QImage* master = images.master(e.key);
        ASSERT_NE(master, nullptr) << e.key;
        EXPECT_EQ(master->format(), QImage::Format_RGBA8888) << e.key;
    }
    EXPECT_EQ(images.master("push_material_99"), nullptr);
}

TEST(SymbolImages, ScalesToTheWidthBucket) {
    quom::SymbolImages& images = loaded_symbols();
    // A width is rounded down to a multiple of 4 but never below 4: 45 gives 44, 67.5 gives 64,
    // and 7.99 gives 4, as do zero and negative widths.
    const struct {
        double width;
        int bucket;
    } cases[] = {
        {45.0, 44},   // flow circle, zoom 1
        {27.0, 24},   // box connector circle
        {54.0, 52},   // rhomb
        {67.5, 64},   // flow circle, zoom 1.5
        {13.5, 12},   // flow circle, zoom 0.3
        {8.0, 8},     {7.99, 4}, {4.0, 4}, {1.0, 4}, {0.0, 4}, {-3.0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(quom::SymbolImages::bucket_for_width(c.width), c.bucket);
        const QImage image = images.scaled("push_material_04", c.width);
        // The bucket is also the side of the image in pixels, so the result can be a little
        // smaller than the width asked for.
        EXPECT_EQ(image.size(), QSize(c.bucket, c.bucket));
    }
}

TEST(SymbolImages, ResamplesOncePerKeyAndBucket) {
    // A fresh instance, so that the counts start at zero whatever other tests have drawn.
    quom::SymbolImages images;
    images.load(symbol_dir());
    ASSERT_EQ(images.resample_count(), 0u);
    const QImage first = images.scaled("rhomb_material_01", 44);
    // 44 and 47 share bucket 44, so the second call is answered from the cache.
    const QImage second = images.scaled("rhomb_material_01", 47);
    EXPECT_EQ(images.resample_count(), 1u);
    EXPECT_EQ(first.cacheKey(), second.cacheKey());  // the very same cached image
    images.scaled("rhomb_material_01", 48);
    images.scaled("rhomb_material_02", 44);
    // 48 opens the next bucket and the other key has a cache entry of its own, so two more
    // resamplings make three.
    EXPECT_EQ(images.resample_count(), 3u);
}

TEST(SymbolImages, UnknownOrUnreadableKeysGiveNullImages) {
    quom::SymbolImages& images = loaded_symbols();
    // Read beforehand because the shared instance may already have resampled for other tests.
    const std::size_t before = images.resample_count();
    EXPECT_TRUE(images.scaled("push_materail_04", 45).isNull());
    EXPECT_TRUE(images.scaled("", 45).isNull());
    // A failed look-up must not count as a resampling.
    EXPECT_EQ(images.resample_count(), before);

    // A directory without the files: every key is reported, none can be scaled.
    QTemporaryDir empty;
    // An instance of its own, as the failed load would otherwise spoil the shared one.
    quom::SymbolImages missing;
    EXPECT_FALSE(missing.load(empty.path().toStdString()));
    EXPECT_EQ(missing.failed_keys().size(), quom::SYMBOL_COUNT);
    EXPECT_EQ(missing.master("unklar_blau"), nullptr);
    EXPECT_TRUE(missing.scaled("unklar_blau", 45).isNull());
}

// Starting decodes nothing; a master is decoded the first time it is drawn
// or asked for, once, and gives the same pixels as decoding the file.
TEST(SymbolImages, DecodesAMasterOnlyWhenFirstUsed) {
    quom::SymbolImages images;
    ASSERT_TRUE(images.load(symbol_dir()));
    // load() succeeds without decoding, so a test that needs pixels has to ask for them.
    EXPECT_EQ(images.decode_count(), 0u);
    const QImage shown = images.scaled("push_material_04", 45);
    EXPECT_EQ(images.decode_count(), 1u);
    // Another width needs a new scaling but not a new decoding: both widths and master() below
    // work from the one decoded image.
    images.scaled("push_material_04", 60);
    const QImage* master = images.master("push_material_04");
    EXPECT_EQ(images.decode_count(), 1u);
    ASSERT_NE(master, nullptr);
    // Converted to the format the masters have, so that the comparison is between like images.
    const QImage from_file =
        QImage(QDir(QString::fromStdString(symbol_dir()))
                   .filePath(QStringLiteral("QUOM-Symbol rund Push-Material 04 LKW 256x256 blau.png")))
            .convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(*master, from_file);
    EXPECT_FALSE(shown.isNull());
    images.master("rhomb_material_01");
    // Decoding is counted per key, so the first use of a second key adds one.
    EXPECT_EQ(images.decode_count(), 2u);
    EXPECT_TRUE(images.failed_keys().empty());
}

// A deferred symbol knows its size from the file's header alone, and makes
// the very image scaled() gives, for every key and across the buckets.
TEST(SymbolImages, DeferredImagesHaveTheScaledSizeAndPixelsAndDecodeWhenMade) {
    quom::SymbolImages images;
    ASSERT_TRUE(images.load(symbol_dir()));
    // Keeps the deferred images alive until the second loop makes them.
    std::vector<std::shared_ptr<const quom::DeferredImage>> made;
    for (const auto& e : quom::symbol_catalog())
        for (double width : {3.0, 27.0, 45.5, 67.5, 300.0}) made.push_back(images.deferred(e.key, width));
    // Preparing five widths for each key has decoded nothing so far.
    EXPECT_EQ(images.decode_count(), 0u);
    // 45.5 and 46.0 both fall into bucket 44. The pointers are compared, so this asks for the same
    // object and not just for equal ones.
    EXPECT_EQ(images.deferred("push_material_04", 45.5), images.deferred("push_material_04", 46.0));
    EXPECT_EQ(images.deferred("kein_symbol", 45), nullptr);
    // Walks through made in the order it was filled, five widths per key, so made[5] is the first
    // width of the second key. Both loops must keep the same widths in the same order.
    std::size_t i = 0;
    for (const auto& e : quom::symbol_catalog())
        for (double width : {3.0, 27.0, 45.5, 67.5, 300.0}) {
            const auto& deferred = made[i++];
            ASSERT_NE(deferred, nullptr) << e.key;
            const QImage shown = deferred->make();
            EXPECT_EQ(shown.size(), deferred->size) << e.key << " " << width;
            // Equal cache keys mean shared image data: make() and scaled() use one cache and do
            // not scale twice.
            EXPECT_EQ(shown.cacheKey(), images.scaled(e.key, width).cacheKey()) << e.key << " " << width;
        }
    // Five images per key were made, 430 in all, yet each master was decoded once.
    EXPECT_EQ(images.decode_count(), quom::SYMBOL_COUNT);
}

// A file that is no image is found at the start; one whose header is right
// but whose pixels are broken shows up when first used: no symbol, named in
// failed_keys(), every other key as before.
TEST(SymbolImages, ForeignAndBrokenFilesAreReported) {
    // Works on a copy, since two of the files are about to be damaged.
    QTemporaryDir copy;
    const QDir from(QString::fromStdString(symbol_dir()));
    for (const auto& e : quom::symbol_catalog()) {
        const QString name = QString::fromStdString(e.file_name);
        ASSERT_TRUE(QFile::copy(from.filePath(name), copy.filePath(name)));
    }
    // Entries 3 and 5 are damaged and 4 between them stays whole, to show that a bad file does not
    // affect its neighbours.
    const QString foreign = copy.filePath(QString::fromStdString(quom::symbol_catalog()[3].file_name));
    const QString broken = copy.filePath(QString::fromStdString(quom::symbol_catalog()[5].file_name));
    {
        // The block closes the file, and so writes it out, before load() reads the directory.
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("kein Bild");
    }
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Reads the head before the file is emptied, then writes it back from the start, which
        // leaves a file of at most 200 bytes.
        const QByteArray head = f.read(200);  // signature and header, no pixels
        f.resize(0);
        f.seek(0);
        f.write(head);
    }
    quom::SymbolImages images;
    EXPECT_FALSE(images.load(copy.path().toStdString()));
    // Entry 5 must not be listed yet, as its header still reads well. Keep this check ahead of the
    // calls to master(), which bring the damage to light.
    EXPECT_EQ(images.failed_keys(), std::vector<std::string>{quom::symbol_catalog()[3].key});
    EXPECT_EQ(images.master(quom::symbol_catalog()[3].key), nullptr);
    EXPECT_EQ(images.master(quom::symbol_catalog()[5].key), nullptr);
    EXPECT_TRUE(images.scaled(quom::symbol_catalog()[5].key, 45).isNull());
    // Entry 5 was asked for twice, through master() and scaled(), but is listed once.
    EXPECT_EQ(images.failed_keys(),
              (std::vector<std::string>{quom::symbol_catalog()[3].key, quom::symbol_catalog()[5].key}));
    EXPECT_NE(images.master(quom::symbol_catalog()[4].key), nullptr);
}

TEST(SymbolImages, SwitchesPushAndPullKeepingTheNumber) {
    // Only the push or pull part of a flow key is swapped; keys of other families come back
    // unchanged. The catalog check at the end holds only while the push and pull families carry
    // the same numbers.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"push_material_03", "pull_material_03"}, {"pull_material_03", "push_material_03"},
        {"push_info_16", "pull_info_16"},         {"pull_info_00", "push_info_00"},
        {"unklar_blau", "unklar_blau"},           {"verbinder", "verbinder"},
        {"rhomb_material_02", "rhomb_material_02"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(quom::switch_push_pull_key(c.in), c.out) << c.in;
    // Every switched flow key is again a catalog key.
    for (const auto& e : quom::symbol_catalog())
        EXPECT_NE(quom::find_symbol(quom::switch_push_pull_key(e.key)), nullptr) << e.key;
}

TEST(GeneratedResources, IconsAndHelpDocumentsArePresentAndReadable) {
    const QDir icons(QDir(resource_dir()).filePath(QStringLiteral("Icons")));
    for (const char* name : {"Icon_Menu_small.png", "Icon_Save_small.png", "Icon_Plus_small.png",
                             "Icon_Minus_small.png", "Icon_Play_small.png", "Icon_Pause_small.png",
                             "Icon_AlignTop_small.png", "QUOM-Desktop-Icon_V05_256x256.png"}) {
        const QImage image(icons.filePath(QLatin1String(name)));
        EXPECT_FALSE(image.isNull()) << name;
    }
    QImageReader ico(icons.filePath(QStringLiteral("QUOM-Desktop-Icon_V05_256x256.ico")));
    // Reading ICO files depends on a Qt image plugin. Without it the test can only check that the
    // file is there.
    if (QImageReader::supportedImageFormats().contains("ico")) {
        // An ICO file holds several sizes, and their order is not relied on: the widest counts. An
        // image that cannot be read has width 0 and never wins.
        int largest = 0;
        for (int i = 0; i < ico.imageCount(); ++i) {
            ico.jumpToImage(i);
            largest = std::max(largest, ico.read().width());
        }
        EXPECT_EQ(largest, 256);
    } else {
        EXPECT_TRUE(QFileInfo::exists(ico.fileName()));
    }

    const QDir docs(QDir(resource_dir()).filePath(QStringLiteral("Beschreibungen")));
    for (const QString& name : {QStringLiteral(u"PDF - Bedienungshinweise für 'QUOM-Wertstrom-Tool'.pdf"),
                               QStringLiteral(u"PDF - Warum-Wozu-Weshalb für 'QUOM-Wertstrom-Tool'.pdf"),
                               QStringLiteral(u"PDF - Nutzungsbedingungen und Datenschutz für 'QUOM-Wertstrom-Tool'.pdf")}) {
        QFile pdf(docs.filePath(name));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << name.toStdString();
        // The first five bytes mark a PDF, so an empty file or one of another type fails here.
        EXPECT_TRUE(pdf.read(5) == "%PDF-") << name.toStdString();
    }
}

}  // namespace
