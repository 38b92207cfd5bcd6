#pragma once

#include "persistence/DocumentJson.h"
#include "session/ValueStreamTool.h"

#include <string>

// The example map and a copy of it with box 6 moved 40 to the right, box 7's
// mean cycle time "55 s" retexted to "45 s", box 1 (the heading) deleted and
// box 12 ("Lackieren", a copy of box 5 at y 1100) added: what a comparison
// of the two has to find.
namespace quom::test {

// Writes the copy to `path` through `tool`, which is left with the copy open.
inline bool open_changed_example_copy(ValueStreamTool& tool, const std::string& example, const std::string& path) {
    if (!tool.open_path(example)) return false;
    Document d = tool.document();
    BoxData added;
    for (BoxData& b : d.boxes) {
        if (b.id == 5) added = b;
        if (b.id == 6) b.log_x += 40;
        if (b.id == 7) {
            b.field_values.insert_or_assign("mittlere_zykluszeit", "45 s");
            b.data.insert_or_assign("mittlere Zykluszeit", "45 s");
        }
    }
    added.id = 12;
    added.log_y = 1100;
    added.field_values.insert_or_assign("prozessname_produktion", "Lackieren");
    added.data.insert_or_assign("Prozessname Produktion", "Lackieren");
    d.boxes.push_back(added);
    d.boxes.erase(d.boxes.begin());  // box 1
    if (save_document(d, tool.document_meta(), path)) return false;
    if (!tool.open_path(path)) return false;
    tool.reset_history();
    return true;
}

}  // namespace quom::test
