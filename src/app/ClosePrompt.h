#pragma once

#include "platform/Platform.h"

class QWidget;

namespace quom {

// "Wertstrom speichern?": Ja / Nein / Abbrechen; Return is "Ja", Escape and
// the title bar's close are "Abbrechen".
Answer run_close_prompt(QWidget* main_window,
                        const char* text = "Möchten Sie den aktuellen Wertstrom\nnoch vor dem Beenden speichern?");

}  // namespace quom
