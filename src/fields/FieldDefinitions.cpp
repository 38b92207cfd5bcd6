/*
 * Holds the built-in box types with their fields and the small rules on field visibility and text
 * that go with them. One constant table is the source for both the list of type keys and the field
 * definitions, so the two cannot drift apart. The position of an entry carries meaning: the order
 * of types becomes the order of the key list, and the order of fields decides which is primary and
 * how they sort. The visibility checks keep no state and work on the stored rule text alone.
 */
#include "fields/FieldDefinitions.h"

#include <algorithm>

namespace quom {

namespace {

// One row of the table. The first field is the primary one, and each field's position becomes its
// `order_index`, so inserting or moving an entry changes both for the fields behind it. An empty
// list is valid and describes a type without built-in fields.
struct BuiltInType {
    const char* box_type;
    std::vector<std::pair<const char*, const char*>> fields;  // (field_id, field_name)
};

// The ids are written to files exactly as listed, including the ones whose
// spelling differs from their names ("transpot_...", "supplier_liefernaten",
// "Summe durchlaufzeit"): changing them would orphan values in saved diagrams.
const std::vector<BuiltInType>& built_in_table() {
    // Built once on first use and then shared. Field ids are unique only within their type:
    // "sonstiges" occurs in several, and "wartezeit" is both a field of "produktion" and a box
    // type of its own, so a field id needs its box type beside it.
    static const std::vector<BuiltInType> table = {
        {"ueberschrift",
         {{"ueberschrift", "Überschrift"}, {"unternehmen_bereich", "Unternehmen & Bereich"}}},
        {"kundelieferant",
         {{"unternehmensname", "Unternehmensname"},
          {"rolle_kunde_lieferant", "Rolle (Kunde/Lieferant)"},
          {"land_ort", "Land & Ort"},
          {"sonstiges", "Sonstiges"},
          {"kategoriebezeichnung", "Kategoriebezeichnung"}}},
        {"produktion",
         {{"prozessname_produktion", "Prozessname Produktion"},
          {"ziel_was_wozu", "Ziel (Was/Wozu)"},
          {"ort_position_station_anlage", "Ort/Position/Station/Anlage"},
          {"mitarbeiteranzahl", "Mitarbeiteranzahl"},
          {"max_zykluszeit", "max. Zykluszeit"},
          {"mittlere_zykluszeit", "mittlere Zykluszeit"},
          {"min_zykluszeit", "min. Zykluszeit"},
          {"arbeitszeit", "Arbeitszeit"},
          {"wartezeit", "Wartezeit"},
          {"stoerungszeit", "Störungszeit"},
          {"auslastung_oee", "Auslastung/OEE"},
          {"fehler_nacharbeit_ausschuss", "Fehler/Nacharbeit/Ausschuss"},
          {"material_bestand", "Material-Bestand"},
          {"material_bereitstellung", "Material-Bereitstellung"},
          {"material_bedarfsmeldung", "Material-Bedarfsmeldung"},
          {"werkzeuge_hilfsmittel", "Werkzeuge/Hilfsmittel"},
          {"sonstiges", "Sonstiges"},
          {"kategoriebezeichnung", "Kategoriebezeichnung"}}},
        {"logistik",
         {{"prozessname_logistik", "Prozessname Logistik"},
          {"ziel_was_wozu", "Ziel (Was/Wozu)"},
          {"ort_position_bereich_anlage", "Ort/Position/Bereich/Anlage"},
          {"mitarbeiteranzahl", "Mitarbeiteranzahl"},
          {"material_bestand", "Material-Bestand"},
          {"material_bereitstellung", "Material-Bereitstellung"},
          {"reichweite_liegezeit", "Reichweite/Liegezeit"},
          {"transpot_handling_intern", "Transport/Handling intern"},
          {"sonstiges", "Sonstiges"},
          {"kategoriebezeichnung", "Kategoriebezeichnung"}}},
        {"steuerung",
         {{"prozessname_steuerung", "Prozessname Steuerung"},
          {"ziel_was_wozu", "Ziel (Was/Wozu)"},
          {"trigger", "Trigger"},
          {"prozess_aktivität", "Prozess/Aktivität"},
          {"durchfuehrender", "Durchführender"},
          {"entscheider", "Entscheider"},
          {"software", "Software"},
          {"sonstiges", "Sonstiges"},
          {"kategoriebezeichnung", "Kategoriebezeichnung"}}},
        {"verwaltung",
         {{"prozessname_verwaltung", "Prozessname Verwaltung"},
          {"ziel_was_wozu", "Ziel (Was/Wozu)"},
          {"bereich_abteilung_team_wer", "Bereich/Abteilung/Team (Wer)"},
          {"anzahl_fähiger_mitarbeiter", "Anzahl fähiger Mitarbeiter"},
          {"trigger", "Trigger"},
          {"supplier_liefernaten", "Supplier/Lieferanten"},
          {"input", "Input"},
          {"prozess_aktivität", "Prozess/Aktivität"},
          {"output", "Output"},
          {"customer_kunden", "Customer/Kunden"},
          {"durchfuehrender", "Durchführender"},
          {"entscheider", "Entscheider"},
          {"entscheidungsfindungart", "Entscheidungsfindungart"},
          {"software", "Software"},
          {"arbeitszeit_fuer_1x", "Arbeitszeit für 1x"},
          {"dauer_fuer_1x", "Dauer für 1x"},
          {"haeufigkeit", "Häufigkeit"},
          {"sonstiges", "Sonstiges"},
          {"kategoriebezeichnung", "Kategoriebezeichnung"}}},
        {"problem",
         {{"problembeschreibung", "Problembeschreibung"},
          {"haeufigkeit", "Häufigkeit"},
          {"dauer", "Dauer"},
          {"folgen", "Folgen"},
          {"schlimmheit", "Schlimmheit"},
          {"verbesserungsvorschlag", "Verbesserungsvorschlag"},
          {"foto_nummern", "Foto-Nummern"},
          {"sonstiges", "Sonstiges"},
          {"kategoriebezeichnung", "Kategoriebezeichnung"}}},
        {"hinweis", {{"hinweis_frage", "Hinweis/Frage"}}},
        {"info",
         {{"email_letzter_ersteller", "Email letzter Ersteller"},
          {"datum_letzte_aenderung", "Datum letzte Änderung"},
          {"einheit_aller_zeitangaben", "Einheit aller Zeitangaben"},
          {"schichtzeiten", "Schichtzeiten"},
          {"summe_aller_mitarbeiter", "Summe aller Mitarbeiter"},
          {"summe_prozesszeiten", "Summe Prozesszeiten"},
          {"summe_wartezeiten", "Summe Wartezeiten"},
          {"Summe durchlaufzeit", "Durchlaufzeit (DLZ)"},
          {"sonstiges", "Sonstiges"}}},
        {"knotenpunkt", {}},
        {"schrittmacher", {}},
        {"zeitspreizung", {}},
        {"wartezeit", {}},
        {"engpass", {}},
        {"prioritaet", {}},
    };
    return table;
}

}  // namespace

// The keys are copied from the table once; the returned reference stays valid for the rest of the
// program. Types without fields are included.
const std::vector<std::string>& standard_box_types() {
    static const std::vector<std::string> types = [] {
        std::vector<std::string> out;
        for (const auto& t : built_in_table()) out.emplace_back(t.box_type);
        return out;
    }();
    return types;
}

// An exact, case-sensitive match against the key list.
bool is_standard_box_type(const std::string& box_type) {
    const auto& types = standard_box_types();
    return std::find(types.begin(), types.end(), box_type) != types.end();
}

// Builds a new map on each call, so a caller may change its result without affecting the table or
// later calls.
BoxFieldDefinitionsByType built_in_box_field_definitions() {
    BoxFieldDefinitionsByType out;
    for (const auto& t : built_in_table()) {
        FieldDefinitionList list;
        int pos = 0;
        for (const auto& [id, name] : t.fields) {
            FieldDefinition def;
            def.field_id = id;
            def.field_name = name;
            // In "logistik", "prozessname_logistik" gets position 0 and is primary, while
            // "ziel_was_wozu" gets 1 and is not. Both members are set for every field, whereas the
            // source members stay absent.
            def.is_primary = pos == 0;
            def.order_index = pos;
            list.push_back(std::move(def));
            ++pos;
        }
        // Types without fields get an entry too, with an empty list, so a lookup of any standard
        // type finds its key.
        out.insert_or_assign(t.box_type, std::move(list));
    }
    return out;
}

// The caller decides what counts as empty; this function does not look at the value and knows
// nothing of the placeholder text.
bool is_field_shown_in_box(const std::string& rule, bool value_is_empty, bool is_primary_field) {
    // These two rules hide the field even when it is primary or filled.
    if (rule == FIELD_VISIBILITY_EDITIEREN || rule == FIELD_VISIBILITY_EINRICHTEN) return false;
    // An empty primary field stays visible under this rule, an empty secondary one does not.
    if (rule == FIELD_VISIBILITY_WENN_GEFUELLT) return is_primary_field || !value_is_empty;
    return true;
}

// Not the reverse of the box rule: "editieren" is hidden in the box but listed here, and
// "einrichten" is hidden in both. An unknown or empty rule is shown in the box yet not listed
// here, because this check names what it accepts.
bool is_field_shown_in_edit_dialog(const std::string& rule) {
    return rule == FIELD_VISIBILITY_IMMER || rule == FIELD_VISIBILITY_WENN_GEFUELLT ||
           rule == FIELD_VISIBILITY_EDITIEREN;
}

// Tells the four defined values from any other stored text. The comparison is exact, so a
// different case or a spelling without the umlaut counts as unknown.
bool is_known_visibility_value(const std::string& value) {
    return value == FIELD_VISIBILITY_IMMER || value == FIELD_VISIBILITY_WENN_GEFUELLT ||
           value == FIELD_VISIBILITY_EDITIEREN || value == FIELD_VISIBILITY_EINRICHTEN;
}

// Strips only the six ASCII whitespace characters, so a no-break space stays. Blanks inside the
// text are kept.
std::string trim_field_text(const std::string& text) {
    const char* ws = " \t\n\r\f\v";
    auto first = text.find_first_not_of(ws);
    // Empty text and text of whitespace only end here, before the positions are used for
    // arithmetic.
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(ws);
    // For "  a b " the first kept character is at 2 and the last at 4, so three characters remain:
    // "a b".
    return text.substr(first, last - first + 1);
}

}  // namespace quom
