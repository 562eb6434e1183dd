#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class PageTitleBar;
class QLabel;
class SessionView;
struct Glyph;

// The settings page ("/settings"): the interface language and the colour theme. It keeps no state
// of its own: the choices are read from the session on every change of it, and a choice takes
// effect at once, in place, for the whole program (and is kept).
class SettingsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsScreen)

public:
    explicit SettingsScreen(QWidget *parent = nullptr);
    ~SettingsScreen() override;

    // The four choices: "ar", "en", "light", "dark".
    QAbstractButton *choiceButton(const QString &value) const;
    PageTitleBar *titleBar() const { return m_bar; }

private:
    // One choice button: its label, what a tap does, whether it is selected, an optional glyph.
    static QAbstractButton *choice(const QString &label,
                                   std::function<void()> onTap,
                                   bool selected,
                                   std::optional<Glyph> glyph,
                                   QWidget *parent);
    QWidget *card(Glyph glyph, QLabel **heading, const QList<QAbstractButton *> &choices);
    void refresh();

    QPointer<SessionView> m_session;
    PageTitleBar *m_bar = nullptr;
    QLabel *m_languageHeading = nullptr;
    QLabel *m_themeHeading = nullptr;
    QAbstractButton *m_arabic = nullptr;
    QAbstractButton *m_english = nullptr;
    QAbstractButton *m_light = nullptr;
    QAbstractButton *m_dark = nullptr;
};
