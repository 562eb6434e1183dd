#pragma once

#include <QCoroTask>
#include <QHBoxLayout>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <coroutine>
#include <optional>

class QLabel;
class QPushButton;
class ParagraphLabel;
class ModalBarrier;

// What a click on the barrier outside a dialog does.
enum class OutsideTap {
    Cancel, // filter dialogs, delete confirmations, the medication alert, bottom sheets
    Ignore, // edit dialogs, confirmations that run their request inside, progress dialogs
};

// What Esc (and the other back keys) do: by default what a click outside does; an edit dialog
// that a stray click must not close still closes on Esc while it is not saving.
enum class EscapeKey {
    AsOutsideTap,
    Cancel, // the money dialogs
};

enum class ModalPlacement { Centre, BottomSheet };

struct ModalOptions
{
    OutsideTap outsideTap = OutsideTap::Ignore;
    ModalPlacement placement = ModalPlacement::Centre;
    int maxWidth = 520;
    EscapeKey escapeKey = EscapeKey::AsOutsideTap;
};

// A dialog in the window (a dialog to screen readers, named by its title): a barrier darkens the
// whole window and takes every click and key, and
// the panel sits on it, centred (or at the bottom, as a sheet). It belongs to the window, not to
// the page, so it is not clipped by the page's layout; but it closes, as cancelled, when the
// widget that opened it (the anchor, normally the page) is destroyed.
//
//     auto *dialog = new ModalDialog(this, {.outsideTap = OutsideTap::Ignore});
//     dialog->setTitle(s(u"addPayment"));
//     dialog->contentLayout()->addWidget(amountField);
//     dialog->addCancelButton(s(u"cancel"));
//     auto *save = dialog->addActionButton(new DialogSaveButton(s(u"save")));
//     connect(save, &QAbstractButton::clicked, dialog, [=] {
//         if (!form->validate()) return;
//         dialog->setSaving(true);        // no closing now; the save button shows its spinner
//         onSave(draft, dialog);          // the screen's request; it calls accept() or
//     });                                 // setSaving(false) when the request has ended
//     const int result = co_await dialog->exec();
//
// While saving, the user cannot close the dialog (no outside click, no Esc, no Cancel); the
// owner still can (accept(), done()). The dialog deletes itself once it has closed, first hiding
// and disabling itself so that nothing shows from it any more.
class ModalDialog : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModalDialog)

public:
    enum Result { Rejected = 0, Accepted = 1 };

    explicit ModalDialog(QWidget *anchor, const ModalOptions &options = {});
    ~ModalDialog() override;

    void setTitle(const QString &title);
    QVBoxLayout *contentLayout() const { return m_content; }
    QHBoxLayout *actionsLayout() const { return m_actions; }
    // A text button that cancels (reject()); it is disabled while saving.
    QPushButton *addCancelButton(const QString &label);
    // A paragraph in the dialog's content style (14, muted, line height 1.45).
    ParagraphLabel *addMessage(const QString &text);
    // Adds a button to the actions row (at its end) and takes ownership; returns it.
    template<typename Button>
    Button *addActionButton(Button *button)
    {
        addAction(button);
        return button;
    }

    const ModalOptions &options() const { return m_options; }
    QWidget *anchor() const { return m_anchor; }

    // Shows the dialog over the anchor's window (once).
    void open();
    // Opens the dialog if needed and completes with its result when it closes.
    QCoro::Task<int> exec();

    // The control that takes the focus when the dialog opens (else its first control).
    void setInitialFocus(QWidget *widget) { m_initialFocus = widget; }

    void setSaving(bool saving);
    bool isSaving() const { return m_saving; }
    bool isFinished() const { return m_finished; }
    int result() const { return m_result; }

    // Closes with a result; refused only when the user asks (see reject()).
    void done(int result);
    void accept() { done(Accepted); }
    // The user's cancel (Cancel button, outside click where allowed, Esc): ignored while saving.
    void reject();

    // The dialog opened last over `window` and still open, if any.
    static ModalDialog *topmost(const QWidget *window);

    // Waits for the close of a dialog, also one that is destroyed before it closes.
    struct ResultAwaiter
    {
        QPointer<ModalDialog> dialog;
        int value = Rejected;
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        int await_resume() const noexcept { return value; }
    };
    ResultAwaiter finishedResult();

Q_SIGNALS:
    void finished(int result);
    void accepted();
    void rejected();
    void savingChanged(bool saving);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The panel's width in a window of the given width, asked again whenever the window is
    // resized: the options' maximum within the window's margins (a sheet: the whole width).
    virtual int panelWidth(int windowWidth) const;

private:
    friend class ModalBarrier;
    void addAction(QWidget *button);
    void finish(int result);
    void barrierClicked();
    void escapePressed();
    void focusFirst();
    bool focusNextPrevChild(bool next) override;

    ModalOptions m_options;
    QPointer<QWidget> m_anchor;
    ModalBarrier *m_barrier = nullptr;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_content = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QPointer<QWidget> m_initialFocus;
    bool m_saving = false;
    bool m_opened = false;
    bool m_finished = false;
    int m_result = Rejected;
};

// Confirmation of an action: title, message, a cancel and a confirm button. Completes with true
// when confirmed; false when cancelled, dismissed (outside click or Esc, if the options allow
// it) or when the anchor went away.
struct ConfirmOptions
{
    QString title;
    QString message;
    QString confirmLabel;
    QString cancelLabel;
    bool destructive = false; // the confirm label in red
    OutsideTap outsideTap = OutsideTap::Cancel;
};
QCoro::Task<bool> confirmAction(QWidget *anchor, ConfirmOptions options);

// The blocking "deleting" dialog: a spinner and a text over the window that the user cannot
// dismiss. It closes when this handle is destroyed or close() is called, and by itself when the
// page that opened it goes away, so a coroutine can hold it across its request:
//
//     BlockingProgress progress(this, s(u"deleting"));
//     co_await api->deleteResource(path);   // the dialog closes on every way out of this scope
class BlockingProgress final
{
    Q_DISABLE_COPY_MOVE(BlockingProgress)

public:
    BlockingProgress(QWidget *page, const QString &text);
    ~BlockingProgress();

    void close();
    bool isOpen() const { return !m_dialog.isNull(); }
    ModalDialog *dialog() const { return m_dialog; }

private:
    QPointer<ModalDialog> m_dialog;
};
