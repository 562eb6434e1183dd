#pragma once

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

#include <optional>

class GoldButton;
class NoteBox;
class ParagraphLabel;
class QLabel;

// Holds the user while the server requires a newer program: the two versions, and a button that
// opens the update address or, when there is none, calls the support line. It goes away by
// itself (through the redirect) when the requirement goes; going back does nothing here.
class ForceUpdateScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForceUpdateScreen)

public:
    static constexpr int maxContentWidth = 560;

    explicit ForceUpdateScreen(QWidget *parent = nullptr);
    ~ForceUpdateScreen() override;

    GoldButton *actionButton() const { return m_button; }
    NoteBox *versionNote() const { return m_note; }

    // What the button hands to the URL launcher now: the update address when it is an http or
    // https address with a host, else "tel:" and the support number without blanks; nothing when
    // neither applies.
    std::optional<QString> launchTarget() const;

private:
    void open();
    void refresh();

    QLabel *m_title = nullptr;
    QLabel *m_heading = nullptr;
    ParagraphLabel *m_hint = nullptr;
    NoteBox *m_note = nullptr;
    GoldButton *m_button = nullptr;
    bool m_updates = false;
};
