#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The handful of line icons the shared components draw themselves (flash kinds, the password
// eye, the empty folder, picker arrows, chip marks). Drawn as paths on a 24-unit grid, so they
// stay sharp at any size and take any colour.
enum class AppIconKind {
    CheckCircle,
    ErrorCircle,
    WarningTriangle,
    Offline,
    InfoCircle,
    Eye,
    EyeOff,
    FolderOpen,
    ChevronStart, // points towards the start of the line: left, or right when mirrored
    ChevronEnd,
    ChevronDown,
    Close,
    Check,
    Calendar,
    Clock,
    Bell,
};

// Paints the icon into `rect` (kept square, centred). With `mirrored` the drawing is flipped
// horizontally, for arrows in a right-to-left layout.
void paintAppIcon(QPainter &painter,
                  AppIconKind kind,
                  const QRectF &rect,
                  const QColor &color,
                  bool mirrored = false);

// The icon as a QIcon for buttons, drawn at `size` logical pixels (and at twice that for
// high-density screens).
QIcon appIcon(AppIconKind kind, const QColor &color, int size = 24, bool mirrored = false);
