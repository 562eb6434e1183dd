/*
 * Draws a dental chart: an optional title above a body holding one ToothGlyph per tooth of both
 * jaws, laid out as occlusal arches or as two lateral rows, plus a pair of round view buttons.
 * ToothChart keeps the options and creates a new Body only when the view changes. Each setOptions
 * passes the options and the shared toggles to the Body, which adopts the toggles and places them.
 * The Body derives its height from its width, caches occlusal fits and its laid-out width, and in
 * its paint event asks ToothPixels for every missing tooth picture at once. Tooth taps and view
 * clicks go back through the option callbacks.
 */
#include "features/treatments/tooth_chart.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/desktop_assets.h"
#include "features/treatments/tooth_chart_geometry.h"
#include "features/treatments/tooth_glyph.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;
namespace Geo = ToothChartGeometry;

namespace {

constexpr QRgb toggleOn = 0xFF0F5C45;
constexpr QRgb toggleOff = 0xFFB8B8B4;

// A round view button: deep green while its view is shown, grey otherwise, the change eased
// over 200 ms.
class ViewButton final : public QAbstractButton
{
public:
    // Both ends of the animation start grey, matching m_fill and m_target, so a fade always has a
    // defined starting colour.
    ViewButton(ToothView view, QWidget *parent)
        : QAbstractButton(parent)
        , m_view(view)
    {
        setFixedSize(int(Geo::toggleSize), int(Geo::toggleSize));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        m_fade.setDuration(200);
        m_fade.setStartValue(QColor::fromRgba(toggleOff));
        m_fade.setEndValue(QColor::fromRgba(toggleOff));
        // Each animation step triggers a repaint, and paintEvent reads the animated colour through
        // fill().
        QObject::connect(&m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_fill = QColor::fromRgba(toggleOff);
    }

    void setCurrent(bool current)
    {
        const QColor target = QColor::fromRgba(current ? toggleOn : toggleOff);
        // m_target starts grey, so setCurrent(false) on a new button does nothing, and repeating
        // the current state never restarts the fade.
        if (target == m_target)
            return;
        m_target = target;
        // While the button is hidden the colour changes at once, with no animation.
        if (!isVisible()) {
            m_fill = target;
            return;
        }
        // The fade restarts from the colour last painted, so a change in mid-fade turns back from
        // where it stands rather than jumping to the far end.
        m_fade.stop();
        m_fade.setStartValue(m_fill);
        m_fade.setEndValue(target);
        m_fade.start();
    }
    QColor fill() const
    {
        // While the fade runs, this gives the animated colour; once it has stopped, the target
        // colour.
        return m_fade.state() == QAbstractAnimation::Running ? m_fade.currentValue().value<QColor>()
                                                             : m_target;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Kept as the last painted colour, which the next setCurrent uses as its fade's starting
        // point.
        m_fill = fill();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The circle is inset by half a pixel so its antialiased edge stays inside the widget's
        // rectangle.
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawEllipse(circle);
        if (isDown()) { // the press, kept inside the circle
            p.setBrush(QColor(255, 255, 255, 50));
            p.drawEllipse(circle);
        }
        if (hasFocus()) {
            p.setPen(QPen(AppColors::heading(this), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
        paintIcon(p, QRectF(14, 14, 16, 16));
    }
    bool hitButton(const QPoint &pos) const override
    {
        // Only presses within the circle's radius count, so clicks in the square's corners are
        // ignored.
        return QLineF(QPointF(pos), QRectF(rect()).center()).length() <= width() / 2.0;
    }

private:
    void paintIcon(QPainter &p, const QRectF &r) const
    {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        if (m_view == ToothView::lateral) {
            // A horizontal grip: two rows of three dots.
            for (int row = 0; row < 2; ++row)
                for (int col = 0; col < 3; ++col)
                    p.drawEllipse(QPointF(r.left() + 2.5 + col * 5.5, r.top() + 5 + row * 6),
                                  1.9,
                                  1.9);
            return;
        }
        // An open ring with a notch at the top.
        QPainterPath ring;
        // Starting at 110 degrees and sweeping 320 leaves a 40-degree gap from 70 to 110 degrees,
        // centred on the top at 90.
        ring.arcMoveTo(r.adjusted(1.5, 1.5, -1.5, -1.5), 110);
        ring.arcTo(r.adjusted(1.5, 1.5, -1.5, -1.5), 110, 320);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(ring);
    }

    ToothView m_view;
    QVariantAnimation m_fade;
    QColor m_fill;
    QColor m_target = QColor::fromRgba(toggleOff);
};

// The two view buttons, side view first.
class ViewToggles final : public QWidget
{
public:
    explicit ViewToggles(QWidget *parent)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(int(Geo::toggleSpacing));
        // The buttons are created lateral first, and apply depends on that order when it maps an
        // index to a view.
        for (const ToothView view : {ToothView::lateral, ToothView::occlusal}) {
            auto *button = new ViewButton(view, this);
            button->setObjectName(view == ToothView::lateral ? u"lateralViewButton"_s
                                                             : u"occlusalViewButton"_s);
            // A click only reports the view. The button turns green once the owner calls apply
            // with that view as current.
            QObject::connect(button, &QAbstractButton::clicked, this, [this, view] {
                if (onViewChanged)
                    onViewChanged(view);
            });
            row->addWidget(button);
            m_buttons.append(button);
        }
        // The fixed size lets the body centre the toggles by their own width and height.
        setFixedSize(sizeHint());
    }

    void apply(ToothView current, bool isAr)
    {
        const S s(isAr);
        for (int i = 0; i < m_buttons.size(); ++i) {
            // Index 0 is the lateral button, matching the creation order in the constructor.
            const ToothView view = i == 0 ? ToothView::lateral : ToothView::occlusal;
            m_buttons[i]->setCurrent(view == current);
            const QString name = s(view == ToothView::lateral ? u"lateralView" : u"occlusalView");
            m_buttons[i]->setAccessibleName(name);
            m_buttons[i]->setToolTip(name);
        }
    }

    std::function<void(ToothView)> onViewChanged;

private:
    QList<ViewButton *> m_buttons;
};

// Selection and colours are keyed by the tooth number as text, for example "16". A colour is set
// only when showColors is on and the map holds that tooth. onTap is set only for an editable chart
// that has a tap callback.
ToothGlyphOptions glyphOptions(const ToothChartOptions &o, int number, bool flipped)
{
    const QString key = QString::number(number);
    ToothGlyphOptions g;
    g.number = number;
    g.view = o.view;
    g.selected = o.selected.contains(key);
    g.flipped = flipped;
    if (o.showColors && o.colors.contains(key))
        g.color = o.colors.value(key);
    g.selectColor = o.selectColor;
    if (!o.readOnly && o.onTap)
        g.onTap = [tap = o.onTap, number] { tap(number); };
    return g;
}

} // namespace

// The teeth of one view and the view buttons, placed from the width alone: the occlusal arches
// or the two lateral rows.
class ToothChart::Body final : public QWidget
{
public:
    Body(ToothView view, QWidget *parent)
        : QWidget(parent)
        , m_view(view)
    {}

    ToothView view() const { return m_view; }
    const QList<ToothGlyph *> &glyphs() const { return m_glyphs; }

    void apply(const ToothChartOptions &o, QWidget *toggles)
    {
        // Successive bodies share one toggles widget. Adopting it moves it into this body, and
        // show is needed because reparenting hides a widget.
        if (toggles->parentWidget() != this) {
            toggles->setParent(this);
            toggles->show();
        }
        m_toggles = toggles;
        const QList<int> numbers = ToothCatalog::jawOrder(o.dentition, true)
                                   + ToothCatalog::jawOrder(o.dentition, false);
        // Glyphs are recreated only when the dentition or the tooth count changes. Otherwise the
        // existing glyphs are reused and only get new options.
        if (o.dentition != m_dentition || m_glyphs.size() != numbers.size())
            makeGlyphs(o, numbers);
        const int upperCount = int(ToothCatalog::jawOrder(o.dentition, true).size());
        for (int i = 0; i < m_glyphs.size(); ++i) {
            // In the lateral view, the glyphs after the upper jaw's count (16 permanent, 10
            // primary) belong to the lower row and are drawn flipped.
            const bool flipped = m_view == ToothView::lateral && i >= upperCount;
            m_glyphs[i]->setOptions(glyphOptions(o, numbers[i], flipped));
        }
        // Raised so the toggles stay above any glyphs created after them.
        m_toggles->raise();
        place();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightFor(width); }
    QSize sizeHint() const override { return QSize(400, heightFor(400)); }

    // The width the teeth are laid out for: the body's own, or less when the body is shorter
    // than its width needs (the caller holds the chart to the room it has). The teeth then keep
    // their proportions and stand centred, whole arches rather than cut ones.
    int layoutWidth() const
    {
        // Asked at every placing; the search below is worth doing once per size.
        if (size() == m_laidSize && m_dentition == m_laidDentition)
            return m_laidWidth;
        m_laidSize = size();
        m_laidDentition = m_dentition;
        m_laidWidth = searchLayoutWidth();
        return m_laidWidth;
    }

    int searchLayoutWidth() const
    {
        const int full = width();
        // A width of 1 or less, or a body tall enough for its full width, uses the whole width.
        if (full <= 1 || heightFor(full) <= height())
            return full;
        // The height grows with the width; below some width the lateral rows stop shrinking,
        // so the target is what the narrowest layout needs when even that is too tall.
        const int target = std::max(height(), heightFor(1));
        // A bisection between 1, taken as fitting, and full, taken as too tall. It keeps the
        // widest width whose height is within target, stopping when the two ends are adjacent. For
        // a full width of 800 it tries 400 first, then 600 or 200, in about ten steps.
        int fits = 1;
        int tooWide = full;
        while (tooWide - fits > 1) {
            const int mid = fits + (tooWide - fits) / 2;
            (heightFor(mid) <= target ? fits : tooWide) = mid;
        }
        return fits;
    }

    int heightFor(int width) const
    {
        // The occlusal height comes from the cached fit. The lateral height stacks the overhang,
        // the upper row, the row gap, the lower row, the toggles gap and the toggles.
        if (m_view == ToothView::occlusal)
            return int(std::ceil(occlusalFit(width).height));
        const Geo::LateralRow up = Geo::lateralRow(width,
                                                   ToothCatalog::jawOrder(m_dentition, true),
                                                   true);
        const Geo::LateralRow low = Geo::lateralRow(width,
                                                    ToothCatalog::jawOrder(m_dentition, false),
                                                    false);
        return int(std::ceil(Geo::lateralOverhang(up) + up.height + Geo::lateralRowGap + low.height
                             + Geo::togglesGap + Geo::toggleSize));
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        place();
        // The title stands over the teeth, also when they are laid out narrower.
        if (auto *chart = qobject_cast<ToothChart *>(parentWidget())) {
            // The inset is half the unused width: a 600-wide body laid out at 500 gives 50 on each
            // side.
            const int inset = (width() - layoutWidth()) / 2;
            chart->m_title->setContentsMargins(inset, 0, inset, 0);
        }
    }
    void paintEvent(QPaintEvent *) override;

private:
    // The layout asks for the height at a width several times per pass, and the search for the
    // width that fits a short body tries a dozen: the arches are packed once per width and
    // dentition for all the charts of the run, since every patient file opened makes its own
    // chart at the sizes the window gives it.
    Geo::OcclusalFit occlusalFit(int width) const
    {
        // The cache is static, shared by every body and both dentitions, and keyed by dentition
        // and width. Once it passes 512 entries it is emptied entirely rather than trimmed.
        static QHash<std::pair<int, int>, Geo::OcclusalFit> fits;
        if (fits.size() > 512)
            fits.clear();
        const std::pair<int, int> key(int(m_dentition), width);
        auto found = fits.constFind(key);
        if (found == fits.constEnd())
            found = fits.insert(key, Geo::fitOcclusal(width, m_dentition));
        return *found;
    }

    void makeGlyphs(const ToothChartOptions &o, const QList<int> &numbers)
    {
        for (ToothGlyph *g : std::as_const(m_glyphs)) {
            // Hidden at once, so the old glyph vanishes before its deferred deletion.
            g->hide();
            g->deleteLater(); // it may be the one whose tap led here
        }
        m_glyphs.clear();
        // Recorded here so that apply's next comparison, and layoutWidth's cache check, both see
        // the new dentition.
        m_dentition = o.dentition;
        for (int n : numbers) {
            // A new glyph gets only its number and view; apply gives it the full options right
            // after.
            auto *glyph = new ToothGlyph({.number = n, .view = m_view}, this);
            glyph->setObjectName(u"tooth_"_s + QString::number(n));
            glyph->show();
            m_glyphs.append(glyph);
        }
    }

    void place()
    {
        // Before apply has supplied glyphs and toggles there is nothing to place, which matters
        // because a resize can arrive first.
        if (m_glyphs.isEmpty() || !m_toggles)
            return;
        if (m_view == ToothView::occlusal)
            placeOcclusal();
        else
            placeLateral();
    }

    void placeOcclusal()
    {
        const int laidOut = layoutWidth();
        const Geo::OcclusalFit fit = occlusalFit(laidOut);
        // fit.offset positions the arches within the laid-out width. Adding half the unused width
        // centres them in the body.
        const QPointF offset = fit.offset + QPointF((width() - laidOut) / 2.0, 0);
        // Bounded by both counts in case the fit holds fewer samples than there are glyphs.
        for (int i = 0; i < m_glyphs.size() && i < fit.layout.samples.size(); ++i) {
            const Geo::ArchSample &s = fit.layout.samples[i];
            const QPointF c = s.center + offset;
            m_glyphs[i]->place(QRectF(c.x() - s.size / 2, c.y() - s.size / 2, s.size, s.size),
                               s.angle);
        }
        // The toggles are centred across the body and sit at the vertical middle of the arch oval.
        const QPointF centre(width() / 2.0, fit.offset.y() + fit.layout.oval.height / 2);
        m_toggles->move(
            (centre - QPointF(m_toggles->width() / 2.0, m_toggles->height() / 2.0)).toPoint());
    }

    void placeLateral()
    {
        const QList<int> &upper = ToothCatalog::jawOrder(m_dentition, true);
        const int laidOut = layoutWidth();
        const qreal left = (width() - laidOut) / 2.0;
        const Geo::LateralRow up = Geo::lateralRow(laidOut, upper, true);
        const Geo::LateralRow low = Geo::lateralRow(laidOut,
                                                    ToothCatalog::jawOrder(m_dentition, false),
                                                    false);
        const qreal inset = Geo::lateralOverhang(up);
        const qreal lowTop = inset + up.height + Geo::lateralRowGap;
        // The labels are rebuilt on every placing, pairing each label box with its tooth number.
        // paintEvent draws them, and update below asks for that paint.
        m_labels.clear();
        for (int i = 0; i < m_glyphs.size(); ++i) {
            const bool isUpper = i < upper.size();
            // Glyphs follow jawOrder, upper jaw first, so an index at or past the upper count maps
            // into the lower row's cells.
            const Geo::LateralCell &cell = isUpper ? up.cells[i] : low.cells[i - upper.size()];
            const QPointF shift(left, isUpper ? inset : lowTop);
            m_glyphs[i]->place(cell.pictureBox.translated(shift), 0);
            m_labels.append({cell.labelBox.translated(shift), cell.number});
        }
        const qreal togglesTop = lowTop + low.height + Geo::togglesGap;
        // The toggles are centred horizontally below the lower row.
        m_toggles->move(QPoint(int((width() - m_toggles->width()) / 2), int(togglesTop)));
        update();
    }

    ToothView m_view;
    Dentition m_dentition = Dentition::permanent;
    QList<ToothGlyph *> m_glyphs;
    QList<std::pair<QRectF, int>> m_labels;
    QPointer<QWidget> m_toggles;
    // These mutable fields are layoutWidth's cache, written from const methods: the size,
    // dentition and width of the last search.
    mutable QSize m_laidSize;
    mutable Dentition m_laidDentition = Dentition::permanent;
    mutable int m_laidWidth = 0;
};

void ToothChart::Body::paintEvent(QPaintEvent *)
{
    // The teeth are painted after the body: the pictures they have not read yet are made here
    // side by side rather than one after the other.
    QList<ToothPixels::Wanted> wanted;
    // Only glyphs that still lack their picture report one, so a fully painted chart prepares
    // nothing.
    for (const ToothGlyph *glyph : std::as_const(m_glyphs)) {
        if (std::optional<ToothPixels::Wanted> picture = glyph->wantedPicture())
            wanted.append(std::move(*picture));
    }
    ToothPixels::prepare(wanted);
    // Only the lateral view draws number labels; an occlusal body paints nothing of its own.
    if (m_labels.isEmpty() || m_view != ToothView::lateral)
        return;
    QPainter p(this);
    p.setFont(AppFont::cairo(9, 700));
    p.setPen(AppColors::fgMuted(this));
    for (const auto &[box, number] : std::as_const(m_labels))
        p.drawText(box, Qt::AlignCenter, QString::number(number));
}

ToothChart::ToothChart(const ToothChartOptions &options, QWidget *parent)
    : QWidget(parent)
{
    // Height-for-width lets the parent layout give the chart the height its width needs.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppFont::cairo(15, 800));
    // AlignAbsolute keeps the title at the right edge whatever the layout direction.
    m_title->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    setTextRole(m_title, TextRole::Heading);
    column->addWidget(m_title);
    // The toggles are made once here and passed to each Body that rebuildBody creates.
    auto *toggles = new ViewToggles(this);
    m_toggles = toggles;
    // m_options is read when the click happens, so the callback from the latest setOptions is the
    // one called.
    toggles->onViewChanged = [this](ToothView view) {
        if (m_options.onViewChanged)
            m_options.onViewChanged(view);
    };
    setOptions(options);
}

ToothChart::~ToothChart() = default;

void ToothChart::setOptions(const ToothChartOptions &options)
{
    m_options = options;
    m_title->setText(options.title);
    m_title->setVisible(!options.title.isEmpty());
    // The button names depend on the language. They are applied before the body is rebuilt, and
    // again when the layout direction changes.
    static_cast<ViewToggles *>(m_toggles)->apply(options.view, DesktopAssets::isArabic(this));
    rebuildBody();
}

void ToothChart::rebuildBody()
{
    // A new Body is made only on the first call or when the view changes. Changes of dentition,
    // selection or colours reuse the current body.
    if (!m_body || m_body->view() != m_options.view) {
        Body *old = m_body;
        m_body = new Body(m_options.view, this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        m_body->setSizePolicy(policy);
        if (old) {
            // The toggles are taken back into the chart before the old body is scheduled for
            // deletion, so they are not deleted along with it.
            m_toggles->setParent(this);
            delete layout()->replaceWidget(old, m_body); // the old item is ours to free
            old->hide();
            // Deleted later rather than at once, so no event still running in the old body is cut
            // short.
            old->deleteLater();
        } else {
            layout()->addWidget(m_body);
        }
    }
    m_body->apply(m_options, m_toggles);
    // The height for a given width may have changed, so the parent layout is told to ask again.
    updateGeometry();
}

QList<ToothGlyph *> ToothChart::glyphs() const
{
    return m_body ? m_body->glyphs() : QList<ToothGlyph *>{};
}

ToothGlyph *ToothChart::glyphAt(const QPoint &point) const
{
    const QList<ToothGlyph *> all = glyphs();
    // Checked from last to first, so the glyph painted on top wins where outlines overlap. m_body
    // is used only when there are glyphs, which needs a body. The point is shifted into body
    // coordinates before the test.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        const QPointF inBody = QPointF(point) - QPointF(m_body->pos());
        if ((*it)->outline().containsPoint(inBody, Qt::OddEvenFill))
            return *it;
    }
    return nullptr;
}

int ToothChart::heightForWidth(int width) const
{
    // The 12 matches the column spacing between title and body; a hidden title adds no height.
    const int title = m_title->isVisible() ? m_title->sizeHint().height() + 12 : 0;
    return title + (m_body ? m_body->heightFor(width) : 0);
}

QSize ToothChart::sizeHint() const
{
    return QSize(400, heightForWidth(400));
}

void ToothChart::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // On a layout direction change, the view buttons' names and tooltips are set again in the
    // language DesktopAssets reports for this widget.
    if (event->type() == QEvent::LayoutDirectionChange)
        static_cast<ViewToggles *>(m_toggles)->apply(m_options.view, DesktopAssets::isArabic(this));
}
