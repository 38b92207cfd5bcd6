/*
 * Builds a fixed palette of light text on dark surfaces, so that tests need not depend on the
 * desktop's own theme.
 */
#pragma once

#include <QColor>
#include <QPalette>

namespace quom::test {

// A dark desktop palette as dark themes set it.
inline QPalette dark_palette() {
    QPalette p;
    const QColor window("#2b2b2b"), base("#1e1e1e"), text("#e6e6e6");
    // Without a colour group, setColor applies to active, inactive and disabled alike, so disabled
    // text is just as light.
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor("#3a3a3a"));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor("#3d6fb4"));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor("#9a9a9a"));
    return p;
}

}  // namespace quom::test
