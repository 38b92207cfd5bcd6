#include "app/FrameTrace.h"

#include <algorithm>
#include <cstdio>

namespace quom {

FrameTrace::FrameTrace() {
    const QString path = qEnvironmentVariable("QUOM_TRACE_FRAMES");
    if (path.isEmpty()) return;
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        std::fprintf(stderr, "QUOM_TRACE_FRAMES: cannot open %s\n", qPrintable(path));
}

FrameTrace::~FrameTrace() { write_pending("-"); }

void FrameTrace::write_pending(const char* paint_ms) {
    if (!kind_) return;
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%s %.2f %s\n", kind_, handled_ms_, paint_ms);
    file_.write(line, std::min<qint64>(n, sizeof line - 1));
    // Flushed at once: a script may read the file while the program runs, or kill it.
    file_.flush();
    kind_ = nullptr;
}

void FrameTrace::painted() {
    // A paint inside the handling (a dialog's event loop) is not the one that shows its result.
    if (!kind_ || handling_) return;
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.2f", timer_.nsecsElapsed() / 1e6);
    write_pending(ms);
}

FrameTrace::Event::Event(FrameTrace& trace, const char* kind) : trace_(trace), nested_(trace.handling_) {
    if (!trace_.active() || nested_) return;
    trace_.write_pending("-");
    trace_.kind_ = kind;
    trace_.handling_ = true;
    trace_.timer_.start();
}

FrameTrace::Event::~Event() {
    if (!trace_.active() || nested_) return;
    trace_.handled_ms_ = trace_.timer_.nsecsElapsed() / 1e6;
    trace_.handling_ = false;
}

}  // namespace quom
