#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>

// The exchange-rates card of the home feed: the title, then one row per currency of the rates'
// `currencies` list (name, buy, sell and the signed change), or the empty text when there is
// none.
class DamascusRatesCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DamascusRatesCard)

public:
    struct Texts
    {
        QString title;
        QString buyLabel;
        QString sellLabel;
        QString emptyText;
    };

    DamascusRatesCard(const QJsonObject &rates, const Texts &texts, QWidget *parent = nullptr);
    ~DamascusRatesCard() override;
};
