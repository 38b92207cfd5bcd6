#pragma once

#include <QElapsedTimer>
#include <QFile>

namespace quom {

// Writes one line per input event of the drawing area to the file named by
// QUOM_TRACE_FRAMES: the event's kind, the milliseconds spent handling it and
// the milliseconds from its start to the end of the paint that followed
// ("-" when the next input event came first), e.g. "move 3.21 9.87".
// Without the variable nothing is timed and no file is touched.
class FrameTrace {
public:
    FrameTrace();
    ~FrameTrace();
    FrameTrace(const FrameTrace&) = delete;
    FrameTrace& operator=(const FrameTrace&) = delete;

    bool active() const { return file_.isOpen(); }
    void painted();

    // Times one input event from its construction to its end.
    class Event {
    public:
        Event(FrameTrace& trace, const char* kind);
        ~Event();
        Event(const Event&) = delete;
        Event& operator=(const Event&) = delete;

    private:
        FrameTrace& trace_;
        bool nested_;  // an event inside another's handling (a dialog's loop) is not timed
    };

private:
    void write_pending(const char* paint_ms);

    QFile file_;
    QElapsedTimer timer_;
    const char* kind_ = nullptr;  // the event waiting for its paint
    bool handling_ = false;
    double handled_ms_ = 0;
};

}  // namespace quom
