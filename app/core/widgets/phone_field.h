#pragma once

#include "core/l10n/app_strings.h"
#include "core/utils/phone_countries.h"
#include "core/widgets/app_form.h"
#include "core/widgets/modal_layer.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;
class AppField;

// The value of a telephone entry: a country and the national digits as typed (no dialling code,
// no leading zero once normalised). It belongs to the screen that makes it; the field only shows
// and edits it, so the number survives the field being rebuilt (the sign-in identifier swaps its
// field when it changes mode).
class PhoneEditingController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneEditingController)

public:
    // `initial` is a full number in any shape (or nothing: Syria, no digits).
    explicit PhoneEditingController(const std::optional<QString> &initial = std::nullopt,
                                    QObject *parent = nullptr);

    const PhoneCountry &country() const { return m_country; }
    void setCountry(const PhoneCountry &country);
    const QString &text() const { return m_text; }
    void setText(const QString &text);
    // "+" dial national; the empty text when no digits are entered.
    QString e164() const;

    // A full number in any shape: sets both the country and the digits.
    void setValue(const QString &value);
    // What was typed into the e-mail box and turned out to be a number: with "+" or "00" it names
    // its country; otherwise only the digits are taken and the country stays.
    void applyIncoming(const QString &value);

Q_SIGNALS:
    void countryChanged();
    void textChanged(const QString &text);

private:
    PhoneCountry m_country;
    QString m_text;
};

struct PhoneFieldOptions
{
    QString label; // empty: the string table's "phone"
    bool isRequired = true;
    bool autofocus = false;
};

// A form field for a telephone number whose value is the E.164 text: a country button and a
// digit-only number input, always laid out left to right (also in Arabic), since a number reads
// that way. Arabic-Indic and Persian digits become ASCII as they are typed; anything else that
// is not a digit is dropped. A number typed or pasted with "+" or "00" in front names its
// country: the digits after it are the dialling code while they are one of the table's or the
// start of one (the prefix stays in the input meanwhile), then the country button takes it and
// the rest are the national digits. It is checked with the form, not while the user types.
class PhoneField final : public FormField
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneField)

public:
    // Decides an edit of the number input before the digit filters run; answering true takes
    // the edit away from the field (the sign-in identifier goes back to its e-mail box when a
    // letter is typed). `raw` is the input's whole text after the edit.
    using RawEditHandler = std::function<bool(const QString &raw)>;

    PhoneField(bool isAr,
               PhoneEditingController *controller,
               const S &s,
               const PhoneFieldOptions &options = {},
               QWidget *parent = nullptr);
    ~PhoneField() override;

    // The E.164 text of the controller.
    QString value() const;
    PhoneEditingController *controller() const { return m_controller; }
    QLineEdit *numberInput() const { return m_input; }
    QAbstractButton *countryButton() const { return m_countryButton; }
    bool isRequired() const { return m_options.isRequired; }

    void setRawEditHandler(RawEditHandler handler) { m_rawEditHandler = std::move(handler); }
    // Text typed elsewhere that belongs here (the sign-in identifier's e-mail box), taken as if
    // typed into the number input.
    void takeTyped(const QString &raw);
    // Whether the last edit completed a dialling code: the country changed and no national digit
    // is typed yet.
    bool dialCodeJustRead() const { return m_dialJustRead; }

    // Opens the country sheet; a chosen country becomes the controller's.
    QCoro::Task<> pickCountry();

    void focusEditor() override;
    // Whether the field paints the dark look of the sign-in form pane it sits in.
    bool isOnDarkPane() const { return m_onDarkPane; }

Q_SIGNALS:
    // Every change of the digits or the country, with the new E.164 text.
    void changed(const QString &e164);

protected:
    std::optional<QString> check() const override;
    void errorStateChanged() override;
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    class CountryButton;
    class InputFrame;
    void filterEdit(const QString &raw);
    void applyDigits(const QString &digits);
    void syncFromController();
    void updatePlaceholder();
    void emitChanged();
    void followPane();

    bool m_isAr = true;
    S m_s;
    PhoneFieldOptions m_options;
    QPointer<PhoneEditingController> m_controller;
    QAbstractButton *m_countryButton = nullptr;
    InputFrame *m_frame = nullptr;
    QLineEdit *m_input = nullptr;
    RawEditHandler m_rawEditHandler;
    // "+" or "00" while the digits after it are still being read as a dialling code.
    QString m_dialPrefix;
    bool m_dialJustRead = false;
    bool m_applying = false;
    bool m_autofocusDone = false;
    bool m_onDarkPane = false;
};

// The sheet that picks a country: a search box over the table's rows, 70 % of the window high.
// A row is chosen with a click (or Enter); closing the sheet otherwise picks nothing.
class CountrySheet final : public ModalDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CountrySheet)

public:
    CountrySheet(QWidget *anchor, bool isAr, const S &s);

    // Whether the row shows for the query (trimmed): empty, or found in the Arabic name, in the
    // English name, the dialling code or the ISO code (the last three without regard to case).
    static bool matches(const PhoneCountry &country, QStringView query);

    AppField *searchBox() const { return m_search; }
    QListWidget *rows() const { return m_rows; }
    // The ISO codes of the rows shown, in order.
    QStringList visibleIsoCodes() const;
    // The chosen country once the sheet has closed with one.
    const std::optional<PhoneCountry> &chosen() const { return m_chosen; }
    void choose(const PhoneCountry &country);

    // Opens the sheet over the anchor's window and completes with the chosen country.
    static QCoro::Task<std::optional<PhoneCountry>> pick(QWidget *anchor, bool isAr, S s);

    QSize sizeHint() const override;

private:
    void applyFilter();

    bool m_isAr = true;
    AppField *m_search = nullptr;
    QListWidget *m_rows = nullptr;
    std::optional<PhoneCountry> m_chosen;
};

// The flag of a country, drawn as a small badge with its ISO code, since the system may have no
// emoji font to draw the regional-indicator pair with.
void paintCountryFlag(class QPainter &painter, const QRectF &rect, const PhoneCountry &country);
