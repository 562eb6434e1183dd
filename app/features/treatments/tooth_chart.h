#pragma once

#include "features/treatments/tooth_catalog.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class ToothGlyph;

// Everything the chart shows; the caller owns it and hands the chart a new one on every change.
struct ToothChartOptions
{
    Dentition dentition = Dentition::permanent;
    ToothView view = ToothView::occlusal;
    QSet<QString> selected; // tooth numbers as text
    ToothColorMap colors;
    bool showColors = true; // false: `colors` is ignored
    std::function<void(int)> onTap;
    std::function<void(ToothView)> onViewChanged;
    bool readOnly = false; // true: no tooth takes taps
    std::optional<QColor> selectColor;
    QString title;
};

// One dentition as tooth pictures, in one of two views the user switches between with two round
// buttons: `occlusal` (two half ovals, each picture turned to follow its arch) and `lateral` (two
// rows of side pictures, always left to right, numbers between the rows). It changes nothing by
// itself: a tap on a tooth calls onTap(number), a view button onViewChanged(view) (also for the
// view already shown), and the caller answers with setOptions().
//
//     auto *chart = new ToothChart({.dentition = Dentition::permanent, .title = s(u"teeth")});
//     chart->setOptions(next); // in place: the teeth are updated, not rebuilt, while the
//                              // dentition and the view stay the same
class ToothChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToothChart)

public:
    explicit ToothChart(const ToothChartOptions &options, QWidget *parent = nullptr);
    ~ToothChart() override;

    void setOptions(const ToothChartOptions &options);
    const ToothChartOptions &options() const { return m_options; }

    // The tooth pictures in painting order (upper jaw first).
    QList<ToothGlyph *> glyphs() const;
    // The tooth whose box holds `point` (in the chart's coordinates); the one painted later wins.
    ToothGlyph *glyphAt(const QPoint &point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    class Body;
    void rebuildBody();

    ToothChartOptions m_options;
    QLabel *m_title = nullptr;
    Body *m_body = nullptr;
    QWidget *m_toggles = nullptr;
};
