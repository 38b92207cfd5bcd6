#pragma once

// The round symbol images of rhombs and connectors: key, file name and the
// thing each one shows. Both the resource generator (which draws the files)
// and the core loader (which reads them) take the list from here, so the two
// can never disagree about a name. Standard library only.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quom {

enum class SymbolColour { Blau, Gelb, Grau };

enum class SymbolFamily {
    Unklar,
    Verbinder,
    PushMaterial,
    PullMaterial,
    PushInfo,
    PullInfo,
    RhombMaterial,
    RhombInformation,
};

struct SymbolEntry {
    std::string key;        // "push_material_04"
    std::string file_name;  // "QUOM-Symbol rund Push-Material 04 LKW 256x256 blau.png"
    std::string name;       // "LKW": what the pictogram shows
    SymbolFamily family;
    int number;  // 0..17 within the numbered families, -1 for "unklar_*" and "verbinder"
    SymbolColour colour;
};

inline constexpr std::size_t SYMBOL_COUNT = 86;
inline constexpr int SYMBOL_MASTER_SIZE = 256;

inline constexpr std::array<std::string_view, 18> SYMBOL_NAMES_MATERIAL_FLOW = {
    "GLEICH",     "Schiff",     "Flugzeug",  "Zug",         "LKW",        "E-Trolly",
    "Stapler",    "Hubstabler", "Route",     "FTS",         "Haengebahn", "Foerderband",
    "Rollenband", "Roboterarm", "Hubameise", "Handwagen",   "Mensch",     "Humanoid",
};

inline constexpr std::array<std::string_view, 17> SYMBOL_NAMES_INFO_FLOW = {
    "GLEICH",         "IT-Verbindung",      "Email",           "Zettel",
    "Telefon",        "Messenger",          "OneNote-Teams",   "Excel",
    "Meeting",        "Go&See",             "Plantafel Heijunka", "Kanban-Objekt",
    "Signal-Kanban",  "Produktions-Kanban", "Entnahme-Kanban", "Kanban-Kasten",
    "Kanban-Buendelung",
};

inline constexpr std::array<std::string_view, 8> SYMBOL_NAMES_RHOMB_MATERIAL = {
    "GLEICH", "Lager", "Supermarkt", "Puffer", "Ablage", "Kommissionieren", "Auspacken", "Einpacken",
};

inline constexpr std::array<std::string_view, 4> SYMBOL_NAMES_RHOMB_INFORMATION = {
    "GLEICH", "Kanban-Kasten", "Kanban-Buendelung", "Plantafel Heijunka",
};

inline std::string_view symbol_colour_name(SymbolColour colour) {
    switch (colour) {
        case SymbolColour::Blau: return "blau";
        case SymbolColour::Gelb: return "gelb";
        case SymbolColour::Grau: return "grau";
    }
    return "grau";
}

namespace symbol_catalog_detail {

inline std::string two_digits(int n) {
    std::string s = std::to_string(n);
    return n < 10 ? "0" + s : s;
}

template <std::size_t N>
void add_numbered(std::vector<SymbolEntry>& out, SymbolFamily family, std::string_view key_prefix,
                  std::string_view file_family, SymbolColour colour,
                  const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        const int n = static_cast<int>(i);
        const std::string nn = two_digits(n);
        std::string name(names[i]);
        std::string file = "QUOM-Symbol rund " + std::string(file_family) + " " + nn + " " + name +
                           " 256x256 " + std::string(symbol_colour_name(colour)) + ".png";
        out.push_back({std::string(key_prefix) + nn, std::move(file), std::move(name), family, n, colour});
    }
}

inline std::vector<SymbolEntry> build() {
    std::vector<SymbolEntry> out;
    out.reserve(SYMBOL_COUNT);
    out.push_back({"unklar_blau", "QUOM-Symbol rund UNKLAR 256x256 blau.png", "UNKLAR",
                   SymbolFamily::Unklar, -1, SymbolColour::Blau});
    out.push_back({"unklar_gelb", "QUOM-Symbol rund UNKLAR 256x256 gelb.png", "UNKLAR",
                   SymbolFamily::Unklar, -1, SymbolColour::Gelb});
    out.push_back({"unklar_grau", "QUOM-Symbol rund UNKLAR 256x256 grau.png", "UNKLAR",
                   SymbolFamily::Unklar, -1, SymbolColour::Grau});
    add_numbered(out, SymbolFamily::PushMaterial, "push_material_", "Push-Material", SymbolColour::Blau,
                 SYMBOL_NAMES_MATERIAL_FLOW);
    add_numbered(out, SymbolFamily::PullMaterial, "pull_material_", "Pull-Material", SymbolColour::Blau,
                 SYMBOL_NAMES_MATERIAL_FLOW);
    add_numbered(out, SymbolFamily::PushInfo, "push_info_", "Push-Info", SymbolColour::Gelb,
                 SYMBOL_NAMES_INFO_FLOW);
    add_numbered(out, SymbolFamily::PullInfo, "pull_info_", "Pull-Info", SymbolColour::Gelb,
                 SYMBOL_NAMES_INFO_FLOW);
    out.push_back({"verbinder", "QUOM-Symbol rund Verbinder einfach 256x256 grau.png", "Verbinder einfach",
                   SymbolFamily::Verbinder, -1, SymbolColour::Grau});
    add_numbered(out, SymbolFamily::RhombMaterial, "rhomb_material_", "Material-Raute", SymbolColour::Blau,
                 SYMBOL_NAMES_RHOMB_MATERIAL);
    add_numbered(out, SymbolFamily::RhombInformation, "rhomb_information_", "Information-Raute",
                 SymbolColour::Gelb, SYMBOL_NAMES_RHOMB_INFORMATION);
    return out;
}

}  // namespace symbol_catalog_detail

// All symbols in loading order: the three "unklar" keys, push material, pull
// material, push info and pull info in number order, "verbinder", then the
// material and information rhomb keys.
inline const std::vector<SymbolEntry>& symbol_catalog() {
    static const std::vector<SymbolEntry> catalog = symbol_catalog_detail::build();
    return catalog;
}

// The entry of a key, or null when the key is not a symbol key.
inline const SymbolEntry* find_symbol(std::string_view key) {
    for (const SymbolEntry& e : symbol_catalog())
        if (e.key == key) return &e;
    return nullptr;
}

}  // namespace quom
