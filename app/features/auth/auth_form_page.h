#pragma once

#include "core/widgets/page_title_bar.h"

#include <QPointer>
#include <QWidget>

class DesktopWidthWatcher;
class QVBoxLayout;

// The frame of the registration and password-recovery pages, which differ only in their form.
// Wide windows (the window rule, not the shell's): the form in the dark split beside the brand
// panel, with its back button. Narrow: a title bar with the back arrow over the form, scrolling,
// with 20 of margin on every side, on the page background. The form column moves between the two
// with what was typed in it.
class AuthFormPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthFormPage)

public:
    ~AuthFormPage() override;

    bool isWide() const;
    QWidget *formColumn() const { return m_body; }
    // The narrow layout's bar; null while wide.
    PageTitleBar *titleBar() const { return m_bar; }

protected:
    AuthFormPage(const QString &title, int formWidth, QWidget *parent);

    // The column the subclass fills; call arrange() once it is full.
    QVBoxLayout *column() const { return m_column; }
    void arrange();
    // The colours that differ between the dark pane and the page background.
    virtual void applyLook(bool wide) = 0;
    // The back arrow of both layouts: the page under this one (the sign-in page), or the sign-in
    // page when there is none.
    void goBack();

private:
    QString m_title;
    int m_formWidth = 440;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column = nullptr;
    DesktopWidthWatcher *m_watcher = nullptr;
    QPointer<QWidget> m_frame;
    QPointer<PageTitleBar> m_bar;
};
