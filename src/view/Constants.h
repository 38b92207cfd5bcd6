#pragma once

// Module constants shared by every subsystem: sizes in logical units unless
// noted, colours as the drawing uses them.
namespace quom {

inline constexpr int GRID_SIZE = 20;
inline constexpr int TEXT_FONT_SIZE = 10;
inline constexpr double SNAP_PICK_RADIUS = 5;  // canvas units
inline constexpr double HANDLE_SIZE = 4;
inline constexpr double BOX_DEFAULT_WIDTH = 200, BOX_DEFAULT_HEIGHT = 100;
inline constexpr double RHOMB_DEFAULT_WIDTH = 80, RHOMB_DEFAULT_HEIGHT = 80;
inline constexpr double FRAME_DEFAULT_WIDTH = 240, FRAME_DEFAULT_HEIGHT = 140;
inline constexpr double SWIMLANE_DEFAULT_WIDTH = 60, SWIMLANE_DEFAULT_HEIGHT = 240;
inline constexpr double MEANDER_DEFAULT_WIDTH = 200, MEANDER_DEFAULT_HEIGHT = 20;
inline constexpr double MEANDER_SUM_DEFAULT_WIDTH = 200, MEANDER_SUM_DEFAULT_HEIGHT = 80;
inline constexpr double CONNECTOR_DEFAULT_WIDTH = 160, CONNECTOR_DEFAULT_HEIGHT = 40;
inline constexpr double CONNECTOR_CIRCLE_RADIUS = 25;
inline constexpr double BOXCONNECTOR_DOT_GAP = 3;  // space between the box connector's dots
inline constexpr double CONNECTOR_DASH = 5;        // dash and gap of push flows, at 100 %
inline constexpr double SYMBOL_SIZE_FACTOR = 1.8;

inline constexpr const char* COLOR_TEXT_1 = "#000000";
inline constexpr const char* COLOR_TEXT_2 = "#555555";
inline constexpr const char* COLOR_ELEMENT_HEADLINE = "#c4c4c4";
inline constexpr const char* COLOR_ELEMENT_CUSTOMER_SUPPLIER = "#c4c4c4";
inline constexpr const char* COLOR_ELEMENT_PRODUCTION = "#d8f5d0";
inline constexpr const char* COLOR_ELEMENT_LOGISTIC = "#cfe8ff";
inline constexpr const char* COLOR_ELEMENT_STEERING = "#fff7c7";
inline constexpr const char* COLOR_ELEMENT_ADMINISTRATION = "#ffe285";
inline constexpr const char* COLOR_ELEMENT_PROBLEM = "#ffd6e8";
inline constexpr const char* COLOR_ELEMENT_HINT = "#ffffff";
inline constexpr const char* COLOR_ELEMENT_INFORMATION = "#e6e6e6";
inline constexpr const char* COLOR_RHOMB_MATRIAL = "#cfe8ff";
inline constexpr const char* COLOR_RHOMB_INFORMATION = "#FFF7C7";
inline constexpr const char* COLOR_GRID = "#f2f2f2";
inline constexpr const char* COLOR_VERTICAL_LINES = "#6699ff";
inline constexpr const char* COLOR_BUTTON_FRAME = "#555555";
inline constexpr const char* COLOR_BOX_FRAME = "#969696";
inline constexpr const char* COLOR_CIRCLEBOX_RING = "#000000";
inline constexpr const char* COLOR_CIRCLEBOX_RING_FIX = "#969696";
inline constexpr const char* COLOR_FIXATION_RING = "#aaaaaa";
inline constexpr const char* COLOR_MATERIALCONNECTOR_LINES = "#969696";
inline constexpr const char* COLOR_INFOCONNECTOR_LINES = "#969696";
inline constexpr const char* COLOR_BOXCONNECTOR_LINES = "#aaaaaa";
inline constexpr const char* COLOR_CONNECTOR_CIRCLES = "#969696";
inline constexpr const char* COLOR_FRAME_LINES = "#808080";
inline constexpr const char* COLOR_FRAME_BOXES = "#E6E6E6";
inline constexpr const char* COLOR_MEANDER_LINES = "#333333";
inline constexpr const char* COLOR_MEANDER_BOXES = "#E6E6E6";
inline constexpr const char* COLOR_SWIMLANE_LINE = "#C4C4C4";
inline constexpr const char* COLOR_SWIMLANE_BOXLINE = "#C4C4C4";
inline constexpr const char* COLOR_SWIMLANE_BOX = "#C4C4C4";
inline constexpr const char* COLOR_SWIMLANE_HANDLELINE = "#808080";
inline constexpr const char* COLOR_SWIMLANE_HANDLE = "#E6E6E6";
inline constexpr const char* COLOR_PORTS = "#000000";
inline constexpr const char* COLOR_DOTS_BLACK = "#000000";
inline constexpr const char* COLOR_DOTS_GREEN = "#00aa00";
inline constexpr const char* COLOR_DOTS_RED = "#FF0000";
inline constexpr const char* COLOR_SELECTION = "#FF0000";

// Zoom limits and steps of the buttons and the wheel: tenths up to
// ZOOM_FINE_MAX, quarters above it.
inline constexpr double ZOOM_STEP = 0.1;
inline constexpr double ZOOM_COARSE_STEP = 0.25;
inline constexpr double ZOOM_MIN = 0.1;
inline constexpr double ZOOM_FINE_MAX = 1.5;
inline constexpr double ZOOM_MAX = 4.0;
inline constexpr double ZOOM_EPSILON = 0.000001;

// On screen a fixed marker's ring is green and thicker, as docked ends are
// green: exports keep COLOR_CIRCLEBOX_RING_FIX. The point a dragged marker
// would snap to is ringed in green too.
inline constexpr const char* COLOR_MARKER_RING_FIXED_ON_SCREEN = "#00aa00";
inline constexpr double MARKER_RING_FIXED_WIDTH = 2;
inline constexpr const char* COLOR_SNAP_POINT = "#00aa00";

}  // namespace quom
