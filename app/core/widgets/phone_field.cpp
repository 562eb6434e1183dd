/*
 * Edits a phone number as a country button beside a line edit, both working on a
 * PhoneEditingController that holds the country and the national digits, and offers a bottom sheet
 * for picking the country. Typed text goes through filterEdit and takeTyped, which keep only ASCII
 * digits, read a leading "+" or "00" dialling code into a country, and hand the national digits to
 * the controller. The controller's signals come back through syncFromController, which redraws the
 * input and the button and emits changed() with the E.164 value. m_applying marks changes the
 * field makes itself, so a typed dialling prefix survives that round trip. The button awaits
 * CountrySheet::pick, a self-deleting modal list filtered by a search box.
 */
#include "core/widgets/phone_field.h"

#include "core/api/start_task.h"
#include "core/l10n/ascii_digits.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/theme/dark_pane.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_assets.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_icons.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The height in the country button's size hint. The number frame takes the theme's field height
// instead.
constexpr int countryButtonHeight = 48;
constexpr int editorPx = 15;
// The item data role under which each sheet row keeps its country's ISO code. The delegate, the
// filter and the choice all turn it back into a country through PhoneCountries::byIso.
constexpr int isoRole = Qt::UserRole + 1;

bool isAsciiDigit(QChar c)
{
    // Only 0 to 9 count. takeTyped converts Arabic-script digits first, and drops anything else
    // outside this range.
    return c >= u'0' && c <= u'9';
}

// The colour of the flag badge, one per country so neighbouring rows are told apart at a glance.
QColor badgeColor(const PhoneCountry &country)
{
    static constexpr QRgb tones[]
        = {0xFF0F5C45, 0xFF8B6914, 0xFF2E5E8C, 0xFF7A3E48, 0xFF4B5E56, 0xFF5B4A8A};
    // The seed is taken from the first and last UTF-16 units of the ISO code. For units 83 and 89:
    // 83*31+89 = 2662, and 2662 % 6 = 4 picks the fifth tone. An empty code takes the first tone.
    const uint seed = country.iso.isEmpty() ? 0u
                                            : uint(country.iso.at(0).unicode()) * 31u
                                                  + uint(country.iso.back().unicode());
    return QColor::fromRgba(tones[seed % std::size(tones)]);
}

} // namespace

namespace {

// The country's flag from assets/flags (4:3 SVG files), read once; null when it is missing.
QSvgRenderer *flagRenderer(const QString &iso)
{
    // Keyed by the lower-cased ISO code, so codes in either case share one entry. It lives for the
    // whole program.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    const QString key = iso.toLower();
    auto found = renderers.constFind(key);
    if (found == renderers.constEnd()) {
        auto renderer = std::make_shared<QSvgRenderer>(
            AppAssets::path(QString(u"assets/flags/"_s + key + u".svg"_s)));
        // A renderer that is not valid is stored as null, so a missing or unreadable flag is
        // looked up once and later calls return null without reading the file again.
        found = renderers.insert(key, renderer->isValid() ? renderer : nullptr);
    }
    return found->get();
}

} // namespace

void paintCountryFlag(QPainter &painter, const QRectF &rect, const PhoneCountry &country)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // When a flag file is found, the SVG is clipped to a rounded rectangle with a 3-pixel radius.
    // Otherwise a coloured badge with the ISO code is drawn in its place.
    if (QSvgRenderer *renderer = flagRenderer(country.iso)) {
        QPainterPath corners;
        corners.addRoundedRect(rect, 3, 3);
        painter.setClipPath(corners);
        renderer->render(&painter, rect);
        // Clipping is switched off before the outline so the stroke, inset by half a pixel, is
        // drawn in full.
        painter.setClipping(false);
        // A hairline keeps a white or pale flag apart from a white background.
        painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        // This branch returns early, so it restores the painter's saved state here as well.
        painter.restore();
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(badgeColor(country));
    painter.drawRoundedRect(rect, 4, 4);
    // The letters are 55% of the badge height: 8.8 pixels in the country button's 16-pixel flag.
    QFont font = AppFont::poppins(rect.height() * 0.55, 700);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, country.iso);
    painter.restore();
}

