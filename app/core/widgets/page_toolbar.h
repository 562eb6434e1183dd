#pragma once

// The toolbar above the list of list pages and tabs: an add button, a search box, filter menus and
// an optional trailing row; one line on wide windows (DesktopLayout::isWide), stacked on narrow
// ones.

#include <QAbstractButton>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class DesktopWidthWatcher;

// A filled button with a plus and the label, on the theme's primary colour, at least 44 high.
class PageAddButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageAddButton)

public:
    PageAddButton(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);
    ~PageAddButton() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::function<void()> m_onPressed;
    bool m_hovered = false;
};

// A compact menu button choosing one value of a filter. Values travel as QVariant; create<T>()
// gives a typed front for any value type QVariant can hold and compare.
//
// Choosing an item makes it the selected value and then calls onChanged (and emits changed);
// dismissing the menu changes nothing. A selected value that is not among the options still shows
// its label in the closed box, and no item of the menu carries the check mark.
class PageFilterDropdown final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageFilterDropdown)

public:
    using LabelFn = std::function<QString(const QVariant &value)>;
    using ChangedFn = std::function<void(const QVariant &value)>;

    PageFilterDropdown(QVariant selected,
                       QVariantList options,
                       LabelFn label,
                       ChangedFn onChanged,
                       QIcon icon,
                       const QString &title,
                       QWidget *parent = nullptr);
    ~PageFilterDropdown() override;

    template<typename T>
    static PageFilterDropdown *create(const T &selected,
                                      const QList<T> &options,
                                      std::function<QString(const T &)> label,
                                      std::function<void(const T &)> onChanged,
                                      const QIcon &icon,
                                      const QString &title,
                                      QWidget *parent = nullptr)
    {
        QVariantList values;
        values.reserve(options.size());
        for (const T &option : options)
            values.append(QVariant::fromValue(option));
        return new PageFilterDropdown(
            QVariant::fromValue(selected),
            std::move(values),
            [label = std::move(label)](const QVariant &v) { return label(v.value<T>()); },
            [onChanged = std::move(onChanged)](const QVariant &v) {
                if (onChanged)
                    onChanged(v.value<T>());
            },
            icon,
            title,
            parent);
    }

    QVariant selected() const { return m_selected; }
    template<typename T>
    T selectedAs() const
    {
        return m_selected.value<T>();
    }
    void setSelected(const QVariant &value);
    QVariantList options() const { return m_options; }
    void setOptions(const QVariantList &options);
    QString labelOf(const QVariant &value) const;

    // The menu while it is open (null otherwise); it opens just below the box, at the selected
    // option when that is in the list.
    QMenu *openMenu();
    QMenu *menu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void changed(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void choose(const QVariant &value);
    void refreshText();

    QVariant m_selected;
    QVariantList m_options;
    LabelFn m_label;
    ChangedFn m_onChanged;
    QIcon m_icon;
    QPointer<QMenu> m_menu;
};

class PageToolbar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageToolbar)

public:
    struct Parts
    {
        QString addLabel;
        std::function<void()> onAdd; // the add button exists only with both label and onAdd
        QWidget *search = nullptr;
        QList<QWidget *> filters;
        QWidget *trailing = nullptr;
    };

    explicit PageToolbar(Parts parts, QWidget *parent = nullptr);
    ~PageToolbar() override;

    PageAddButton *addButton() const { return m_addButton; }
    QWidget *search() const { return m_search; }
    bool isWide() const;

private:
    void arrange();

    PageAddButton *m_addButton = nullptr;
    QPointer<QWidget> m_search;
    QList<QPointer<QWidget>> m_filters;
    QPointer<QWidget> m_trailing;
    QWidget *m_filterHost = nullptr;
    DesktopWidthWatcher *m_watcher = nullptr;
};
