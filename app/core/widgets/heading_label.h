#pragma once

#include <QLabel>

// A page's or a section's title: plain text in the heading colour at `pixelSize`, bold, and a
// heading to a screen reader (its role is Heading, its name the text), so the title is told
// apart from the body text around it.
class HeadingLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeadingLabel)

public:
    explicit HeadingLabel(qreal pixelSize = 20, QWidget *parent = nullptr);
    ~HeadingLabel() override;
};