// ---- PhoneEditingController -----------------------------------------------------------------

PhoneEditingController::PhoneEditingController(const std::optional<QString> &initial,
                                               QObject *parent)
    : QObject(parent)
{
    // An absent initial value is parsed as an empty string. Whatever country and national part
    // PhoneCountries::parse makes of it become the starting state.
    const ParsedPhone parsed = PhoneCountries::parse(initial.value_or(QString()));
    m_country = parsed.country;
    m_text = parsed.national;
}

void PhoneEditingController::setCountry(const PhoneCountry &country)
{
    // An equal country emits nothing, so the field's sync and changed() run only on a real change.
    // pickCountry reports a re-picked country itself.
    if (country == m_country)
        return;
    m_country = country;
    Q_EMIT countryChanged();
}

void PhoneEditingController::setText(const QString &text)
{
    // The same rule as setCountry: textChanged fires only when the digits differ.
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged(m_text);
}

QString PhoneEditingController::e164() const
{
    return PhoneCountries::e164(m_country, m_text);
}

void PhoneEditingController::setValue(const QString &value)
{
    // Country first, then text. Each setter emits on its own, so a listener can get countryChanged
    // and then textChanged, each only if that part changed.
    const ParsedPhone parsed = PhoneCountries::parse(value);
    setCountry(parsed.country);
    setText(parsed.national);
}

void PhoneEditingController::applyIncoming(const QString &value)
{
    // Digits are converted to ASCII and the value is trimmed. A value starting with "+" or "00"
    // carries its own dialling code and replaces both country and number. Anything else keeps the
    // current country and sets only the national number.
    const QString incoming = asciiDigits(value).trimmed();
    if (incoming.startsWith(u'+') || incoming.startsWith(u"00")) {
        setValue(incoming);
        return;
    }
    setText(PhoneCountries::national(incoming));
}

// ---- PhoneField -----------------------------------------------------------------------------

// The selected country's flag and dialling code with an arrow, framed like a text field.
class PhoneField::CountryButton final : public QAbstractButton
{
public:
    // Keeps the field as m_field because it reads the controller and the dark-pane state from it
    // on every paint.
    explicit CountryButton(PhoneField *field)
        : QAbstractButton(field)
        , m_field(field)
    {
        setObjectName(u"countryButton"_s);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setFont(AppFont::cairo(15, 700));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // 12 margin, 24 flag, 8 gap, the dial text, 4 gap, 18 chevron and 10 margin: the same
        // steps paintEvent takes. With a 40-pixel dial text that is 116 by 48.
        return {12 + 24 + 8 + fm.horizontalAdvance(dialText()) + 4 + 18 + 10, countryButtonHeight};
    }

    QString dialText() const
    {
        const PhoneEditingController *controller = m_field->controller();
        // Empty without a controller. paintEvent then draws only the frame and the hover tint.
        return controller ? u"+"_s + controller->country().dial : QString();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = AppTheme::current();
        const bool onPane = m_field->isOnDarkPane();
        QPainter p(this);
        const AppTheme::Fields f = paintFieldFrame(p,
                                                   rect(),
                                                   {.onDarkPane = onPane, .focused = hasFocus()});
        p.setRenderHint(QPainter::Antialiasing);
        p.setLayoutDirection(Qt::LeftToRight);
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        // Pressed and hovered states tint the frame with gold at 14% and 7% opacity, inside a
        // 0.75-pixel inset that follows the frame's radius.
        if (isDown() || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppPalette::withOpacity(AppPalette::gold, isDown() ? 0.14 : 0.07));
            p.drawRoundedRect(r, f.radius, f.radius);
        }
        const PhoneEditingController *controller = m_field->controller();
        if (!controller)
            return;
        // Always left to right, like the number beside it.
        qreal x = 12;
        // The 24 by 16 flag is centred vertically. At the 48-pixel height its top is 24 - 8 = 16.
        const QRectF flag(x, height() / 2.0 - 8, 24, 16);
        paintCountryFlag(p, flag, controller->country());
        x += 24 + 8;
        const QFontMetricsF fm(font());
        const QString dial = dialText();
        p.setFont(font());
        p.setPen(onPane ? QColor(Qt::white) : theme.heading());
        const qreal dialWidth = fm.horizontalAdvance(dial);
        p.drawText(QRectF(x, 0, dialWidth + 1, height()),
                   Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter,
                   dial);
        x += dialWidth + 4;
        // The chevron follows the dial text after a 4-pixel gap, centred vertically in an 18-pixel
        // square.
        paintAppIcon(p,
                     AppIconKind::ChevronDown,
                     QRectF(x, height() / 2.0 - 9, 18, 18),
                     QColor::fromRgba(AppPalette::darkGold));
    }

