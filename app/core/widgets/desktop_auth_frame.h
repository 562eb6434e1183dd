#pragma once

// The two frames of the sign-in, registration, password-recovery and profile-completion pages.
// Both test the window width themselves (wider than 960: wide); narrow windows get the page's form
// unchanged, filling the frame.

#include "core/theme/app_theme.h"

#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

#include <functional>

class DesktopWidthWatcher;
class ParagraphLabel;
class QLabel;

// Profile completion: on wide windows a diagonal gradient with, in its centre and scrollable, a
// card at most 520 wide that holds the form (dark or white with the theme).
class DesktopAuthFrame final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopAuthFrame)

public:
    static constexpr int cardMaxWidth = 520;

    explicit DesktopAuthFrame(QWidget *child, QWidget *parent = nullptr);
    ~DesktopAuthFrame() override;

    QWidget *child() const { return m_child; }
    bool isWide() const;
    // The card around the form while wide; null while narrow.
    QWidget *card() const { return m_card; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void arrange();

    QPointer<QWidget> m_child;
    QPointer<QWidget> m_card;
    QPointer<QScrollArea> m_scroll;
    DesktopWidthWatcher *m_watcher = nullptr;
};

// The product's brand beside the sign-in forms: the picture panel with the logo, the product name
// and two lines of the string table, always dark.
class AuthBrandPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthBrandPanel)

public:
    explicit AuthBrandPanel(QWidget *parent = nullptr);
    ~AuthBrandPanel() override;

    // The picture panel: the full width, the height less a bottom margin of 14 % of the height
    // kept between 48 and 96.
    QRect picturePanelRect() const;
    // True when the rounded corner and the gold line are on the right (the form is to the right,
    // as in the Arabic layout).
    bool formIsOnTheRight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    // The photograph covering the picture panel, or a null image while it is being decoded.
    QImage picture();

    QLabel *m_title = nullptr;
    ParagraphLabel *m_body = nullptr;
    QWidget *m_content = nullptr;
};

// Sign-in, registration and password recovery: on wide windows a row of the form pane (11 shares)
// and the AuthBrandPanel (9 shares) on the darkest green; the form pane is always dark, whatever
// the app theme, and holds the form centred, scrollable and at most `formMaxWidth` wide. With
// `showBack` a gold button at the pane's top start corner goes back one page.
class DesktopAuthSplit final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopAuthSplit)

public:
    DesktopAuthSplit(QWidget *child, int formMaxWidth, bool showBack, QWidget *parent = nullptr);
    ~DesktopAuthSplit() override;

    QWidget *child() const { return m_child; }
    bool isWide() const;
    QWidget *formPane() const { return m_pane; }
    AuthBrandPanel *brandPanel() const { return m_brand; }
    QToolButton *backButton() const { return m_back; }

    // What the back button does; by default the router pops the current page when it can.
    void setOnBack(std::function<void()> onBack) { m_onBack = std::move(onBack); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void arrange();
    void placeBack();
    void goBack();

    QPointer<QWidget> m_child;
    QPointer<QWidget> m_pane;
    QPointer<AuthBrandPanel> m_brand;
    QPointer<QToolButton> m_back;
    int m_formMaxWidth = 440;
    bool m_showBack = false;
    std::function<void()> m_onBack;
    DesktopWidthWatcher *m_watcher = nullptr;
};
