// Writes the resources that ship beside the program: the round symbol images,
// the header icons and the window icon, the three help PDFs rendered from
// the HTML sources in resources/Beschreibungen, and the desktop icons (program
// and diagram file) in the icon theme layout under hicolor/.
//
// Usage: quom_resgen <resource-dir> <html-source-dir>

#include "Draw.h"
#include "view/SymbolCatalog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>
#include <vector>

namespace {

using resgen::Ink;

bool save_png(const QImage& image, const QString& path) {
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "quom_resgen: cannot write %s\n", qPrintable(path));
    return false;
}

bool make_dir(const QString& path) {
    if (QDir().mkpath(path)) return true;
    std::fprintf(stderr, "quom_resgen: cannot create %s\n", qPrintable(path));
    return false;
}

// ---------------------------------------------------------------- symbols

struct Palette {
    QColor disc, ring, ink;
};

Palette palette_for(quom::SymbolColour colour) {
    switch (colour) {
        case quom::SymbolColour::Blau: return {QColor("#2f78c4"), QColor("#1b4d85"), QColor("#ffffff")};
        case quom::SymbolColour::Gelb: return {QColor("#f6c600"), QColor("#a88400"), QColor("#262626")};
        case quom::SymbolColour::Grau: return {QColor("#8a8a8a"), QColor("#555555"), QColor("#ffffff")};
    }
    return {QColor("#8a8a8a"), QColor("#555555"), QColor("#ffffff")};
}

bool is_flow(quom::SymbolFamily family) {
    return family == quom::SymbolFamily::PushMaterial || family == quom::SymbolFamily::PullMaterial ||
           family == quom::SymbolFamily::PushInfo || family == quom::SymbolFamily::PullInfo;
}

bool is_push(quom::SymbolFamily family) {
    return family == quom::SymbolFamily::PushMaterial || family == quom::SymbolFamily::PushInfo;
}

// The small mark under a flow pictogram: a straight arrow for push, a
// circular arrow for pull, so the two variants can be told apart.
void draw_flow_mark(const Ink& k, bool push) {
    if (push) {
        k.line(-24, 0, 8, 0, 8);
        k.arrow_head(26, 0, 1, 0, 18);
    } else {
        // circular arrow, clockwise from the top round to the left
        k.arc(0, 0, 11, 100, -290, 7);
        k.arrow_head(-11.5, -9, 0.17, -0.98, 13);
    }
}

QImage render_symbol(const quom::SymbolEntry& symbol) {
    const int size = quom::SYMBOL_MASTER_SIZE;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const Palette pal = palette_for(symbol.colour);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal c = size / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(pal.ring);
    p.drawEllipse(QPointF(c, c), c - 1.5, c - 1.5);
    p.setBrush(pal.disc);
    p.drawEllipse(QPointF(c, c), c - 9.5, c - 9.5);

    const bool flow = is_flow(symbol.family);
    Ink ink{p, pal.ink, pal.disc};
    p.save();
    p.translate(c, flow ? c - 18 : c);
    p.scale(flow ? 1.45 : 1.7, flow ? 1.45 : 1.7);
    const bool drawn = resgen::draw_pictogram(symbol.name, ink);
    p.restore();
    if (!drawn) {
        std::fprintf(stderr, "quom_resgen: no pictogram for \"%s\"\n", symbol.name.c_str());
        return {};
    }
    if (flow) {
        p.save();
        p.translate(c, c + 94);
        draw_flow_mark(ink, is_push(symbol.family));
        p.restore();
    }
    p.end();
    return image;
}

bool write_symbols(const QString& dir) {
    if (!make_dir(dir)) return false;
    bool ok = true;
    for (const quom::SymbolEntry& symbol : quom::symbol_catalog()) {
        const QImage image = render_symbol(symbol);
        ok = !image.isNull() && save_png(image, QDir(dir).filePath(QString::fromStdString(symbol.file_name))) && ok;
    }
    return ok;
}

// ---------------------------------------------------------------- icons

const QColor ICON_INK("#333333");