private:
    PhoneField *m_field = nullptr;
};

// The outline and fill of the number input, with its label or hint drawn while it is empty.
class PhoneField::InputFrame final : public QWidget
{
public:
    // Holds no state of its own beyond the public fields, which PhoneField fills in.
    explicit InputFrame(PhoneField *field)
        : QWidget(field)
        , m_field(field)
    {}

    // Set by the PhoneField constructor once the line edit exists. Until then paintEvent draws
    // only the frame.
    QLineEdit *input = nullptr;
    // placeholder, placeholderIsLabel and floating are copied from fieldLabels() by
    // updatePlaceholder. focused is set by PhoneField's event filter on the input.
    QString placeholder;
    bool placeholderIsLabel = true;
    QString floating;
    bool focused = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const AppTheme::Fields f = paintFieldFrame(p,
                                                   rect(),
                                                   {.onDarkPane = m_field->isOnDarkPane(),
                                                    .focused = focused,
                                                    .error = m_field->hasError(),
                                                    .enabled = m_field->isEnabled()});
        if (!input)
            return;
        if (!floating.isEmpty()) {
            p.setLayoutDirection(Qt::LeftToRight);
            paintFloatingLabel(p,
                               input->geometry().adjusted(2, 0, -2, 0),
                               floating,
                               Qt::AlignLeft | Qt::AlignAbsolute,
                               f.floatingLabel);
        }
        if (placeholder.isEmpty())
            return;
        const QFont font = AppFont::cairo(editorPx, placeholderIsLabel ? f.labelWeight : 400);
        // Where the digits will stand: at the left, whatever the language of the label.
        p.setLayoutDirection(Qt::LeftToRight);
        p.setFont(font);
        p.setPen(placeholderIsLabel ? f.label : f.hint);
        // With a floating label showing, the inline text moves down by floatingLabelShift.
        // updatePlaceholder gives the line edit the same top text margin, so hint and digits line
        // up.
        const int shift = floating.isEmpty() ? 0 : floatingLabelShift;
        const QRect area = input->geometry().adjusted(2, shift, -2, 0);
        const QFontMetrics fm(font);
        p.drawText(area,
                   Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(placeholder, Qt::ElideRight, area.width()));
    }

private:
    PhoneField *m_field = nullptr;
};

