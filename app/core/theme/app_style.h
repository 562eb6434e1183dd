#pragma once

#include <QProxyStyle>

// The program's widget style: Fusion, which draws every stock control from the palette the same
// on every platform, with the reading direction of labels held to the interface.
//
// A QLabel lays its text out in the direction of the text's first strong letter. A line that
// mixes the two scripts then turns around when it happens to start with the other one (the full
// stop of "أحمد, Smile Clinic." lands on the left in the English interface), and a Latin line in
// the Arabic interface hugs the left edge. Here a label's text takes the direction of the label,
// which follows the interface's language unless a widget sets its own; a text without any letter
// (a number, a telephone number, a date or a time) keeps reading left to right, as such texts
// read in both languages, but stands at the label's start. The text itself is untouched: no
// marks are added, so what a label holds, its accessible name and its size stay as they were.
class AppStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppStyle)

public:
    AppStyle();

    void drawItemText(QPainter *painter,
                      const QRect &rect,
                      int flags,
                      const QPalette &palette,
                      bool enabled,
                      const QString &text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;

    // The direction `text` is laid out in, in a line whose base direction is `direction`.
    static Qt::LayoutDirection textDirection(const QString &text, Qt::LayoutDirection direction);
    // The flags a one-line label of the program draws `text` with, in a widget of `direction`:
    // at the leading side, centred on the height, read in the text's own direction.
    static int lineFlags(const QString &text, Qt::LayoutDirection direction);
};
