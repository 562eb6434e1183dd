#pragma once

#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <exception>
#include <optional>

class ApiException;
class QTimer;

// The kinds of flash, each with its colour, icon and title.
enum class FlashKind { Success, Error, Warning, Offline, Info };

// The user text of a failure: its text form, trimmed, without a leading "Exception: ",
// "ApiException: " and "Error: " (each removed once, in that order). A text is returned as it is.
// A reply of the wrong shape (code "format", or a ModelFormatError) gives the general failure
// text in the program's language.
QString appErrorMessage(const QString &error);
QString appErrorMessage(const ApiException &error);
QString appErrorMessage(const std::exception &error);
QString appErrorMessage(const std::exception_ptr &error);

// The kind a failure is shown as when the caller does not say: the offline code, then the HTTP
// status (401 and 403 error, 422 warning), then words of the message (connection words: offline;
// input words: warning), else error.
FlashKind inferFlashKind(const QString &error);
FlashKind inferFlashKind(const ApiException &error);
FlashKind inferFlashKind(const std::exception &error);
FlashKind inferFlashKind(const std::exception_ptr &error);

// The floating card of a flash. There is at most one per window: a new flash dismisses the one
// showing (with its exit animation) and appears once it has gone. It lives in the window, not in
// the page that raised it, so it stays while the user moves to another page. It closes by itself
// after its duration (2.4 s for success, 3.8 s for the rest) or when swiped sideways.
class AppFlash final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppFlash)

public:
    FlashKind kind() const { return m_kind; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    // A short success shows the message alone; a message equal to the title shows it once.
    bool isCompact() const { return m_compact; }
    bool showsTitle() const;
    int durationMs() const;
    bool isDismissing() const { return m_dismissing; }

    // Starts the exit; the card deletes itself when it has gone.
    void dismiss();

    // The card of `window` that is showing or waiting to show; null when there is none.
    static AppFlash *current(const QWidget *window);

    // Fixed titles of each kind, in Arabic or English.
    static QString titleFor(FlashKind kind, bool arabic);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // The card has gone (timed out, dismissed or swiped away).
    void gone();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend AppFlash *showAppFlash(QWidget *, const QString &, std::optional<FlashKind>);

    AppFlash(QWidget *window, FlashKind kind, const QString &message);
    void appear();
    void place();
    qreal cardHeight(qreal width) const;

    FlashKind m_kind = FlashKind::Error;
    QString m_title;
    QString m_message;
    bool m_compact = false;
    bool m_dismissing = false;
    bool m_shown = false;
    qreal m_opacity = 0;
    qreal m_lift = 0;       // entry slide, in pixels
    qreal m_dragOffset = 0; // sideways swipe, in pixels
    std::optional<QPointF> m_dragStart;
    QTimer *m_timer = nullptr;
    QVariantAnimation m_fade;
};

// Shows a flash in the window of `context` and returns its card, or null when `context` is gone,
// its window is not shown, or it has just been closed (hidden and disabled, as the router and the
// modal layer leave a page or dialog they close). With no kind given it is
// inferred from the failure; a caller that shows a text of the string table whose kind it knows
// passes that kind.
//
//     catch (const ApiException &e) { showAppFlash(this, e); }
//     catch (const std::exception &) { showAppFlash(this, std::current_exception()); }
AppFlash *showAppFlash(QWidget *context,
                       const QString &error,
                       std::optional<FlashKind> kind = std::nullopt);
AppFlash *showAppFlash(QWidget *context,
                       const ApiException &error,
                       std::optional<FlashKind> kind = std::nullopt);
AppFlash *showAppFlash(QWidget *context,
                       const std::exception &error,
                       std::optional<FlashKind> kind = std::nullopt);
AppFlash *showAppFlash(QWidget *context,
                       const std::exception_ptr &error,
                       std::optional<FlashKind> kind = std::nullopt);
AppFlash *showAppSuccess(QWidget *context, const QString &message);
