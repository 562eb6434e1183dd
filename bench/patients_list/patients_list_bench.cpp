// The patients page's cost per reply: bytes of a list reply to the list laid out on a shown page,
// next to parsing the same bytes into records alone. The server is a client that answers at once
// from the bytes (parsing them as the real client does), so the figures hold no network time.
//
//   patients_list_bench [runs]      (offscreen; median of the runs, in milliseconds)
//
// Also: the first frame after the reply (laid out and the window painted) against one paint of
// the window alone, and one scroll step of the list (the bar moved a step and the list painted).

#include "core/models/patient.h"
#include "core/network/http_client.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_assets.h"
#include "core/widgets/recycled_list.h"
#include "features/patients/patients_screen.h"
#include "lookup/lookup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QByteArray replyOf(int count)
{
    static const QStringList names = {u"Rana Haddad"_s,
                                      u"سامر الخطيب"_s,
                                      u"Lina Aboud"_s,
                                      u"أحمد نور الدين"_s,
                                      u"Youssef Karam"_s};
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        QJsonObject row{{u"id"_s, i + 1},
                        {u"name"_s, QString(names[i % names.size()] + u' ' + QString::number(i))},
                        {u"age"_s, 5 + i % 80},
                        {u"gender"_s, i % 2 ? u"male"_s : u"female"_s},
                        {u"created_at"_s, u"2026-01-02"_s}};
        if (i % 4 != 3)
            row.insert(u"phone"_s, QString(u"+9639441"_s + QString::number(10000 + i)));
        rows.append(row);
    }
    return QJsonDocument(QJsonObject{{u"data"_s, rows}}).toJson(QJsonDocument::Compact);
}

// Answers every read at once from the bytes it holds, unwrapping the envelope as the server
// client does.
class BytesClient final : public HttpClient
{
public:
    QByteArray bytes;

    QCoro::Task<QJsonValue> get(QString, GetOptions) override
    {
        const QJsonObject envelope = QJsonDocument::fromJson(bytes).object();
        co_return envelope.value(u"data");
    }
    QCoro::Task<QJsonValue> post(QString, std::optional<QJsonValue>) override { co_return {}; }
    QCoro::Task<QJsonValue> put(QString, QJsonValue) override { co_return {}; }
    QCoro::Task<QJsonValue> deleteResource(QString) override { co_return {}; }
    QCoro::Task<QJsonValue> upload(QString, QString) override { co_return {}; }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void settleLayouts()
{
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    const QDir fonts(QStringLiteral(QUILLARA_SOURCE_DIR "/assets/fonts"));
    for (const QString &file : fonts.entryList({u"*.ttf"_s}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    AppAssets::setRoot(QStringLiteral(QUILLARA_SOURCE_DIR "/assets"));
    AppTheme::apply(ThemeMode::Light);

    std::printf("%-9s %10s %10s %14s %8s\n", "patients", "bytes", "parse ms", "laid out ms", "ratio");
    for (const int count : {50, 2000}) {
        const QByteArray bytes = replyOf(count);

        std::vector<double> parse;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            const QJsonArray rows = QJsonDocument::fromJson(bytes).object().value(u"data").toArray();
            QList<Patient> patients;
            patients.reserve(rows.size());
            for (const QJsonValue &row : rows)
                patients.append(Patient::fromJson(row.toObject()));
            parse.push_back(timer.nsecsElapsed() / 1e6);
            if (patients.size() != count)
                return 1;
        }

        BytesClient client;
        client.bytes = bytes;
        Lookup lookup;
        lookup.publish<HttpClient>(&client);
        QWidget window;
        lookup.installOn(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(1280, 820);
        auto *screen = new PatientsScreen(&window);
        layout->addWidget(screen);
        window.show();
        while (!(window.windowHandle() && window.windowHandle()->isExposed()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        settleLayouts();
        auto *reload = screen->findChild<QAbstractButton *>(u"refreshButton"_s);

        auto *list = screen->findChild<RecycledList *>();
        std::vector<double> shown, frame, paint, scroll;
        for (int run = 0; run < runs; ++run) {
            // The previous list goes outside the measurement.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QElapsedTimer timer;
            timer.start();
            reload->click(); // the client answers at once: the whole load runs inside
            settleLayouts();
            shown.push_back(timer.nsecsElapsed() / 1e6);
            window.repaint();
            frame.push_back(timer.nsecsElapsed() / 1e6);
            if (screen->patients().size() != count || !list || list->count() != count)
                return 1;
            timer.restart();
            window.repaint();
            paint.push_back(timer.nsecsElapsed() / 1e6);
            QScrollBar *bar = list->verticalScrollBar();
            timer.restart();
            bar->setValue(bar->value() + bar->singleStep());
            list->viewport()->repaint();
            scroll.push_back(timer.nsecsElapsed() / 1e6);
        }
        const double p = median(parse);
        const double s = median(shown);
        std::printf("%-9d %10lld %10.2f %14.2f %8.1f   first frame %.2f ms = %.2f x one paint "
                    "(%.2f ms); scroll step %.2f ms\n",
                    count,
                    qlonglong(bytes.size()),
                    p,
                    s,
                    s / p,
                    median(frame),
                    median(frame) / median(paint),
                    median(paint),
                    median(scroll));
    }
    return 0;
}
