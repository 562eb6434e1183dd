#pragma once

#include <QLabel>

// A label of one line of plain text, as a card shows many of (a caption, an amount, a date). Its
// size hints are QLabel's, read from one measure of the text instead of the three QLabel takes
// each time its text changes, and kept for each font and text: a list that binds the same
// amounts and captions to row after row measures each of them once. A label set to anything
// else (rich text, word wrap, a frame, margins, an indent, a picture) is measured as QLabel
// measures it.
class LineLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LineLabel)

public:
    explicit LineLabel(QWidget *parent = nullptr);
    explicit LineLabel(const QString &text, QWidget *parent = nullptr);
    ~LineLabel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    bool isOneLine() const;
    QSize lineSize() const;
};