PhoneField::PhoneField(bool isAr,
                       PhoneEditingController *controller,
                       const S &s,
                       const PhoneFieldOptions &options,
                       QWidget *parent)
    : FormField(parent)
    , m_isAr(isAr)
    , m_s(s)
    , m_options(options)
    , m_controller(controller)
{
    Q_ASSERT(controller);
    // With no label given, the translated "phone" string is used, both as the accessible name and
    // as the frame's label.
    if (m_options.label.isEmpty())
        m_options.label = m_s(u"phone");
    setObjectName(u"phoneField"_s);
    setAccessibleName(m_options.label);

    // The row reads left to right in both languages; the error text below keeps the page's
    // direction.
    auto *row = new QWidget(this);
    row->setObjectName(u"phoneRow"_s);
    row->setLayoutDirection(Qt::LeftToRight);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);

    // Made with the field as parent so the button can keep it as m_field, then moved into the row
    // so the row's layout places it.
    m_countryButton = new CountryButton(this);
    m_countryButton->setParent(row);
    rowLayout->addWidget(m_countryButton, 0, Qt::AlignVCenter);

    m_frame = new InputFrame(this);
    m_frame->setParent(row);
    m_frame->setLayoutDirection(Qt::LeftToRight);
    // The frame takes the theme's field height, while the country button is 48 pixels high. The
    // row centres the button vertically beside it.
    m_frame->setFixedHeight(AppTheme::current().fields.height);
    auto *frameLayout = new QHBoxLayout(m_frame);
    frameLayout->setContentsMargins(14, 0, 10, 0);
    m_input = new QLineEdit(m_frame);
    m_input->setObjectName(u"phoneNumberInput"_s);
    m_input->setProperty("appFieldEditor", true);
    m_input->setFrame(false);
    m_input->setFont(AppFont::cairo(editorPx, 500));
    m_input->setLayoutDirection(Qt::LeftToRight);
    m_input->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Asks input methods for a dial pad without suggestions. takeTyped still filters whatever
    // arrives.
    m_input->setInputMethodHints(Qt::ImhDialableCharactersOnly | Qt::ImhNoPredictiveText);
    m_input->setAccessibleName(m_options.label);
    m_input->setAccessibleDescription(m_s(u"phoneHint"));
    // The field watches the input's focus changes in eventFilter, to redraw the frame and switch
    // between inline and floating label.
    m_input->installEventFilter(this);
    frameLayout->addWidget(m_input, 1);
    m_frame->input = m_input;
    rowLayout->addWidget(m_frame, 1);
    editorLayout()->addWidget(row);
    // No focus proxy: Tab takes a field with one as a stop of its own ahead of its children,
    // and would go from the field before straight to the number, past the country button.
    // Focus given to the field goes on to the number (focusInEvent).

    m_input->setText(controller->text());
    // textEdited fires only for user edits, not for setText, so the filter runs on typing and
    // pasting only. textChanged fires for both and keeps the label state current.
    connect(m_input, &QLineEdit::textEdited, this, &PhoneField::filterEdit);
    connect(m_input, &QLineEdit::textChanged, this, [this] { updatePlaceholder(); });
    // Both controller signals resync the input and button and then emit changed(), whether the
    // change came from typing, the picker or outside code.
    connect(controller, &PhoneEditingController::textChanged, this, [this] {
        syncFromController();
        emitChanged();
    });
    connect(controller, &PhoneEditingController::countryChanged, this, [this] {
        syncFromController();
        emitChanged();
    });
    connect(m_countryButton, &QAbstractButton::clicked, this, [this] {
        // The picker runs as a coroutine task, so the click handler returns at once while the
        // sheet is open.
        startTask(pickCountry(), "country picker");
    });
    connect(ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this, &PhoneField::followPane);
    // The first sync also sets the button's accessible name and tooltip, which only
    // syncFromController fills in.
    syncFromController();
    updatePlaceholder();
}

PhoneField::~PhoneField() = default;

void PhoneField::followPane()
{
    // A theme change or a move in the widget tree can put the field on or off a dark pane. Work is
    // done only when that state flips.
    const bool onPane = DarkPane::contains(this);
    if (onPane == m_onDarkPane)
        return;
    m_onDarkPane = onPane;
    // m_onDarkPane feeds fieldLabels, so the label state and the button's colours are redrawn for
    // the new background.
    updatePlaceholder();
    m_countryButton->update();
}

bool PhoneField::event(QEvent *event)
{
    // The pane is an ancestor a few levels up; a form moved between frames is shown again.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        followPane();
    return FormField::event(event);
}

QString PhoneField::value() const
{
    // The E.164 form of the controller's country and digits, or an empty string without a
    // controller.
    return m_controller ? m_controller->e164() : QString();
}

void PhoneField::filterEdit(const QString &raw)
{
    // A raw edit handler, when set, sees the text first. If it returns true, the text is left as
    // typed and nothing reaches the controller.
    if (m_rawEditHandler && m_rawEditHandler(raw))
        return;
    takeTyped(raw);
}

