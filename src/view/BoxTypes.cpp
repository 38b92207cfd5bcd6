/*
 * Answers questions about a box type from its key string. Display name, colour and width come from
 * one static table that find_box_type scans, and a width of 0 there makes a type a circlebox. The
 * marker test and the look of a circlebox go through box_kind instead, so the table and that
 * mapping have to agree on the keys.
 */
#include "view/BoxTypes.h"

#include "document/Kinds.h"
#include "view/Constants.h"

#include <algorithm>

namespace quom {

const std::vector<BoxTypeInfo>& box_types() {
    // Built on the first call and kept to the end of the program, so pointers from find_box_type
    // stay valid.
    static const std::vector<BoxTypeInfo> types = {
        {"ueberschrift", "Wertstrom-Überschrift", COLOR_ELEMENT_HEADLINE, 400},
        {"kundelieferant", "Kunde/Lieferant", COLOR_ELEMENT_CUSTOMER_SUPPLIER, 200},
        {"produktion", "Produktion", COLOR_ELEMENT_PRODUCTION, 200},
        {"logistik", "Logistik", COLOR_ELEMENT_LOGISTIC, 200},
        {"steuerung", "Steuerung", COLOR_ELEMENT_STEERING, 160},
        {"verwaltung", "Verwaltung", COLOR_ELEMENT_ADMINISTRATION, 200},
        {"problem", "Problem", COLOR_ELEMENT_PROBLEM, 160},
        {"hinweis", "Hinweis/Frage", COLOR_ELEMENT_HINT, 160},
        {"info", "Wertstrom-Informationen", COLOR_ELEMENT_INFORMATION, 200},
        {"knotenpunkt", "Knotenpunkt", "#ffffff", 0},
        {"schrittmacher", "Schrittmacher (S-Stempel)", "#ffffff", 0},
        {"zeitspreizung", "Zeitspreizung (Z-Stempel)", "#ffffff", 0},
        {"wartezeit", "Wartezeit (W-Stempel)", "#ffffff", 0},
        {"engpass", "Engpass (E-Stempel)", "#ffffff", 0},
        {"prioritaet", "Priorität (P-Stempel)", "#ffffff", 0},
    };
    return types;
}

const BoxTypeInfo* find_box_type(const std::string& key) {
    for (const auto& t : box_types())
        if (key == t.key) return &t;
    return nullptr;
}

// An unknown key gives false, like a type with a width: "knotenpunkt" (0) is true, "info" (200) is
// false.
bool is_circlebox_type(const std::string& key) {
    const BoxTypeInfo* t = find_box_type(key);
    return t && t->width == 0;
}

bool is_marker_type(const std::string& key) { return is_marker(box_kind(key)); }

std::string box_type_display_name(const std::string& key) {
    const BoxTypeInfo* t = find_box_type(key);
    return t ? t->display_name : key;
}

// The cast drops the fraction before the lower limit applies: zoom 0.25 gives 2.5, then 2, then 3.
int normal_text_size(double zoom) { return std::max(3, static_cast<int>(TEXT_FONT_SIZE * zoom)); }
int small_text_size(double zoom) { return std::max(3, static_cast<int>((TEXT_FONT_SIZE - 3) * zoom)); }

CircleboxLook circlebox_look(const std::string& type) {
    switch (box_kind(type)) {
    case BoxKind::Pacemaker: return {"S", "#FFFF66"};
    case BoxKind::TimeSpread: return {"Z", "#F6C6AD"};
    case BoxKind::WaitingTime: return {"W", "#F1A077"};
    case BoxKind::Bottleneck: return {"E", "#E59EDD"};
    case BoxKind::Priority: return {"P", "#FF6D6D"};
    default: return {"", "#E6E6E6"};
    }
}

}  // namespace quom
