#include "core/widgets/modal_layer.h"

#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_spinner.h"
#include "core/widgets/paragraph_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int windowMargin = 24;
constexpr int sheetMaxWidth = 640;
constexpr qreal dialogRadius = 28;

bool isInside(const QWidget *widget, const QWidget *container)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == container)
            return true;
    }
    return false;
}

// A dialog is a panel inside the window, so Qt would call it a plain client area; screen
// readers announce a dialog, with its title, when it is one.
QAccessibleInterface *dialogFactory(const QString &, QObject *object)
{
    if (auto *dialog = qobject_cast<ModalDialog *>(object))
        return new QAccessibleWidget(dialog, QAccessible::Dialog);
    return nullptr;
}

void installDialogFactory()
{
    QAccessible::installFactory(dialogFactory);
}
Q_COREAPP_STARTUP_FUNCTION(installDialogFactory)

bool takesTabFocus(const QWidget *w, const QWidget *panel)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(panel)
           && !w->focusProxy();
}
} // namespace

// The darkened layer over the whole window that carries one dialog.
class ModalBarrier final : public QWidget
{
public:
    explicit ModalBarrier(QWidget *window)
        : QWidget(window)
    {
        setObjectName(u"modalBarrier"_s);
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::NoFocus);
        hide();
        window->installEventFilter(this);
        // Keys meant for the window (its shortcuts, the router's back keys) reach the dialog
        // first, wherever the focus happens to be in the window.
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            keepFocusInside(now);
        });
    }

    ModalDialog *dialog = nullptr;

    void cover()
    {
        if (QWidget *window = parentWidget())
            setGeometry(window->rect());
        placePanel();
    }

    void placePanel()
    {
        if (!dialog)
            return;
        const bool sheet = dialog->options().placement == ModalPlacement::BottomSheet;
        const int w = dialog->panelWidth(width());
        int h = dialog->hasHeightForWidth() ? dialog->heightForWidth(w)
                                            : dialog->sizeHint().height();
        h = qMax(h, dialog->minimumSizeHint().height());
        const int maxHeight = height() - (sheet ? windowMargin * 2 : windowMargin * 2);
        h = qMin(h, qMax(120, maxHeight));
        const int x = (width() - w) / 2;
        const int y = sheet ? height() - h : (height() - h) / 2;
        dialog->setGeometry(x, y, w, h);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
            && holdsKeysOf(watched)) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (event->type() == QEvent::ShortcutOverride) {
                // No shortcut of the window fires under an open dialog; the key goes on as a
                // key press to the focused control.
                event->accept();
                return false;
            }
            // Inside the dialog the key goes the usual way up to this barrier (a dialog may take
            // Esc itself on the way); sent anywhere else in the window, it is the dialog's.
            if (isBackKey(key) && !isInside(static_cast<QWidget *>(watched), dialog)) {
                dialog->escapePressed();
                return true;
            }
        }
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            cover();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppPalette::withOpacity(AppPalette::black, 0.54));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressOutside = event->button() == Qt::LeftButton;
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (m_pressOutside && dialog && rect().contains(event->position().toPoint()))
            dialog->barrierClicked();
        m_pressOutside = false;
    }

    void wheelEvent(QWheelEvent *event) override { event->accept(); }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Nothing typed in a dialog reaches the page beneath it.
        event->accept();
        if (isBackKey(event) && dialog)
            dialog->escapePressed();
    }

private:
    static bool isBackKey(const QKeyEvent *key)
    {
        return key->key() == Qt::Key_Escape || key->key() == Qt::Key_Back
               || (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier);
    }

    // Whether a key sent to `watched` is this dialog's to take: the dialog is the topmost one
    // open over the window the key was sent in. Popups (menus, drop-downs) are windows of their
    // own and take their keys first.
    bool holdsKeysOf(QObject *watched) const
    {
        if (!dialog || dialog->isFinished() || !isVisible() || !watched->isWidgetType())
            return false;
        const QWidget *target = static_cast<QWidget *>(watched);
        return target->window() == window() && isTopmost();
    }

    bool isTopmost() const
    {
        const QWidget *window = parentWidget();
        return window && ModalDialog::topmost(window) == dialog;
    }

    void keepFocusInside(QWidget *now)
    {
        if (!now || !dialog || !isVisible() || dialog->isFinished() || !isTopmost())
            return;
        if (now->window() != window() || isInside(now, this))
            return;
        // The flash card may take a click; everything else beneath the barrier may not.
        for (const QWidget *w = now; w; w = w->parentWidget()) {
            if (qobject_cast<const AppFlash *>(w))
                return;
        }
        QTimer::singleShot(0, dialog, [d = QPointer<ModalDialog>(dialog)] {
            if (d)
                d->focusFirst();
        });
    }

    bool m_pressOutside = false;
};

// ---------------------------------------------------------------------------------------------

namespace {
ModalBarrier *makeBarrier(QWidget *anchor)
{
    Q_ASSERT(anchor);
    return new ModalBarrier(anchor->window());
}
} // namespace