void PhoneField::takeTyped(const QString &raw)
{
    // Cleared on every edit and set again only when this edit reads a dialling code into a
    // country.
    m_dialJustRead = false;
    QString text = raw;
    // The cursor position is used only when raw is what the input shows, as after a keystroke.
    // Otherwise the cursor is taken to be at the end.
    int cursor = raw == m_input->text() ? m_input->cursorPosition() : int(raw.size());
    // First the digit conversion (cursor to the end, as after a paste), then everything that is
    // still no ASCII digit goes, the cursor staying where it was among the digits.
    if (hasArabicScriptDigits(text)) {
        text = asciiDigits(text);
        cursor = int(text.size());
    }
    QString digits;
    int newCursor = 0;
    // Keeps the digits and counts those before the cursor. "12a3" with the cursor after the "a"
    // gives "123" with the cursor at 2.
    for (int i = 0; i < text.size(); ++i) {
        if (isAsciiDigit(text.at(i))) {
            digits += text.at(i);
            if (i < cursor)
                ++newCursor;
        }
    }
    const QString start = text.trimmed();
    // Checked on the trimmed text with its non-digits still in it. A "+" is not among the digits,
    // while "00" is.
    const QString prefix = start.startsWith(u'+')    ? u"+"_s
                           : start.startsWith(u"00") ? u"00"_s
                                                     : QString();
    m_dialPrefix.clear();
    if (!prefix.isEmpty() && m_controller) {
        // With "+", the code is every digit. With "00", the first two digits are the prefix and
        // are left out of the code.
        const QString code = prefix == u"00" ? digits.mid(2) : digits;
        // When a country is found, its dial's length of digits comes off the front. Code "9631234"
        // with a three-digit dial leaves "1234" as the national number, and the cursor goes to the
        // end.
        if (const std::optional<PhoneCountry> country = PhoneCountries::byDialAtStart(code)) {
            m_dialJustRead = true;
            // m_applying stays set through both controller updates, so the syncs they trigger keep
            // m_dialPrefix instead of clearing it as for an outside change.
            const QScopedValueRollback applying(m_applying, true);
            m_controller->setCountry(*country);
            applyDigits(code.mid(country->dial.size()));
            m_input->setCursorPosition(int(m_input->text().size()));
            return;
        }
        // Not a code of the table, and none can follow: the digits count as typed.
        if (code.isEmpty() || PhoneCountries::startsADial(code))
            m_dialPrefix = prefix;
        // The prefix's own digits never reach the controller. A kept prefix is shown in front of
        // the digits, and the cursor goes to their end.
        digits = code;
        newCursor = int(m_dialPrefix.size() + code.size());
    }
    const QString shown = m_dialPrefix + digits;
    // Rewritten only when filtering changed the text. Signals are blocked so the textChanged
    // handler does not run, which is why updatePlaceholder is called here by hand.
    if (shown != raw) {
        const QSignalBlocker blocker(m_input);
        m_input->setText(shown);
        m_input->setCursorPosition(newCursor);
        updatePlaceholder();
    }
    applyDigits(digits);
}

void PhoneField::applyDigits(const QString &digits)
{
    if (!m_controller)
        return;
    const QScopedValueRollback applying(m_applying, true);
    // Equal digits make the controller emit nothing. Typing a letter that gets stripped out still
    // emits changed() here.
    if (m_controller->text() == digits)
        emitChanged(); // the input's own state counts as a change, as the field saw one
    else
        m_controller->setText(digits);
}

void PhoneField::syncFromController()
{
    if (!m_controller)
        return;
    // A number set from outside (a contact, a stored record) is no dialling code being typed.
    if (!m_applying)
        m_dialPrefix.clear();
    // During the field's own edits, a pending "+" or "00" stays in front of the controller's
    // digits. After an outside change, only the digits show.
    const QString shown = m_dialPrefix + m_controller->text();
    if (m_input->text() != shown) {
        const QSignalBlocker blocker(m_input);
        m_input->setText(shown);
        // Signals are blocked for the same reason as in takeTyped. The cursor goes to the end, as
        // after a paste.
        m_input->setCursorPosition(int(m_input->text().size()));
        updatePlaceholder();
    }
    // The accessible name reads the translated "country" followed by the plus sign and dial code.
    // The tooltip gives the country's name in the page's language.
    const QString name = m_s(u"country") + u" +"_s + m_controller->country().dial;
    m_countryButton->setAccessibleName(name);
    m_countryButton->setToolTip(m_controller->country().name(m_isAr));
    // The dial text's width sets the button's size hint, so a new country can change how wide the
    // button is laid out.
    m_countryButton->updateGeometry();
    m_countryButton->update();
}

