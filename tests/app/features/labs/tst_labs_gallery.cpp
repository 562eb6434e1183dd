// Renders the lab bills tab and its dialog (with suggestions, with errors), both languages,
// both themes, wide and narrow, to build/<dir>/screenshots/labs for a look by eye. It checks
// only that each picture was made.

#include "dashboard_harness.h"
#include "test_ui.h"

#include "core/widgets/app_field.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "features/labs/lab_section.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace {

// One bill as the lab-bills route sends it.
QJsonObject bill(
    qint64 id, const QString &lab, double amount, const QString &currency, const QString &date)
{
    return QJsonObject{{u"id"_s, id},
                       {u"lab_name"_s, lab},
                       {u"amount"_s, amount},
                       {u"currency"_s, currency},
                       {u"date"_s, date}};
}

// The remaining amount is derived: a total of 400 with 250 paid gives 150 remaining.
QJsonObject invoice(qint64 id, double total, double paid, const QString &currency)
{
    return QJsonObject{{u"id"_s, id},
                       {u"total_amount"_s, total},
                       {u"paid_amount"_s, paid},
                       {u"remaining_amount"_s, total - paid},
                       {u"currency"_s, currency}};
}

} // namespace

class TestLabsGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
};

void TestLabsGallery::render_data()
{
    // Four states; the language, theme and width columns fetched below come with these rows.
    TestUi::addGalleryRows({u"tab"_s, u"empty"_s, u"dialog-suggestions"_s, u"dialog-errors"_s});
}

void TestLabsGallery::render()
{
    QFETCH(QString, state);
    QFETCH(bool, arabic);
    QFETCH(bool, dark);
    QFETCH(int, width);
    DashboardHarness h;
    // The theme is global, so it is set for each row and put back to light at the end.
    AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
    h.session.arabic = arabic;
    // The empty state clears the bills and invoices but keeps the lab names.
    const bool empty = state == u"empty";
    // Latin and Arabic lab names and a bill without a date, so both can be seen in each layout.
    const QJsonArray bills{bill(1, u"Orion Dental Lab"_s, 180, u"USD"_s, u"2026-11-03"_s),
                           bill(2, u"مخبر الشام"_s, 45.5, u"USD"_s, u""_s),
                           bill(3, u"مخبر الشام"_s, 2000000, u"SYP"_s, u"2026-12-01"_s)};
    h.server.on("GET",
                u"/patients/9/lab-bills"_s,
                ScriptedReply::json(200, empty ? QJsonArray{} : bills));
    h.server.on("GET",
                u"/patients/9/invoices"_s,
                ScriptedReply::json(200,
                                    empty ? QJsonArray{}
                                          : QJsonArray{invoice(1, 400, 250, u"USD"_s),
                                                       invoice(2, 750000, 750000, u"SYP"_s)}));
    h.server.on("GET",
                u"/labs"_s,
                ScriptedReply::json(200,
                                    QJsonArray{QJsonObject{{u"name"_s, u"Orion Dental Lab"_s}},
                                               QJsonObject{{u"name"_s, u"Oral Arts"_s}},
                                               QJsonObject{{u"name"_s, u"Golden Lab"_s}}}));
    auto *section = h.open<LabSection>(width, [](QWidget *w) { return new LabSection(9, w); });
    QVERIFY(waitForLoad(section));
    // Both dialog states first open the add dialog.
    if (state.startsWith(u"dialog")) {
        section->findChild<PageToolbar *>()->addButton()->click();
        QTRY_VERIFY(ModalDialog::topmost(h.window.get()));
        ModalDialog *dialog = ModalDialog::topmost(h.window.get());
        if (state == u"dialog-suggestions") {
            QLineEdit *name = dialog->findChild<AppField *>(u"labNameField"_s)->lineEdit();
            name->setFocus();
            // "Orion Dental Lab" and "Oral Arts" both start with "or", so suggestions show.
            QTest::keyClicks(name, u"or"_s);
        } else {
            // A comma decimal is refused and the name is empty, so saving leaves field errors on
            // screen.
            dialog->findChild<AppField *>(u"labCostField"_s)->setText(u"12,5"_s);
            dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
        }
    }
    // Gives the window time to settle before the shot.
    QTest::qWait(400);
    // The only check: that the picture was written.
    QVERIFY(TestUi::saveRowShot(h.window.get(), u"labs"_s));
    AppTheme::apply(ThemeMode::Light);
}

QTEST_MAIN(TestLabsGallery)
#include "tst_labs_gallery.moc"
