/*
 * Makes a label that screen readers announce as a heading. The first HeadingLabel built installs
 * an accessibility factory that wraps every HeadingLabel in an interface with the Heading role.
 */
#include "core/widgets/heading_label.h"

#include "core/theme/app_theme.h"

#include <QAccessible>
#include <QAccessibleWidget>

using namespace Qt::StringLiterals;

namespace {

class HeadingAccessible final : public QAccessibleWidget
{
public:
    explicit HeadingAccessible(QWidget *label)
        : QAccessibleWidget(label, QAccessible::Heading)
    {}

    // With no accessible name set, the label's own text is used as the name, so a reader speaks
    // the title. An explicit name, or any other kind of text, comes from the base class.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *headingFactory(const QString &className, QObject *object)
{
    // Returning null for every other object leaves that object to Qt's other factories.
    if (className == u"HeadingLabel"_s && object && object->isWidgetType())
        return new HeadingAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

HeadingLabel::HeadingLabel(qreal pixelSize, QWidget *parent)
    : QLabel(parent)
{
    // A function-local static runs the lambda once, so the factory is installed by the first label
    // and never again.
    static const bool installed = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(AppFont::cairo(pixelSize, 800));
    setTextRole(this, TextRole::Heading);
}

HeadingLabel::~HeadingLabel() = default;
