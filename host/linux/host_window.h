#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

// The host's top-level window: opens hidden at a given place and size, keeps one content view
// filling it and focused, and turns its life into two hooks (opened, torn down) for a subclass.
// Sizes are logical pixels; Qt scales them by the screen's device pixel ratio.
class HostWindow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostWindow)

public:
    HostWindow();
    ~HostWindow() override;

    // Creates the window hidden; true when it exists and onOpened agreed. Opening again first
    // tears the earlier state down.
    bool open(const QString &title, QPoint origin, QSize size);
    // When set, closing the window ends the event loop.
    void setQuitOnDestroy(bool quit) { m_quitOnDestroy = quit; }
    // Makes view the window's only content: parented, filling the window, focused.
    void setContentView(QWidget *view);
    QWidget *contentView() const { return m_contentView; }
    // Shows the window in its normal state; returns whether it was visible before.
    bool reveal();
    QRect clientArea() const { return rect(); }

protected:
    virtual bool onOpened() { return true; }
    virtual void onTeardown() {}

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void teardown();

    bool m_quitOnDestroy = false;
    QWidget *m_contentView = nullptr;
};
