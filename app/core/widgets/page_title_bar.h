#pragma once

#include <QIcon>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The title bar of a page that is not framed by the shell's top bar (or that keeps its own bar
// inside the shell): an optional back arrow at the start, the title centred in the theme's app
// bar colours, and icon actions at the end. 56 high.
//
//     auto *bar = new PageTitleBar(s(u"clinics"), this);
//     QToolButton *add = bar->addAction(plusIcon, s(u"addClinic"), u"addClinicButton"_s);
//     connect(add, &QToolButton::clicked, this, [this] { addClinic(); });
class PageTitleBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageTitleBar)

public:
    explicit PageTitleBar(const QString &title, QWidget *parent = nullptr);
    ~PageTitleBar() override;

    void setTitle(const QString &title);
    QString title() const;
    QLabel *titleLabel() const { return m_title; }

    // Shows the back arrow; a press emits backRequested. Its tooltip and accessible name.
    void setBackVisible(bool visible, const QString &tip = QString());
    QToolButton *backButton() const { return m_back; }

    // An icon button at the end of the bar; `tip` is its tooltip and accessible name.
    QToolButton *addAction(const QIcon &icon, const QString &tip, const QString &objectName);

Q_SIGNALS:
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyLook();

    QHBoxLayout *m_row = nullptr;
    QToolButton *m_back = nullptr;
    QWidget *m_lead = nullptr; // as wide as the actions, less the back arrow
    QLabel *m_title = nullptr;
    QWidget *m_actions = nullptr;
    QHBoxLayout *m_actionRow = nullptr;
};
