#pragma once

#include <QAbstractButton>

// A compact themed chip (32 high, radius 8). Choice and filter chips are checkable buttons
// (`toggled`); a filter chip shows a check mark while selected. A removable chip shows a close
// mark at its end that emits `removeRequested`; a click elsewhere on it is an ordinary click.
// Arrange several with FlowLayout so they wrap.
class AppChip final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppChip)

public:
    enum class Kind { Choice, Filter, Removable };

    AppChip(const QString &label, Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    // Extra text after the label in the secondary style (a count, a value).
    void setSecondaryLabel(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRect closeRect() const;
    bool showsCheck() const;

    Kind m_kind = Kind::Choice;
    QString m_secondary;
    bool m_hovered = false;
};