ModalDialog::ModalDialog(QWidget *anchor, const ModalOptions &options)
    : QWidget(makeBarrier(anchor))
    , m_options(options)
    , m_anchor(anchor)
    , m_barrier(static_cast<ModalBarrier *>(parentWidget()))
    , m_title(new QLabel(this))
    , m_content(new QVBoxLayout)
    , m_actions(new QHBoxLayout)
{
    setObjectName(u"modalDialog"_s);
    m_barrier->dialog = this;
    // A click on the panel is not a click on the barrier behind it.
    setAttribute(Qt::WA_NoMousePropagation);

    const AppTheme::Dialogs &d = AppTheme::current().dialogs;
    auto *column = new QVBoxLayout(this);
    const bool sheet = options.placement == ModalPlacement::BottomSheet;
    column->setContentsMargins(24, sheet ? 16 : 24, 24, sheet ? 20 : 18);
    column->setSpacing(16);
    m_title->setObjectName(u"dialogTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(AppFont::cairo(d.titlePx, d.titleWeight));
    setTextRole(m_title, TextRole::Body);
    m_title->hide();
    column->addWidget(m_title);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(12);
    column->addLayout(m_content, 1);
    m_actions->setContentsMargins(0, 4, 0, 0);
    m_actions->setSpacing(8);
    m_actions->addStretch(1);
    column->addLayout(m_actions);

    // The page that opened the dialog is gone: nobody is left to save or to read the result.
    connect(anchor, &QObject::destroyed, this, [this] {
        // The anchor is half destroyed here: nothing may touch it, not even to give it focus.
        m_anchor = nullptr;
        finish(Rejected);
    });
}

ModalDialog::~ModalDialog()
{
    if (!m_finished) {
        m_finished = true;
        Q_EMIT finished(m_result);
    }
}

void ModalDialog::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    setAccessibleName(title);
}

ParagraphLabel *ModalDialog::addMessage(const QString &text)
{
    const AppTheme::Dialogs &d = AppTheme::current().dialogs;
    auto *label = new ParagraphLabel(text, this);
    label->setObjectName(u"dialogMessage"_s);
    label->setFont(AppFont::cairo(d.contentPx, 500));
    label->setLineHeight(d.contentLineHeight);
    label->setTextRole(TextRole::Muted);
    m_content->addWidget(label);
    return label;
}

QPushButton *ModalDialog::addCancelButton(const QString &label)
{
    auto *button = new QPushButton(label, this);
    button->setObjectName(u"dialogCancel"_s);
    button->setFont(AppFont::cairo(14, 600));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, &ModalDialog::reject);
    connect(this, &ModalDialog::savingChanged, button, [button](bool saving) {
        button->setEnabled(!saving);
    });
    addAction(button);
    return button;
}

void ModalDialog::addAction(QWidget *button)
{
    button->setParent(this);
    m_actions->addWidget(button);
}

void ModalDialog::open()
{
    if (m_opened || m_finished)
        return;
    m_opened = true;
    m_barrier->cover();
    m_barrier->show();
    m_barrier->raise();
    // The flash stays above every layer.
    if (AppFlash *flash = AppFlash::current(m_barrier->parentWidget()))
        flash->raise();
    focusFirst();
}

QCoro::Task<int> ModalDialog::exec()
{
    open();
    co_return co_await finishedResult();
}

ModalDialog::ResultAwaiter ModalDialog::finishedResult()
{
    return ResultAwaiter{this};
}

bool ModalDialog::ResultAwaiter::await_ready() noexcept
{
    if (!dialog) {
        value = Rejected;
        return true;
    }
    if (dialog->isFinished()) {
        value = dialog->result();
        return true;
    }
    return false;
}

void ModalDialog::ResultAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    // The dialog may be destroyed in the middle of this (its destructor emits finished), so the
    // waiter resumes from the event loop, never from inside the dialog.
    QObject::connect(
        dialog.data(),
        &ModalDialog::finished,
        qApp,
        [this, handle](int result) {
            value = result;
            QTimer::singleShot(0, qApp, [handle] { handle.resume(); });
        },
        Qt::SingleShotConnection);
}

void ModalDialog::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged(saving);
}

void ModalDialog::done(int result)
{
    finish(result);
}

void ModalDialog::reject()
{
    if (m_saving)
        return;
    finish(Rejected);
}

void ModalDialog::finish(int result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_result = result;
    // Hidden and disabled at once, so that nothing (a late flash, a click) comes from it any more.
    m_barrier->hide();
    m_barrier->setEnabled(false);
    if (m_anchor && m_anchor->isVisible() && m_anchor->window() == m_barrier->window()) {
        if (ModalDialog *below = topmost(m_barrier->parentWidget()))
            below->focusFirst();
        else
            m_anchor->setFocus(Qt::OtherFocusReason);
    }
    Q_EMIT finished(result);
    if (result == Accepted)
        Q_EMIT accepted();
    else if (result == Rejected)
        Q_EMIT rejected();
    m_barrier->deleteLater();
}

