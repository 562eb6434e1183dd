// The floor the program is measured against: a plain Qt window of the same size that reports its
// first frame on screen the way the program's trace hook does, then quits. With --label it shows
// one line of text as well, which is what makes Qt load the system's font configuration; with
// --stay it keeps running after the first frame.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {
class Window final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        if (m_reported)
            return;
        m_reported = true;
        QTimer::singleShot(0, this, [] {
            std::puts("frame-on-screen");
            std::fflush(stdout);
            // --stay: the benchmark reads the peak memory, then ends the run.
            if (!QCoreApplication::arguments().contains(QStringLiteral("--stay")))
                QCoreApplication::quit();
        });
    }

private:
    bool m_reported = false;
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window window;
    window.setWindowTitle(QStringLiteral("Quillara"));
    window.setGeometry(10, 10, 1440, 900);
    if (QCoreApplication::arguments().contains(QStringLiteral("--label"))) {
        auto *layout = new QVBoxLayout(&window);
        auto *label = new QLabel(QStringLiteral("Quillara"), &window);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    window.show();
    return app.exec();
}
