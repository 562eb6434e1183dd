#pragma once

#include "core/widgets/app_icons.h"

#include <QString>
#include <QWidget>

#include <optional>

class ParagraphLabel;
class QAbstractButton;
class QLabel;
class QPixmap;

// The centred block a list shows when it has nothing: a gold picture (a 44 px asset, tinted) or
// icon (36 px, an open folder by default) above a muted message.
class EmptyState final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyState)

public:
    explicit EmptyState(const QString &message, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    void setIcon(std::optional<AppIconKind> icon);
    // The icon drawn when no picture is set.
    AppIconKind icon() const { return m_icon.value_or(AppIconKind::FolderOpen); }
    // An asset such as "assets/svg/calendar.svg", drawn 44 by 44 in gold; empty for none.
    void setPicture(const QString &assetName);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshPicture();

    QLabel *m_picture = nullptr;
    ParagraphLabel *m_message = nullptr;
    std::optional<AppIconKind> m_icon;
    QString m_asset;
};

// The centred block shown in place of content that failed to load: the error picture
// ("assets/svg/error.svg"), the message and a retry button emitting `retry` (disabled with
// setRetryEnabled(false) when there is nothing to retry).
class ErrorState final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ErrorState)

public:
    ErrorState(const QString &message, const QString &retryLabel, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;
    void setRetryLabel(const QString &label);
    void setRetryEnabled(bool enabled);
    QAbstractButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retry();

private:
    QLabel *m_picture = nullptr;
    ParagraphLabel *m_message = nullptr;
    QAbstractButton *m_retry = nullptr;
};

// A pale-yellow hint box for forms (12 px brown text, line height 1.6, radius 12).
class NoteBox final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteBox)

public:
    explicit NoteBox(const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ParagraphLabel *m_text = nullptr;
};

// Renders an SVG asset to a pixmap of the given logical size; with a colour, every painted pixel
// takes that colour (the gold tint of the empty-state pictures). A missing file gives an empty
// pixmap of that size.
QPixmap renderSvgAsset(const QString &assetName,
                       QSize size,
                       qreal devicePixelRatio,
                       std::optional<QColor> tint = std::nullopt);
