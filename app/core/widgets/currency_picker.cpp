/*
 * Builds the currency choice row: a bold label when there is one currency, a segmented button when
 * there are several, with the other of the two hidden. The constructor lays both out side by side
 * and connects the segment signal, then hands the list to setCurrencies. Each setter ends in
 * rebuild, which asks currency() for the code to show, so a stored code that is not in the list
 * never reaches the screen. Read-only mode is checked only when a segment reports a user's choice.
 */
#include "core/widgets/currency_picker.h"

#include "core/theme/app_theme.h"
#include "core/widgets/segmented_button.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

CurrencyPicker::CurrencyPicker(const QStringList &currencies,
                               const QString &currency,
                               LabelFunction label,
                               QWidget *parent)
    : QWidget(parent)
    , m_currency(currency)
    , m_label(std::move(label))
    , m_single(new QLabel(this))
    , m_segments(new SegmentedButton(this))
{
    setObjectName(u"currencyPicker"_s);
    // A null label function falls back to showing the bare code.
    if (!m_label)
        m_label = [](const QString &code) { return code; };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_single->setObjectName(u"currencyName"_s);
    m_single->setTextFormat(Qt::PlainText);
    m_single->setFont(AppFont::cairo(15, 700));
    m_single->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    setTextRole(m_single, TextRole::Body);
    row->addWidget(m_single, 1);
    m_segments->setObjectName(u"currencySegments"_s);
    m_segments->setMutedUnselected(true);
    row->addWidget(m_segments, 1);
    connect(m_segments, &SegmentedButton::selectionChanged, this, [this](const QString &code) {
        // Read-only: the segment is put back on the stored code and no change is emitted.
        if (m_readOnly) {
            m_segments->setSelected(m_currency);
            return;
        }
        m_currency = code;
        Q_EMIT changed(code);
    });
    setCurrencies(currencies);
}

void CurrencyPicker::setCurrencies(const QStringList &currencies)
{
    // An empty list becomes ["USD"], so constFirst in currency() always has an element to return.
    m_currencies = currencies.isEmpty() ? QStringList{u"USD"_s} : currencies;
    rebuild();
}

void CurrencyPicker::setCurrency(const QString &currency)
{
    m_currency = currency;
    rebuild();
}

QString CurrencyPicker::currency() const
{
    // A stored code missing from the list is kept but reported as the first code; e.g. list [EUR,
    // USD] with stored "GBP" gives "EUR", and a later list that contains GBP selects it again.
    return m_currencies.contains(m_currency) ? m_currency : m_currencies.constFirst();
}

void CurrencyPicker::setReadOnly(bool readOnly)
{
    // This neither disables the segments nor rebuilds; it only changes what the selection handler
    // does.
    m_readOnly = readOnly;
}

void CurrencyPicker::rebuild()
{
    const QString selected = currency();
    if (!isChoosable()) {
        m_single->setText(m_label(selected));
        m_single->setAccessibleName(m_single->text());
        m_single->show();
        m_segments->hide();
        return;
    }
    QList<SegmentedButton::Segment> segments;
    for (const QString &code : std::as_const(m_currencies))
        segments.append({code, m_label(code)});
    m_segments->setSegments(segments);
    m_segments->setSelected(selected);
    m_single->hide();
    m_segments->show();
}
