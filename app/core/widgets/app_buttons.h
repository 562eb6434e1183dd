#pragma once

#include "core/widgets/app_icons.h"

#include <QAbstractButton>
#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>

#include <optional>

// The three button kinds of the program. Each is a QAbstractButton: `clicked` is the press
// action, and a button without one is simply disabled by its owner (setEnabled(false)). The
// label is the accessible name.

// Enter presses the focused push or tool button, as Space does, everywhere in the program: Qt's
// own buttons take Enter only inside a QDialog, so a card's menu button, say, would pass it on to
// the card. Installed once on the application, for as long as `owner` lives.
void pressButtonsWithEnter(QObject *owner);

// Shared machinery: a painted button that can show a spinner while its action runs. While busy
// it is disabled, so a second press cannot start the action twice.
class PaintedButton : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaintedButton)

public:
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    // A line icon drawn in the label colour; a QIcon set with setIcon() is drawn as it is.
    void setIconKind(std::optional<AppIconKind> kind);

protected:
    explicit PaintedButton(const QString &label, QWidget *parent);
    void timerEvent(QTimerEvent *event) override;
    // Enter presses a focused button, as Space does.
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Paints the icon (or the spinner while busy) and the label centred in `rect`, laid out in
    // the button's direction.
    void paintContent(QPainter &p,
                      const QRectF &rect,
                      const QColor &color,
                      const QFont &font,
                      int iconSize,
                      int spinnerSize,
                      bool showIconSlot);
    bool isHovered() const { return m_hovered; }
    qint64 animationTime() const { return m_clock.elapsed(); }
    std::optional<AppIconKind> iconKind() const { return m_iconKind; }

private:
    bool m_busy = false;
    bool m_enabledBeforeBusy = true;
    bool m_hovered = false;
    std::optional<AppIconKind> m_iconKind;
    QBasicTimer m_spinTimer;
    QElapsedTimer m_clock;
};

// The main action of a form or page: full width, 48 high, filled with the theme's primary
// colour (deep green in the light theme, gold in the dark one), radius 12, bold label. On the
// dark sign-in form pane it is gold in both themes.
class GoldButton final : public PaintedButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GoldButton)

public:
    explicit GoldButton(const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the button paints the gold of the dark sign-in form pane it sits in.
    bool isOnDarkPane() const { return m_onDarkPane; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void followPane();

    bool m_onDarkPane = false;
};

// A secondary action: outlined in dark gold (1.5), dark-gold icon and label, radius 12, at least
// 44 by 44.
class OutlineBtn final : public PaintedButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutlineBtn)

public:
    explicit OutlineBtn(const QString &label,
                        std::optional<AppIconKind> icon = std::nullopt,
                        QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The confirming action of a dialog: a text button. With a colour its label is drawn in it at
// weight 800 (a red "Delete"); while busy it shows a 22 px spinner in that colour (dark gold
// without one) and takes no presses.
class DialogSaveButton final : public PaintedButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogSaveButton)

public:
    explicit DialogSaveButton(const QString &label,
                              std::optional<QColor> color = std::nullopt,
                              QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_color;
};
