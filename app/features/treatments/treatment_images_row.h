#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/treatment_image.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QProgressBar;

// The images of one treatment as a row of square thumbnails: the stored ones, then the files
// picked on this computer and not uploaded yet, then a tile with a dashed border that adds more.
// A tap on a thumbnail opens the full-window viewer over all of them. The row sends nothing and
// keeps nothing: its owner hands it a new Options whenever a list or a flag changes and does the
// uploads and deletions itself. A tap anywhere on the row stays in it (the card under it does not
// take it).
class TreatmentImagesRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TreatmentImagesRow)

public:
    struct Options
    {
        S strings{true};
        QString baseUrl;
        QList<TreatmentImage> remote;
        QStringList local;
        std::function<void()> onAdd;
        bool busy = false;
        std::function<void(const TreatmentImage &)> onDeleteRemote;
        std::function<void(int)> onRemoveLocal;
    };

    explicit TreatmentImagesRow(Options options, QWidget *parent = nullptr);
    ~TreatmentImagesRow() override;

    void setOptions(Options options);
    const Options &options() const { return m_options; }
    // What the viewer pages through: the stored images' addresses, then the local paths.
    QStringList sources() const;
    QProgressBar *progressBar() const { return m_progress; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuild();

    Options m_options;
    QHBoxLayout *m_items = nullptr;
    QProgressBar *m_progress = nullptr;
};

// The full-window viewer on the image at `index` of `sources` (moved into the list's range):
// zoom with the wheel or +/-, pan by dragging, pages with the chevrons or Left/Right, a counter,
// and a close button (or Esc). Completes when it closes; returns at once for an empty list.
QCoro::Task<> showTreatmentImagesViewer(QWidget *context, int index, QStringList sources, S strings);
