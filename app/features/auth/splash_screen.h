#pragma once

#include <QWidget>

// The page shown from the program's start until the session has restored itself; the router
// leaves it as soon as the session is ready. It has nothing to do and asks nothing of anyone.
class SplashScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplashScreen)

public:
    explicit SplashScreen(QWidget *parent = nullptr);
    ~SplashScreen() override;

    // The Arabic line under the product's name, in both languages.
    static QString subtitle();

protected:
    void paintEvent(QPaintEvent *event) override;
};