void PhoneField::emitChanged()
{
    revalidateIfShowingError();
    Q_EMIT changed(value());
}

void PhoneField::updatePlaceholder()
{
    // fieldLabels decides, from emptiness, focus and pane, whether the label stands inline, floats
    // above, or gives way to the hint.
    const FieldLabels shown = fieldLabels(m_options.label,
                                          m_s(u"phoneHint"),
                                          m_input->text().isEmpty(),
                                          m_frame->focused,
                                          m_onDarkPane);
    m_frame->placeholder = shown.inlineText;
    m_frame->placeholderIsLabel = shown.inlineIsLabel;
    m_frame->floating = shown.floating;
    // Moves the typed digits down by the floating label's shift, the same shift InputFrame gives
    // its inline text.
    m_input->setTextMargins(0, shown.floating.isEmpty() ? 0 : floatingLabelShift, 0, 0);
    m_frame->update();
}

QCoro::Task<> PhoneField::pickCountry()
{
    // The field can be deleted while the sheet is open. The guard is checked before anything is
    // touched after the await.
    const OwnerGuard guard(this);
    const std::optional<PhoneCountry> picked = co_await CountrySheet::pick(this, m_isAr, m_s);
    // A cancelled sheet, a destroyed field or a missing controller leaves everything unchanged and
    // emits nothing.
    if (!guard || !picked || !m_controller)
        co_return;
    if (m_controller->country() == *picked) {
        // Picking the country already shown is still a change of the field.
        emitChanged();
        co_return;
    }
    // The controller's countryChanged then resyncs the button and emits changed().
    m_controller->setCountry(*picked);
}

void PhoneField::focusEditor()
{
    m_input->setFocus(Qt::OtherFocusReason);
}

std::optional<QString> PhoneField::check() const
{
    if (!m_controller)
        return std::nullopt;
    // The error message, if any, comes from PhoneCountries::validate, given the translated strings
    // for an invalid number and a missing required one.
    return PhoneCountries::validate(m_controller->country(),
                                    m_controller->text(),
                                    m_s(u"invalidPhone"),
                                    m_options.isRequired,
                                    m_s(u"required"));
}

void PhoneField::errorStateChanged()
{
    m_frame->update();
}

void PhoneField::focusInEvent(QFocusEvent *event)
{
    FormField::focusInEvent(event);
    // Focus that lands on the field is passed on to the number with its reason unchanged.
    m_input->setFocus(event->reason());
}

void PhoneField::showEvent(QShowEvent *event)
{
    FormField::showEvent(event);
    // Runs only on the first show, so a form shown again does not take focus back.
    if (m_options.autofocus && !m_autofocusDone) {
        m_autofocusDone = true;
        // Deferred to the event loop so focus is set after the show completes. With m_input as
        // context, the call is dropped if the input is destroyed first.
        QTimer::singleShot(0, m_input, [input = m_input] { input->setFocus(Qt::OtherFocusReason); });
    }
}

bool PhoneField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Read from the input at the event rather than from the event type, so the frame follows
        // whatever focus the input ends up with.
        m_frame->focused = m_input->hasFocus();
        updatePlaceholder();
    }
    return FormField::eventFilter(watched, event);
}

// ---- CountrySheet ---------------------------------------------------------------------------

namespace {

// A row of the sheet: the flag, the country's name and its dialling code at the end.
class CountryRowDelegate final : public QStyledItemDelegate
{
public:
    CountryRowDelegate(bool isAr, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_isAr(isAr)
    {}

    // Every row is 52 pixels high, which matches the list's uniform item sizes.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {200, 52};
    }

