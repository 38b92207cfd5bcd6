// Builds the example value stream map through the core operations a user's
// gestures end in and saves it with the program's own writer:
//   make_example <path.quom> [preview.png]
// The optional preview is the whole map rendered like the drawing area.
#include "canvas/CanvasRenderer.h"
#include "platform/ScriptedPlatform.h"
#include "support/MapGenerator.h"
#include "session/ValueStreamTool.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <iostream>

using namespace quom;
using namespace quom::bench;

namespace {

double bottom(ValueStreamTool& t, BoxId rect) {
    const BoxData& b = *t.model.find_box(rect);
    return b.log_y + b.log_height;
}

const std::vector<ItemId>& ports(ValueStreamTool& t, BoxId rect) { return t.box_view(rect)->ports; }

void build(ValueStreamTool& t) {
    // Empty fields stay out of the boxes, as a user sets it up for a handout.
    for (const char* type : {"ueberschrift", "kundelieferant", "produktion", "steuerung"})
        for (const auto& def : t.fields.box_field_definitions[type])
            t.fields.field_visibility_rules[type][def.field_id] = "wenn_gefüllt";

    add_box(t, "ueberschrift", 140, 40,
            {{"ueberschrift", "Wertstrom Schaltschrankgehäuse"},
             {"unternehmen_bereich", "Muster GmbH, Werk Kassel – Ist-Zustand"}});

    // Top row: supplier, production control, customer.
    const double row1 = 260;
    const BoxId supplier = add_box(t, "kundelieferant", 140, row1,
                                    {{"unternehmensname", "Stahlhandel Krämer GmbH"},
                                     {"rolle_kunde_lieferant", "Lieferant"},
                                     {"land_ort", "Deutschland, Dortmund"},
                                     {"sonstiges", "Blechtafeln 2 mm"}});
    const BoxId control = add_box(t, "steuerung", 940, row1,
                                   {{"prozessname_steuerung", "Planung (PPS)"},
                                    {"trigger", "Kundenabruf wöchentlich"},
                                    {"software", "ERP"},
                                    {"durchfuehrender", "Disposition"}});
    const BoxId customer = add_box(t, "kundelieferant", 1700, row1,
                                    {{"unternehmensname", "Fahrzeugbau Nord AG"},
                                     {"rolle_kunde_lieferant", "Kunde"},
                                     {"land_ort", "Deutschland, Hannover"},
                                     {"sonstiges", "4.800 Stk./Monat"}});
    double row1_bottom = 0;
    for (BoxId b : {supplier, control, customer}) row1_bottom = std::max(row1_bottom, bottom(t, b));

    // Process row with a supermarket between welding and assembly.
    const double row2 = std::ceil((row1_bottom + 240) / 20) * 20;
    auto process = [&](double x, const char* name, const char* place, const char* staff, const char* cycle,
                       const char* oee, const char* stock) {
        return add_box(t, "produktion", x, row2,
                       {{"prozessname_produktion", name},
                        {"ort_position_station_anlage", place},
                        {"mitarbeiteranzahl", staff},
                        {"mittlere_zykluszeit", cycle},
                        {"auslastung_oee", oee},
                        {"material_bestand", stock}});
    };
    const BoxId cut = process(140, "Zuschnitt", "Laserzelle 1", "1", "45 s", "78 %", "3 Tage");
    const BoxId weld = process(560, "Schweißen", "Roboterzelle 2", "2", "62 s", "71 %", "1,5 Tage");
    const int market = add_rhomb(t, "raute_material", 1040, row2 + 80, "rhomb_material_02", "Supermarkt");
    const BoxId mount = process(1280, "Montage", "Montageinsel A", "3", "55 s", "85 %", "0,5 Tage");
    const BoxId pack = process(1700, "Prüfen und Verpacken", "Packplatz", "1", "30 s", "90 %", "1 Tag");

    // Material flows: push from the supplier by truck, push between the
    // first steps, pull through the supermarket, push to the customer.
    const ConnectorId truck_in = add_flow(t, "pushmaterialconnector", ports(t, supplier)[2], ports(t, cut)[0], "push_material_04");
    set_flow_labels(t, truck_in, "", "", "", "");
    const ConnectorId f1 = add_flow(t, "pushmaterialconnector", ports(t, cut)[1], ports(t, weld)[3], "push_material_06");
    set_flow_labels(t, f1, "", "mit FIFO", "", "");
    const RhombData& m = *t.model.find_rhomb(market);
    const ConnectorId f2 = add_flow(t, "pushmaterialconnector", ports(t, weld)[1], t.views.rhomb(m.dict_rhomb_id)->ports[0], "push_material_15");
    set_flow_labels(t, f2, "", "", "", "");
    const ConnectorId f3 = add_flow(t, "pullmaterialconnector", t.views.rhomb(m.dict_rhomb_id)->ports[2], ports(t, mount)[3], "pull_material_08");
    set_flow_labels(t, f3, "Kanban", "", "", "");
    const ConnectorId f4 = add_flow(t, "pushmaterialconnector", ports(t, mount)[1], ports(t, pack)[3], "push_material_12");
    set_flow_labels(t, f4, "", "", "", "");
    const ConnectorId truck_out = add_flow(t, "pushmaterialconnector", ports(t, pack)[0], ports(t, customer)[2], "push_material_04");
    set_flow_labels(t, truck_out, "", "", "", "");

    // Information flows: orders to the supplier, call-offs from the
    // customer, the weekly plan to assembly.
    const ConnectorId order = add_flow(t, "pushinfoconnector", ports(t, control)[3], ports(t, supplier)[1], "push_info_02");
    set_flow_labels(t, order, "Bestellung", "", "", "wöchentlich");
    const ConnectorId calloff = add_flow(t, "pushinfoconnector", ports(t, customer)[3], ports(t, control)[1], "push_info_01");
    set_flow_labels(t, calloff, "Abruf", "", "", "wöchentlich");
    const ConnectorId plan = add_flow(t, "pushinfoconnector", ports(t, control)[2], ports(t, mount)[0], "push_info_03");
    set_flow_labels(t, plan, "", "", "", "");

    // Markers: assembly paces the stream, welding is the bottleneck, cut
    // sheets wait three days.
    fix_marker(t, "schrittmacher", "box", raw(mount), "NE");
    fix_marker(t, "engpass", "box", raw(weld), "NE");
    fix_marker(t, "wartezeit", "box", raw(cut), "NE");

    // Lead-time meander: waiting times up, process times down, under the
    // process row; the sum box adds both up.
    double row2_bottom = 0;
    for (BoxId b : {cut, weld, mount, pack}) row2_bottom = std::max(row2_bottom, bottom(t, b));
    const double base = std::ceil((row2_bottom + 120) / 20) * 20;
    std::vector<int> up, down;
    struct Span { double x1, x2; bool up; const char* text; };
    const Span spans[] = {{140, 340, false, "0,1"},  {340, 560, true, "3,0"},  {560, 760, false, "0,1"},
                          {760, 1280, true, "1,5"},  {1280, 1480, false, "0,1"}, {1480, 1700, true, "0,5"},
                          {1700, 1900, false, "0,1"}};
    for (const Span& s : spans) (s.up ? up : down).push_back(add_meander(t, s.up, s.x1, s.x2, base, s.text));
    add_meander_sum(t, 1980, base - 40, up, down);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: make_example <path.quom> [preview.png]\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir appdata;
    qputenv("APPDATA", appdata.path().toUtf8());
    ScriptedPlatform platform;
    ValueStreamTool tool(platform);
    build(tool);
    // Saved zoomed out, so the whole map fits the window when it opens.
    tool.zoom(0.6 - tool.world.zoom_level);
    tool.set_current_filename(argv[1]);
    if (!tool.write_diagram_file(argv[1])) return 1;
    if (argc > 2) {
        const Rect area{0, 0, 1400, 850};
        QImage image(static_cast<int>(area.x2), static_cast<int>(area.y2), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        render_canvas(tool.canvas, painter, area);
        painter.end();
        image.save(QString::fromUtf8(argv[2]));
    }
    std::cerr << argv[1] << ": " << count_elements(tool).elements << " elements\n";
    return 0;
}
