#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/treatment.h"
#include "core/widgets/soft_card.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class StatusBadge;
class TreatmentImagesRow;
class QToolButton;

// One treatment of the treatments tab: its type, status and menu, its date, teeth, canal lengths
// and notes, and for the selected one its image strip under a border in its type's colour. Made
// once with the controls every card has, then shown for one treatment after another by bind();
// the strip's tiles come with the treatment shown.
//
// The card places its parts and paints its texts and canal boxes itself, where a label would
// stand for each, with the same lines and pixels: a card of labels in layouts was a dozen widgets
// to polish and measure again at every bind, which a list that binds cards as it scrolls pays on
// each step. Screen readers hear the texts as the card's children, beside its controls.
class TreatmentCard final : public SoftCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TreatmentCard)

public:
    struct Shown
    {
        bool selected = false;
        bool busy = false;
        // Adds pictures to it; empty while an upload runs.
        std::function<void()> onAdd;
        QString baseUrl;
    };

    // A text the card paints, as a screen reader finds it.
    struct Text
    {
        QString text;
        int font = 0;
        int role = 0; // a TextRole
        bool wraps = true;
        // Whether it keeps its own reading direction (a note) rather than the page's.
        bool ownDirection = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QRect rect;
    };

    explicit TreatmentCard(QWidget *parent = nullptr);
    ~TreatmentCard() override;

    // What the menu button and a tap lead to, for the treatment shown.
    std::function<void(const Treatment &, QToolButton *)> onMenu;
    const Treatment &treatment() const { return m_shown; }
    // The strip's tiles were made again by the last bind.
    bool stripChanged() const { return m_stripChanged; }

    void bind(const S &s, const Treatment &treatment, const Shown &shown);

    // The texts shown, in reading order, where the card paints them.
    const QList<Text> &texts() const { return m_texts; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Box
    {
        QRect rect;
        int tooth = -1; // indexes into m_texts
        int canals = -1;
    };

    void bindStrip(const S &s, const Treatment &treatment, const Shown &shown);
    // Lays the parts out `width` wide; moves the controls and keeps the texts' places when
    // `apply`. Returns the card's height.
    int arrange(int width, bool apply) const;
    void place();

    Treatment m_shown;
    StatusBadge *m_badge = nullptr;
    QToolButton *m_more = nullptr;
    QColor m_iconColor;
    QPointer<TreatmentImagesRow> m_strip;
    QString m_stripKey;
    bool m_stripChanged = false;
    std::optional<QColor> m_border;
    // What bind chose to show: the type, the date, the teeth, the canal heading, the tooth and
    // canals of each box, the notes; indexes into m_texts, -1 when not shown.
    mutable QList<Text> m_texts;
    int m_type = -1;
    int m_date = -1;
    int m_teeth = -1;
    int m_heading = -1;
    int m_notes = -1;
    mutable QList<Box> m_boxes;
    // The height arrange() found for a width, until the card shows something else.
    mutable int m_heightWidth = -1;
    mutable int m_height = 0;
};