    void paint(QPainter *p,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // A row whose ISO code is not in the table paints nothing.
        const auto country = PhoneCountries::byIso(index.data(isoRole).toString());
        if (!country)
            return;
        const AppTheme &theme = AppTheme::current();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(option.rect).adjusted(2, 2, -2, -2);
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            p->setPen(Qt::NoPen);
            p->setBrush(
                AppPalette::withOpacity(AppPalette::gold,
                                        option.state & QStyle::State_Selected ? 0.16 : 0.08));
            p->drawRoundedRect(r, 12, 12);
        }
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect full = option.rect.adjusted(12, 0, -12, 0);
        // Start and width count from the leading edge. visualRect mirrors them inside full for a
        // right-to-left row: in a 300-pixel row, place(0, 32) starts 268 pixels from the left.
        const auto place = [&](int start, int width) {
            return QStyle::visualRect(option.direction,
                                      full,
                                      QRect(full.left() + start, full.top(), width, full.height()));
        };
        const QRect flag = place(0, 32);
        paintCountryFlag(*p, QRectF(flag.left(), flag.center().y() - 11, 32, 22), *country);

        const QString dial = u"+"_s + country->dial;
        const QFont dialFont = AppFont::cairo(15, 700);
        // The advance plus 4 pixels of room. The name's box is shortened by this width and a
        // further 8-pixel gap.
        const int dialWidth = QFontMetrics(dialFont).horizontalAdvance(dial) + 4;
        const QRect dialBox = place(full.width() - dialWidth, dialWidth);
        p->setFont(dialFont);
        p->setPen(theme.heading());
        // A dialling code reads left to right in both languages ("+963", never "963+").
        p->setLayoutDirection(Qt::LeftToRight);
        p->drawText(dialBox,
                    Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight),
                    dial);
        // The row's own direction comes back so AlignLeading below puts the name on the reading
        // side.
        p->setLayoutDirection(option.direction);

        const QFont nameFont = AppFont::cairo(15, 600);
        // After the 32-pixel flag and a 14-pixel gap. In a 300-pixel row with a 44-pixel dial box
        // the name gets 300 - 32 - 14 - 44 - 8 = 202 pixels before eliding.
        const QRect nameBox = place(32 + 14, full.width() - 32 - 14 - dialWidth - 8);
        p->setFont(nameFont);
        p->setPen(theme.fg());
        const QString name = country->name(m_isAr);
        p->drawText(nameBox,
                    Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                    QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, nameBox.width()));
        p->restore();
    }

private:
    bool m_isAr = true;
};

// A magnifier, the search box's mark.
QWidget *searchMark(QWidget *parent)
{
    class Mark final : public QWidget
    {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(AppTheme::current().fgMuted(), 2, Qt::SolidLine, Qt::RoundCap));
            // The ring's centre sits 2 pixels up and left of the middle, so the ring, from -6 to
            // the handle's tip at +9, stays roughly centred in the 28-pixel box.
            const QPointF c(width() / 2.0 - 2, height() / 2.0 - 2);
            p.drawEllipse(c, 6, 6);
            p.drawLine(c + QPointF(4.5, 4.5), c + QPointF(9, 9));
        }
    };
    auto *mark = new Mark(parent);
    mark->setObjectName(u"searchMark"_s);
    mark->setFixedSize(28, 28);
    // Clicks on the mark go through to the search field under it.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    return mark;
}

} // namespace