void ModalDialog::barrierClicked()
{
    if (m_options.outsideTap == OutsideTap::Cancel)
        reject();
}

void ModalDialog::escapePressed()
{
    // reject() refuses while saving.
    if (m_options.outsideTap == OutsideTap::Cancel || m_options.escapeKey == EscapeKey::Cancel)
        reject();
}

int ModalDialog::panelWidth(int windowWidth) const
{
    const bool sheet = m_options.placement == ModalPlacement::BottomSheet;
    const int maxWidth = sheet ? qMin(sheetMaxWidth, m_options.maxWidth) : m_options.maxWidth;
    const int available = sheet ? windowWidth : windowWidth - 2 * windowMargin;
    return qMax(200, qMin(maxWidth, available));
}

ModalDialog *ModalDialog::topmost(const QWidget *window)
{
    if (!window)
        return nullptr;
    // Children are kept in stacking order; the last open barrier is on top.
    const QObjectList &children = window->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        const auto *barrier = dynamic_cast<const ModalBarrier *>(*it);
        if (barrier && barrier->dialog && barrier->isVisible() && !barrier->dialog->isFinished())
            return barrier->dialog;
    }
    return nullptr;
}

void ModalDialog::focusFirst()
{
    if (m_initialFocus && isInside(m_initialFocus, this) && takesTabFocus(m_initialFocus, this)) {
        m_initialFocus->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isInside(w, this) && takesTabFocus(w, this)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

bool ModalDialog::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab go round the dialog's own controls only.
    QList<QWidget *> chain;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isInside(w, this) && takesTabFocus(w, this))
            chain.append(w);
    }
    if (chain.isEmpty())
        return true;
    qsizetype at = chain.indexOf(QApplication::focusWidget());
    if (at < 0) {
        // The editor inside a field proxies the field's focus.
        for (qsizetype i = 0; i < chain.size(); ++i) {
            if (isInside(QApplication::focusWidget(), chain[i]))
                at = i;
        }
    }
    const qsizetype count = chain.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool ModalDialog::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The layout has taken the request in by now, so the panel takes its new size before the
    // paint that is already queued: later, it would show one frame at the old size first.
    if (event->type() == QEvent::LayoutRequest)
        m_barrier->placePanel();
    return handled;
}

void ModalDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    if (m_options.placement == ModalPlacement::BottomSheet) {
        // Rounded at the top only; the bottom edge meets the window's.
        shape.addRoundedRect(r.adjusted(0, 0, 0, dialogRadius), dialogRadius, dialogRadius);
    } else {
        shape.addRoundedRect(r, dialogRadius, dialogRadius);
    }
    p.fillPath(shape, AppTheme::current().dialogs.background);
    if (m_options.placement == ModalPlacement::BottomSheet) {
        QColor handle = AppTheme::current().fgMuted();
        handle.setAlphaF(0.4f);
        p.setPen(Qt::NoPen);
        p.setBrush(handle);
        p.drawRoundedRect(QRectF(r.center().x() - 16, 8, 32, 4), 2, 2);
    }
}

// ---------------------------------------------------------------------------------------------

QCoro::Task<bool> confirmAction(QWidget *anchor, ConfirmOptions options)
{
    auto *dialog = new ModalDialog(anchor, {.outsideTap = options.outsideTap, .maxWidth = 420});
    dialog->setObjectName(u"confirmDialog"_s);
    dialog->setTitle(options.title);
    if (!options.message.isEmpty())
        dialog->addMessage(options.message);
    dialog->addCancelButton(options.cancelLabel);
    std::optional<QColor> color;
    if (options.destructive)
        color = QColor::fromRgba(AppPalette::red);
    auto *confirm = dialog->addActionButton(new DialogSaveButton(options.confirmLabel, color));
    confirm->setObjectName(u"dialogConfirm"_s);
    QObject::connect(confirm, &QAbstractButton::clicked, dialog, &ModalDialog::accept);
    const int result = co_await dialog->exec();
    co_return result == ModalDialog::Accepted;
}

// ---------------------------------------------------------------------------------------------

BlockingProgress::BlockingProgress(QWidget *page, const QString &text)
{
    auto *dialog = new ModalDialog(page, {.outsideTap = OutsideTap::Ignore, .maxWidth = 360});
    dialog->setObjectName(u"progressDialog"_s);
    dialog->setAccessibleName(text);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    auto *spinner = new AppSpinner(28, 3, dialog);
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    auto *label = new QLabel(text, dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(AppFont::cairo(15, 600));
    setTextRole(label, TextRole::Body);
    row->addWidget(label, 1, Qt::AlignVCenter);
    dialog->contentLayout()->addLayout(row);
    // Saving from the start: nothing the user does closes it.
    dialog->setSaving(true);
    dialog->open();
    m_dialog = dialog;
}

BlockingProgress::~BlockingProgress()
{
    close();
}

void BlockingProgress::close()
{
    if (m_dialog)
        m_dialog->done(ModalDialog::Rejected);
    m_dialog.clear();
}
