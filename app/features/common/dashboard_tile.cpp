/*
 * Builds a dashboard figure as a SoftCard holding, from top to bottom, a gold glyph, a large value
 * label and a muted caption. The card forwards its taps as the tile's tapped signal and takes the
 * tile's focus. setValue() and setLabel() each rebuild the card's accessible name, so a screen
 * reader hears the caption and the figure together.
 */
#include "features/common/dashboard_tile.h"

#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/soft_card.h"
#include "features/common/dashboard_glyphs.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DashboardTile::DashboardTile(Glyph glyph, bool tappable, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"dashboardTile"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new SoftCard(this);
    m_card->setObjectName(u"dashboardTileCard"_s);
    m_card->setTappable(tappable);
    m_card->setPadding(QMargins(16, 14, 16, 14));
    outer->addWidget(m_card);
    connect(m_card, &SoftCard::tapped, this, &DashboardTile::tapped);
    // Focus given to the tile goes to the card, which handles the keyboard taps.
    setFocusProxy(m_card);

    QVBoxLayout *column = m_card->contentLayout();
    column->setSpacing(4);
    auto *icon = glyphLabel(glyph, QColor::fromRgba(AppPalette::gold), 26, m_card);
    // Clicks on the icon fall through to the card, as they do for both labels below, so the whole
    // tile responds to a tap.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(icon);
    m_value = new QLabel(m_card);
    m_value->setObjectName(u"tileValue"_s);
    m_value->setTextFormat(Qt::PlainText);
    m_value->setFont(AppFont::cairo(24, 800));
    m_value->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextRole(m_value, TextRole::Heading);
    column->addWidget(m_value);
    m_label = new QLabel(m_card);
    m_label->setObjectName(u"tileLabel"_s);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(AppFont::cairo(13, 400));
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextRole(m_label, TextRole::Muted);
    column->addWidget(m_label);
}

DashboardTile::~DashboardTile() = default;

void DashboardTile::setValue(const QString &value)
{
    m_value->setText(value);
    refreshAccessibleName();
}

void DashboardTile::setLabel(const QString &label)
{
    m_label->setText(label);
    refreshAccessibleName();
}

QString DashboardTile::value() const
{
    return m_value->text();
}

QString DashboardTile::label() const
{
    return m_label->text();
}

void DashboardTile::refreshAccessibleName()
{
    // The name reads caption first: label "Patients" with value "42" gives "Patients: 42". Until
    // both are set one half is empty, as in ": 42".
    m_card->setAccessibleName(m_label->text() + u": "_s + m_value->text());
}