// A bottom sheet at most 640 wide. A tap outside it cancels, so pick() returns no country.
CountrySheet::CountrySheet(QWidget *anchor, bool isAr, const S &s)
    : ModalDialog(anchor,
                  {.outsideTap = OutsideTap::Cancel,
                   .placement = ModalPlacement::BottomSheet,
                   .maxWidth = 640})
    , m_isAr(isAr)
{
    setObjectName(u"countrySheet"_s);
    setAccessibleName(s(u"country"));
    // The sheet and its rows follow the chosen language. The delegate still keeps dialling codes
    // left to right.
    setLayoutDirection(isAr ? Qt::RightToLeft : Qt::LeftToRight);

    m_search = new AppField(s(u"searchCountry"),
                            {.hint = s(u"searchCountry"),
                             .autocorrect = false,
                             .enableSuggestions = false},
                            this);
    m_search->setObjectName(u"countrySearch"_s);
    // The search mark stands where reading starts, before the query.
    m_search->setPrefix(searchMark(m_search));
    contentLayout()->addWidget(m_search);

    m_rows = new QListWidget(this);
    m_rows->setObjectName(u"countryRows"_s);
    m_rows->setAccessibleName(s(u"country"));
    m_rows->setFrameShape(QFrame::NoFrame);
    m_rows->setMouseTracking(true);
    m_rows->setUniformItemSizes(true);
    // The list owns the delegate.
    m_rows->setItemDelegate(new CountryRowDelegate(isAr, m_rows));
    m_rows->viewport()->setAutoFillBackground(false);
    m_rows->setAutoFillBackground(false);
    m_rows->setStyleSheet(u"QListWidget { background: transparent; border: none; }"_s);
    // One row per country, in the order PhoneCountries::all() gives. The filter only hides rows
    // and never removes them.
    for (const PhoneCountry &country : PhoneCountries::all()) {
        auto *item = new QListWidgetItem(m_rows);
        item->setData(isoRole, country.iso);
        // What a screen reader says and what keyboard search finds.
        item->setText(country.name(isAr) + u" +"_s + country.dial);
    }
    contentLayout()->addWidget(m_rows, 1);

    connect(m_search, &AppField::textChanged, this, [this] { applyFilter(); });
    // Both keyboard activation and a click choose the row's country, which accepts and closes the
    // sheet.
    connect(m_rows, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (const auto country = PhoneCountries::byIso(item->data(isoRole).toString()))
            choose(*country);
    });
    connect(m_rows, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (const auto country = PhoneCountries::byIso(item->data(isoRole).toString()))
            choose(*country);
    });
}

bool CountrySheet::matches(const PhoneCountry &country, QStringView query)
{
    // An empty or blank query matches every country. The Arabic name is compared as typed. The
    // English name, dial code and ISO code are compared lower-cased, so "96" matches any dial
    // containing it.
    const QStringView q = query.trimmed();
    if (q.isEmpty())
        return true;
    const QString lower = q.toString().toLower();
    return country.nameAr.contains(q) || country.nameEn.toLower().contains(lower)
           || country.dial.contains(lower) || country.iso.toLower().contains(lower);
}

void CountrySheet::applyFilter()
{
    const QString query = m_search->text();
    for (int i = 0; i < m_rows->count(); ++i) {
        QListWidgetItem *item = m_rows->item(i);
        const auto country = PhoneCountries::byIso(item->data(isoRole).toString());
        // A row whose ISO code is no longer found is hidden along with those that do not match.
        item->setHidden(!country || !matches(*country, query));
    }
}

QStringList CountrySheet::visibleIsoCodes() const
{
    // The ISO codes of the rows the filter leaves showing, in list order.
    QStringList codes;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (!m_rows->item(i)->isHidden())
            codes.append(m_rows->item(i)->data(isoRole).toString());
    }
    return codes;
}

void CountrySheet::choose(const PhoneCountry &country)
{
    // Kept for pick(), whose finished handler reads it before the sheet deletes itself.
    m_chosen = country;
    accept();
}

QSize CountrySheet::sizeHint() const
{
    // The height is measured against the sheet's own window when it sits inside another one,
    // otherwise against the anchor's window: 70% of a 900-pixel host is 630. With neither, it is
    // 480.
    const QWidget *host = window() && window() != this ? window()
                          : anchor()                   ? anchor()->window()
                                                       : nullptr;
    const int height = host ? qRound(host->height() * 0.7) : 480;
    return {ModalDialog::sizeHint().width(), height};
}

QCoro::Task<std::optional<PhoneCountry>> CountrySheet::pick(QWidget *anchor, bool isAr, S s)
{
    auto *sheet = new CountrySheet(anchor, isAr, s);
    // The sheet deletes itself once closed, so its choice is taken as it closes.
    auto chosen = std::make_shared<std::optional<PhoneCountry>>();
    // The sheet is the connection's context, so the connection ends with the sheet. The shared
    // optional outlives both and is read after the await.
    connect(sheet, &ModalDialog::finished, sheet, [chosen, sheet](int result) {
        if (result == ModalDialog::Accepted)
            *chosen = sheet->chosen();
    });
    sheet->open();
    // The search box takes focus as the sheet opens, so typing filters at once.
    sheet->searchBox()->focusEditor();
    co_await sheet->finishedResult();
    // Empty unless the sheet closed with Accepted after a row was chosen.
    co_return *chosen;
}
