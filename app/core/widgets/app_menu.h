#pragma once

#include <QMenu>
#include <QString>

#include <functional>

class QToolButton;
class S;

// Which edge of its button a menu lines up with: a drop-down opens from the start of its box,
// the menu of a "more" or profile button from its end.
enum class MenuEdge { Start, End };

// A Qt menu (screen readers see it and its entries) whose destructive entries are red in their
// label as well as in their icon. The arrows move, Enter and Space take the highlighted entry,
// Esc closes.
//
//     auto *menu = new AppMenu(button);
//     AppMenu::markDestructive(menu->addAction(icon, s(u"delete")));
//     popupAtButton(menu, button, MenuEdge::End);
class AppMenu : public QMenu
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppMenu)

public:
    explicit AppMenu(QWidget *parent = nullptr);

    static void markDestructive(QAction *action);
    static bool isDestructive(const QAction *action);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Never shown: it draws the destructive entries with the program's menu rules and a red
    // text, since the style sheet's menu colour wins over a palette.
    QMenu *m_redPainter = nullptr;
};

// Opens `menu` just below `button`, lined up with the given edge in the button's reading
// direction, and kept inside the button's window (the menu of a dialog's drop-down stays over
// the window the dialog is in).
void popupAtButton(QMenu *menu, QWidget *button, MenuEdge edge, int gap = 4);

// The object names of a record card's menu and its two entries, which tests look them up by.
struct RecordMenuNames
{
    QString menu;   // "patientMenu"
    QString edit;   // "editPatientAction"
    QString remove; // "deletePatientAction"
};

// Opens the edit / delete menu of a record's card at the card's "more" button: a pen entry and
// a red bin entry, in that order, the menu made now and deleted once closed (a long list would
// otherwise carry one menu per card). The callbacks run while the button lives.
//
//     connect(more, &QAbstractButton::clicked, this, [this, patient, more] {
//         openRecordMenu(more, m_s, {u"patientMenu"_s, u"editPatientAction"_s,
//                                    u"deletePatientAction"_s},
//                        [this, patient] { edit(patient); }, [this, patient] { remove(patient); });
//     });
void openRecordMenu(QToolButton *button,
                    const S &s,
                    const RecordMenuNames &names,
                    std::function<void()> onEdit,
                    std::function<void()> onDelete);