QImage blank(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Header glyphs on a 24-pixel grid; bars sit on whole pixels to stay crisp.
QImage header_icon(const QString& which) {
    QImage image = blank(24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ICON_INK);
    if (which == "Menu") {
        for (int y : {5, 11, 17}) p.drawRect(4, y, 16, 3);
    } else if (which == "Save") {
        QPainterPath body;
        body.moveTo(4, 4);
        body.lineTo(17, 4);
        body.lineTo(20, 7);
        body.lineTo(20, 20);
        body.lineTo(4, 20);
        body.closeSubpath();
        p.drawPath(body);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawRect(8, 6, 8, 5);    // shutter opening
        p.drawRect(7, 13, 10, 5);  // label
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawRect(13, 7, 2, 3);
    } else if (which == "Plus") {
        p.drawRect(10, 5, 4, 14);
        p.drawRect(5, 10, 14, 4);
    } else if (which == "Minus") {
        p.drawRect(5, 10, 14, 4);
    } else if (which == "Play") {
        p.drawPolygon(QPolygonF({QPointF(7, 4.5), QPointF(19.5, 12), QPointF(7, 19.5)}));
    } else if (which == "Pause") {
        p.drawRect(6, 5, 4, 14);
        p.drawRect(14, 5, 4, 14);
    } else if (which == "AlignTop") {
        p.drawRect(3, 3, 18, 2);
        p.drawRect(6, 7, 5, 13);
        p.drawRect(13, 7, 5, 8);
    }
    p.end();
    return image;
}

// Two process boxes joined by a flow above a lead-time line, on the 256 grid
// of the window icon (x 34 to 222, y 52 to 203).
void draw_motif(QPainter& p, const QColor& boxes) {
    const QColor yellow("#f6c600");
    p.setPen(Qt::NoPen);
    p.setBrush(boxes);
    p.drawRoundedRect(QRectF(34, 52, 72, 64), 8, 8);
    p.drawRoundedRect(QRectF(150, 52, 72, 64), 8, 8);
    p.setBrush(yellow);
    p.drawRect(QRectF(110, 78, 16, 12));
    p.drawPolygon(QPolygonF({QPointF(124, 64), QPointF(146, 84), QPointF(124, 104)}));
    p.setPen(QPen(yellow, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath meander;
    meander.moveTo(34, 196);
    meander.lineTo(34, 160);
    meander.lineTo(106, 160);
    meander.lineTo(106, 196);
    meander.lineTo(150, 196);
    meander.lineTo(150, 160);
    meander.lineTo(222, 160);
    meander.lineTo(222, 196);
    p.drawPath(meander);
}

// The window icon: the motif in white on a blue tile. Drawn on a 256 grid
// and scaled as vectors, so small sizes stay sharp.
QImage app_icon(int size = 256) {
    QImage image = blank(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#1b4d85"));
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    draw_motif(p, QColor("#ffffff"));
    p.end();
    return image;
}

// The icon of a diagram file: a sheet with a folded corner carrying the motif.
QImage document_icon(int size) {
    QImage image = blank(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    const QColor blue("#1b4d85");
    QPainterPath sheet;
    sheet.moveTo(40, 12);
    sheet.lineTo(168, 12);
    sheet.lineTo(220, 64);
    sheet.lineTo(220, 244);
    sheet.lineTo(40, 244);
    sheet.closeSubpath();
    p.setPen(QPen(blue, 10, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(QColor("#ffffff"));
    p.drawPath(sheet);
    p.setBrush(QColor("#cfe8ff"));
    p.drawPolygon(QPolygonF({QPointF(168, 12), QPointF(168, 64), QPointF(220, 64)}));
    // The motif shrunk into the sheet below the folded corner.
    const qreal k = 136.0 / 188.0;
    p.translate(62 - 34 * k, 96 - 52 * k);
    p.scale(k, k);
    draw_motif(p, blue);
    p.end();
    return image;
}

// The desktop's icon theme layout: the program icon and the diagram file
// icon in the usual sizes, installed under share/icons.
bool write_desktop_icons(const QString& dir) {
    bool ok = true;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString base = QDir(dir).filePath(QStringLiteral("%1x%1").arg(size));
        ok = make_dir(base + QStringLiteral("/apps")) && make_dir(base + QStringLiteral("/mimetypes")) && ok;
        ok = save_png(app_icon(size), base + QStringLiteral("/apps/quom-wertstrom-tool.png")) && ok;
        ok = save_png(document_icon(size), base + QStringLiteral("/mimetypes/application-x-quom.png")) && ok;
    }
    return ok;
}

void put_u16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void put_u32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff));
}

// ICO container holding PNG-compressed images (readable by every current
// Windows and by Qt's ico plugin), so it does not depend on an image plugin
// being present when the resources are built.
QByteArray ico_from(const QImage& master, const std::vector<int>& sizes) {
    std::vector<QByteArray> pngs;
    for (int s : sizes) {
        const QImage scaled =
            s == master.width() ? master : master.scaled(s, s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!scaled.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG")) return {};
        pngs.push_back(png);
    }
    QByteArray out;
    put_u16(out, 0);  // reserved
    put_u16(out, 1);  // type: icon
    put_u16(out, static_cast<quint16>(sizes.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int s = sizes[i];
        out.append(char(s >= 256 ? 0 : s));  // 0 means 256
        out.append(char(s >= 256 ? 0 : s));
        out.append(char(0));  // no palette
        out.append(char(0));  // reserved
        put_u16(out, 1);      // planes
        put_u16(out, 32);     // bits per pixel
        put_u32(out, static_cast<quint32>(pngs[i].size()));
        put_u32(out, offset);
        offset += static_cast<quint32>(pngs[i].size());
    }
    for (const QByteArray& png : pngs) out.append(png);
    return out;
}

bool write_icons(const QString& dir) {
    if (!make_dir(dir)) return false;
    bool ok = true;
    for (const char* which : {"Menu", "Save", "Plus", "Minus", "Play", "Pause", "AlignTop"}) {
        const QString name = QStringLiteral("Icon_%1_small.png").arg(QLatin1String(which));
        ok = save_png(header_icon(QLatin1String(which)), QDir(dir).filePath(name)) && ok;
    }
    const QImage icon = app_icon();
    ok = save_png(icon, QDir(dir).filePath(QStringLiteral("QUOM-Desktop-Icon_V05_256x256.png"))) && ok;
    const QByteArray ico = ico_from(icon, {16, 24, 32, 48, 64, 128, 256});
    QFile file(QDir(dir).filePath(QStringLiteral("QUOM-Desktop-Icon_V05_256x256.ico")));
    if (ico.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size()) {
        std::fprintf(stderr, "quom_resgen: cannot write %s\n", qPrintable(file.fileName()));
        ok = false;
    }
    return ok;
}

// ---------------------------------------------------------------- help PDFs

struct HelpDocument {
    const char* source;  // HTML file in the source directory
    QString pdf;         // file name in Beschreibungen
    QString title;
};

bool write_documents(const QString& source_dir, const QString& dir) {
    if (!make_dir(dir)) return false;
    const HelpDocument documents[] = {
        {"Bedienungshinweise.html", QStringLiteral(u"PDF - Bedienungshinweise für 'QUOM-Wertstrom-Tool'.pdf"),
         QStringLiteral("Bedienungshinweise")},
        {"Warum-Wozu-Weshalb.html", QStringLiteral(u"PDF - Warum-Wozu-Weshalb für 'QUOM-Wertstrom-Tool'.pdf"),
         QStringLiteral("Warum-Wozu-Weshalb")},
        {"Nutzungsbedingungen-Datenschutz.html",
         QStringLiteral(u"PDF - Nutzungsbedingungen und Datenschutz für 'QUOM-Wertstrom-Tool'.pdf"),
         QStringLiteral("Nutzungsbedingungen und Datenschutz")},
    };
    bool ok = true;
    for (const HelpDocument& doc : documents) {
        QFile source(QDir(source_dir).filePath(QLatin1String(doc.source)));
        if (!source.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "quom_resgen: cannot read %s\n", qPrintable(source.fileName()));
            ok = false;
            continue;
        }
        const QString html = QString::fromUtf8(source.readAll());

        const QString pdf_path = QDir(dir).filePath(doc.pdf);
        {
        QPdfWriter writer(pdf_path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // QTextDocument::print adds its own 2 cm margins and the page numbers.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("QUOM-Wertstrom-Tool: ") + doc.title);
        writer.setCreator(QStringLiteral("QUOM-Wertstrom-Tool"));

        QTextDocument text;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(10.5);
        text.setDefaultFont(font);
        text.setDefaultStyleSheet(QStringLiteral(
            "h1 { font-size: 20pt; color: #1b4d85; }"
            "h2 { font-size: 14pt; color: #1b4d85; margin-top: 14px; }"
            "h3 { font-size: 11.5pt; margin-top: 10px; }"
            "p, li { line-height: 125%; }"
            "td, th { padding: 3px; }"));
        text.setHtml(html);
        text.print(&writer);
        }  // the writer finishes the file when it goes away
        if (QFile(pdf_path).size() == 0) {
            std::fprintf(stderr, "quom_resgen: cannot write %s\n", qPrintable(pdf_path));
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Text rendering needs a GUI application; no display is used.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: quom_resgen <resource-dir> <html-source-dir>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString sources = QString::fromLocal8Bit(argv[2]);
    bool ok = write_symbols(QDir(out).filePath(QStringLiteral("Symbole")));
    ok = write_icons(QDir(out).filePath(QStringLiteral("Icons"))) && ok;
    ok = write_documents(sources, QDir(out).filePath(QStringLiteral("Beschreibungen"))) && ok;
    ok = write_desktop_icons(QDir(out).filePath(QStringLiteral("hicolor"))) && ok;
    return ok ? 0 : 1;
}
