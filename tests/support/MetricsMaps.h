/*
 * Builds a Document in memory. The builder appends boxes, rhombs and connectors to its public doc
 * and hands back the id it gave each one. Those ids go into End values, and flow() turns two of
 * them into a docked connector. WorkedExample runs the builder once in its constructor, then keeps
 * the ids in members for the tests and the finished diagram in b.doc.
 */
#pragma once

// Small value streams as documents, for the figures' tests: boxes with their
// field texts, stock rhombs, and material flows docked between them as a file
// stores them.
#include "document/Document.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace quom::test {

// Ids count up from 1 for each kind of element, so a box and a rhomb can both be number 1; the
// ElementKind in an End tells them apart. flow() does not check that an id exists, so create the
// elements before docking on them.
class StreamBuilder {
public:
    // A rectangular box; `fields` are field id -> text.
    int box(const std::string& type, double x, double y,
            std::initializer_list<std::pair<const char*, std::string>> fields = {}) {
        BoxData b;
        b.id = next_box_++;
        b.type = type;
        b.log_x = x;
        b.log_y = y;
        b.log_width = 200;
        b.log_height = 100;
        // An id that comes twice in the list keeps its last text.
        for (const auto& [id, text] : fields) b.field_values.insert_or_assign(id, text);
        doc.boxes.push_back(std::move(b));
        return doc.boxes.back().id;
    }
    int process(const std::string& name, double x, double y,
                std::initializer_list<std::pair<const char*, std::string>> fields = {}) {
        const int id = box("produktion", x, y, fields);
        // Relies on box() having just appended its box, so that back() is the new one. The name is
        // set afterwards and replaces a "prozessname_produktion" given in the fields.
        doc.boxes.back().field_values.insert_or_assign("prozessname_produktion", name);
        return id;
    }
    int rhomb(double x, double y, const std::string& label, const std::string& type = "raute_material") {
        RhombData r;
        r.dict_rhomb_id = next_rhomb_++;
        r.dict_rhomb_type = type;
        r.dict_rhomb_log_x = x;
        r.dict_rhomb_log_y = y;
        r.dict_rhomb_symbol_key = "unklar_blau";
        r.dict_rhomb_label_text = label;
        doc.rhombs.push_back(r);
        return r.dict_rhomb_id;
    }

    // An end of a flow: a box's right or left port, or a rhomb's corner.
    struct End {
        ElementKind kind;
        int id;
        int port;
    };
    // The four helpers fix the direction of a flow: it leaves a box at port 1 and enters one at
    // port 3, leaves a rhomb at port 2 and enters one at port 0.
    static End out_of(int box) { return {ElementKind::Box, box, 1}; }
    static End into(int box) { return {ElementKind::Box, box, 3}; }
    static End rhomb_out(int rhomb) { return {ElementKind::Rhomb, rhomb, 2}; }
    static End rhomb_in(int rhomb) { return {ElementKind::Rhomb, rhomb, 0}; }

    int flow(End from, End to, const std::string& type = "pushmaterialconnector") {
        ConnectorData c;
        c.id = next_connector_++;
        c.type = type;
        c.symbol_key = "unklar_blau";
        c.top_text = "Bedingung";
        c.fifo_text = "mit/ohne FIFO";
        c.menge_text = "T&B-Mengen";
        c.haeufigkeit_text = "Häufigkeit";
        // Writes one end of the connector. The PortRef is filled for either kind, but the separate
        // box id and port only for a box; at a rhomb they stay as ConnectorData made them.
        auto set = [](ConnectorEnd& e, std::optional<int>& box_id, std::optional<int>& box_port, const End& at) {
            e.port = PortRef{{at.kind, at.id}, at.port};
            if (at.kind == ElementKind::Box) {
                box_id = at.id;
                box_port = at.port;
            }
        };
        set(c.start, c.start_box_id, c.start_port_index, from);
        set(c.end, c.end_box_id, c.end_port_index, to);
        doc.connectors.push_back(std::move(c));
        return doc.connectors.back().id;
    }

    Document doc;

private:
    int next_box_ = 1, next_rhomb_ = 1, next_connector_ = 1;
};

// The worked example: 9,600 pieces per 20 days, 2 shifts of 25,200 s; a
// supplier, Sägen, a "1.440 Stk" store, Fräsen, Montage, a "960 Stk" store,
// the customer. Box ids: supplier 1, Sägen 2, Fräsen 3, Montage 4, customer 5.
struct WorkedExample {
    StreamBuilder b;
    int supplier, saegen, fraesen, montage, customer, store_1440, store_960;

    // The one cycle time a test can vary; everything else in the example is fixed.
    explicit WorkedExample(const std::string& fraesen_cycle_time = "95 s") {
        // The order of these calls decides the ids. Rhombs are counted apart from boxes, so the
        // 1.440 store is rhomb 1 and the 960 store rhomb 2.
        supplier = b.box("kundelieferant", 0, 0, {{"unternehmensname", "Stahl AG"}});
        saegen = b.process("Sägen", 300, 0,
                           {{"mittlere_zykluszeit", "40 s"}, {"auslastung_oee", "90 %"},
                            {"material_bestand", "3 Tage"}, {"mitarbeiteranzahl", "1"}});
        store_1440 = b.rhomb(550, 50, "1.440 Stk");
        fraesen = b.process("Fräsen", 700, 0,
                            {{"mittlere_zykluszeit", fraesen_cycle_time}, {"auslastung_oee", "80 %"},
                             {"mitarbeiteranzahl", "1"}});
        montage = b.process("Montage", 1000, 0,
                            {{"mittlere_zykluszeit", "70 s"}, {"auslastung_oee", "100 %"},
                             {"material_bestand", "720 Stk"}, {"mitarbeiteranzahl", "2"}});
        store_960 = b.rhomb(1250, 50, "960 Stk");
        customer = b.box("kundelieferant", 1400, 0, {{"unternehmensname", "Autowerk"}});
        b.flow(StreamBuilder::out_of(supplier), StreamBuilder::into(saegen));
        b.flow(StreamBuilder::out_of(saegen), StreamBuilder::rhomb_in(store_1440));
        b.flow(StreamBuilder::rhomb_out(store_1440), StreamBuilder::into(fraesen));
        b.flow(StreamBuilder::out_of(fraesen), StreamBuilder::into(montage), "pullmaterialconnector");
        b.flow(StreamBuilder::out_of(montage), StreamBuilder::rhomb_in(store_960));
        b.flow(StreamBuilder::rhomb_out(store_960), StreamBuilder::into(customer));
        // 9600 / 20 gives 480 pieces a day, and 2 x 25200 s gives 50400 s of work a day, thus 105
        // s per piece. At 480 a day the stores of 1440 and 960 pieces last 3 and 2 days, and the
        // 720 at Montage 1.5.
        b.doc.metrics_basis = MetricsBasis{9600, 20, 2, 25200};
    }
};

}  // namespace quom::test
