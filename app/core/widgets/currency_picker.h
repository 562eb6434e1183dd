#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class SegmentedButton;

// The currency choice of money forms. With one currency it only names it (bold, at the start of
// the line); with several it is a segmented button, one segment per currency in list order. An
// empty list counts as ["USD"]; a selected code that is not in the list selects the first one.
//
// A user's choice selects the segment and emits `changed`; a read-only picker (an invoice whose
// currency is fixed) keeps its selection and emits nothing.
class CurrencyPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CurrencyPicker)

public:
    // The shown name of a code, normally [s](const QString &c) { return currencyLabel(s, c); }.
    using LabelFunction = std::function<QString(const QString &code)>;

    CurrencyPicker(const QStringList &currencies,
                   const QString &currency,
                   LabelFunction label,
                   QWidget *parent = nullptr);

    void setCurrencies(const QStringList &currencies);
    QStringList currencies() const { return m_currencies; }
    void setCurrency(const QString &currency);
    // The selected code: always one of currencies().
    QString currency() const;
    void setReadOnly(bool readOnly);
    // False with a single currency: there is nothing to choose.
    bool isChoosable() const { return m_currencies.size() > 1; }

    SegmentedButton *segments() const { return m_segments; }
    QLabel *singleLabel() const { return m_single; }

Q_SIGNALS:
    void changed(const QString &code);

private:
    void rebuild();

    QStringList m_currencies;
    QString m_currency;
    LabelFunction m_label;
    bool m_readOnly = false;
    QLabel *m_single = nullptr;
    SegmentedButton *m_segments = nullptr;
};
