/*
 * Implements a widget router. The RouteNode tree is flattened into an ordered list of routes, and
 * each route records the chain of shells above it. resolve turns a location into a matched
 * RouteState after the configured redirect, pattern matching and per-route redirects. makeEntry
 * wraps that as an Entry, and show replaces the whole entry list. apply then lays the list out
 * recursively: consecutive entries under one shell share a ShellHost, and branch shells split
 * their entries per branch. Navigators reuse widgets whose key is still present, and a push's
 * completion fires when its page widget is destroyed.
 */
#include "router/router.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The most recently constructed Router. Router::of answers it when no Router is among a widget's
// ancestors, and it becomes null when that router is destroyed.
QPointer<Router> &latestRouter()
{
    static QPointer<Router> router;
    return router;
}

// Tells the one who pushed a page that it went away, once, from the event loop: the page may be
// going away in the middle of its own click handler.
struct PopCompletion
{
    QVariant result;
    // Separates "no context given", where delivery goes through the application object, from
    // "context given but since destroyed", where the callback is dropped; a null context alone
    // cannot tell these apart.
    bool hasContext = false;
    QPointer<QObject> context;
    std::function<void(const QVariant &)> callback;
    bool fired = false;

    void fire()
    {
        // A second call does nothing, so the callback runs at most once per pushed page.
        if (fired)
            return;
        fired = true;
        if (!callback)
            return;
        QObject *target = hasContext ? context.data() : QCoreApplication::instance();
        if (!target)
            return;
        // Queued on target, so the callback runs after the handler that removed the page has
        // returned. It captures copies, so it does not depend on this completion outliving the
        // call.
        QMetaObject::invokeMethod(
            target,
            [callback = callback, result = result] { callback(result); },
            Qt::QueuedConnection);
    }
};

// One page of the current configuration: the first from go(), the others pushed on top.
struct Entry
{
    // Unique per makeEntry call, counting up from 1. It names pushed pages' keys and lets forget
    // find a popped entry inside branch stacks.
    quint64 serial = 0;
    QString key; // pages keep their widget while an entry with the same key stays
    RouteState state;
    int route = -1; // index of the flattened route; -1 for the error page
    std::shared_ptr<PopCompletion> completion;
};

const QString shellKeyPrefix = u"shell:"_s;

// A stack of pages: the top one is shown, those below stay alive (hidden) with their state.
class Navigator final : public QWidget
{
public:
    struct Item
    {
        QString key;
        std::function<QWidget *(QWidget *parent)> make;
    };

    // Navigators inside shells pass true: retiring shell widgets are parked in m_kept instead of
    // being deleted. The router's root passes false.
    Navigator(bool keepShells, QWidget *parent)
        : QWidget(parent)
        , m_keepShells(keepShells)
        , m_layout(new QStackedLayout(this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
    }

    void setStack(const QList<Item> &items)
    {
        // The old stack is moved out, so whatever is left in old after matching is exactly the set
        // of widgets that retire.
        QList<std::pair<QString, QPointer<QWidget>>> old = std::move(m_stack);
        m_stack.clear();
        for (const Item &item : items) {
            QPointer<QWidget> widget;
            // A match is erased from old, so each old widget serves at most one new item. For
            // example, old [A, B] and new [A, C] reuse A, build C and retire B.
            for (auto it = old.begin(); it != old.end(); ++it) {
                if (it->first == item.key && it->second) {
                    widget = it->second;
                    old.erase(it);
                    break;
                }
            }
            if (!widget)
                widget = m_kept.take(item.key);
            if (!widget) {
                widget = item.make(this);
                if (!widget)
                    widget = new QWidget(this);
                m_layout->addWidget(widget);
            }
            m_stack.append({item.key, widget});
        }
        for (auto &[key, widget] : old) {
            if (!widget)
                continue;
            // A shell nested in a shell keeps its branches while the outer shell lives.
            if (m_keepShells && key.startsWith(shellKeyPrefix)) {
                m_kept.insert(key, widget);
                continue;
            }
            // The retiring widget is removed, hidden and disabled at once but deleted only from
            // the event loop, since it may be inside its own handler that just navigated. Its
            // destroyed signal, and so any push completion, comes then.
            m_layout->removeWidget(widget);
            widget->hide();
            widget->setEnabled(false);
            widget->deleteLater();
        }
        // Only the top item is current; the pages below stay in the layout hidden, with their
        // state.
        if (!m_stack.isEmpty() && m_stack.constLast().second)
            m_layout->setCurrentWidget(m_stack.constLast().second);
    }

    // Searches only the current stack, not the parked shells in m_kept.
    QWidget *widgetFor(const QString &key) const
    {
        for (const auto &[itemKey, widget] : m_stack) {
            if (itemKey == key)
                return widget;
        }
        return nullptr;
    }

private:
    bool m_keepShells = false;
    QStackedLayout *m_layout = nullptr;
    QList<std::pair<QString, QPointer<QWidget>>> m_stack;
    QHash<QString, QPointer<QWidget>> m_kept;
};

// The widget a shell route puts in its parent navigator: the shell's frame with the navigator
// (or the branch shell) inside.
class ShellHost final : public QWidget
{
public:
    explicit ShellHost(QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

    void setFrame(QWidget *frame) { layout()->addWidget(frame); }

    Navigator *navigator = nullptr;
    BranchShell *branchShell = nullptr;
    QList<QList<Entry>> saved; // per branch: its stack as last shown
};

QWidget *defaultErrorPage(const RouteState &state, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setText(u"Nothing to show at "_s + state.location);
    return label;
}

} // namespace

class RouterPrivate
{
public:
    // One shell level on a route's way down from the root.
    struct Step
    {
        int shell = -1;
        int branch = -1; // -1 for a shell without branches
    };
    struct FlatRoute
    {
        QString pattern;
        QStringList segments;
        const RouteNode *node = nullptr;
        // Shells from outermost to innermost, so chain[d] is the shell at nesting depth d.
        QList<Step> chain;
    };
    struct ShellDef
    {
        const RouteNode *node = nullptr;
        // The count of shells above this one, which is also the index of this shell's Step in the
        // chains of its routes.
        int depth = 0;
        // Filled with firstPath of each branch; goBranch goes there when a branch has no saved
        // stack.
        QStringList branchInitial;
    };
    struct Resolved
    {
        RouteState state;
        int route = -1;
        bool error = false;
        bool movedByRedirect = false;
    };

    RouterPrivate(Router *router, RouterConfig routerConfig)
        : q(router)
        , config(std::move(routerConfig))
    {}

    // A depth-first walk in declaration order. It gives match its first-wins order and numbers
    // shells as they are met. The stored node pointers point into config.routes.
    void flatten(const std::vector<RouteNode> &nodes, const QList<Step> &chain)
    {
        for (const RouteNode &node : nodes) {
            switch (node.m_kind) {
            case RouteNode::Kind::Page:
            case RouteNode::Kind::Fallback:
                routes.push_back(
                    {node.m_path, node.m_path.split(u'/', Qt::SkipEmptyParts), &node, chain});
                break;
            case RouteNode::Kind::Shell: {
                const int id = int(shells.size());
                shells.push_back({&node, int(chain.size()), {}});
                // A plain shell adds a Step with branch -1, so everything under it chains through
                // that shell.
                flatten(node.m_routes, chain + QList<Step>{{id, -1}});
                break;
            }
            case RouteNode::Kind::Branches: {
                const int id = int(shells.size());
                shells.push_back({&node, int(chain.size()), {}});
                for (int branch = 0; branch < int(node.m_branches.size()); ++branch) {
                    shells[id].branchInitial.append(firstPath(node.m_branches[branch]));
                    flatten(node.m_branches[branch], chain + QList<Step>{{id, branch}});
                }
                break;
            }
            }
        }
    }

    // Answers the path of the first Page node in depth-first order, descending through m_routes;
    // it is empty when there is none.
    static QString firstPath(const std::vector<RouteNode> &nodes)
    {
        for (const RouteNode &node : nodes) {
            if (node.m_kind == RouteNode::Kind::Page)
                return node.m_path;
            const QString inner = firstPath(node.m_routes);
            if (!inner.isEmpty())
                return inner;
        }
        return {};
    }

    bool isBranches(int shell) const
    {
        return shells[shell].node->m_kind == RouteNode::Kind::Branches;
    }

    // Scans the flattened routes in order, and the first hit wins. A Fallback matches any path and
    // ends the scan. Otherwise the segment counts must be equal, and every literal segment must be
    // equal. For example, "/patients/42" against "/patients/:id" sets pattern and id = "42".
    // Pattern and parameters are written into state only on a match.
    int match(RouteState &state) const
    {
        const QStringList segments = state.path.split(u'/', Qt::SkipEmptyParts);
        for (int index = 0; index < int(routes.size()); ++index) {
            const FlatRoute &route = routes[index];
            if (route.node->m_kind == RouteNode::Kind::Fallback)
                return index;
            if (route.segments.size() != segments.size())
                continue;
            QHash<QString, QString> parameters;
            bool matches = true;
            for (qsizetype i = 0; i < segments.size() && matches; ++i) {
                const QString &part = route.segments[i];
                if (part.startsWith(u':')) {
                    const QString name = part.mid(1);
                    // Decoded after splitting, so an encoded slash stays inside one value: "a%2Fb"
                    // yields "a/b".
                    const QString value = QUrl::fromPercentEncoding(segments[i].toUtf8());
                    if (route.node->m_integerParameters.contains(name)
                        && !RouteState::toInteger(value)) {
                        matches = false;
                    }
                    parameters.insert(name, value);
                } else if (part != segments[i]) {
                    matches = false;
                }
            }
            if (matches) {
                state.pattern = route.pattern;
                state.pathParameters = std::move(parameters);
                return index;
            }
        }
        return -1;
    }

    // Loops until nothing redirects. The configured redirect is asked first, and only when it
    // declines do the route match and the route's own redirectTo apply. movedByRedirect records
    // only moves made by the configured redirect, which push treats as leaving rather than
    // stacking.
    Resolved resolve(const QString &location, const QVariant &extra) const
    {
        QString current = location;
        bool moved = false;
        for (int redirects = 0;; ++redirects) {
            Resolved resolved;
            resolved.state = RouteState::parse(current, extra);
            std::optional<QString> next;
            bool topLevel = false;
            if (config.redirect) {
                next = config.redirect(resolved.state);
                // The comparison is made after normalising, so a redirect from "/a" to "/a/"
                // counts as no redirect instead of looping.
                if (next && RouteState::parse(*next).location == resolved.state.location)
                    next.reset();
                topLevel = next.has_value();
            }
            if (!next) {
                resolved.route = match(resolved.state);
                if (resolved.route >= 0 && !routes[resolved.route].node->m_redirectTo.isEmpty())
                    next = routes[resolved.route].node->m_redirectTo;
            }
            if (!next) {
                resolved.movedByRedirect = moved;
                return resolved;
            }
            // With redirectLimit 2, two redirects are followed (at counts 0 and 1), and a third
            // one at count 2 fails. A limit of 0 fails on the first redirect.
            if (redirects >= config.redirectLimit) {
                Resolved failed;
                // Reparsed from the original location, so the error page names what was asked for,
                // not where the redirects led.
                failed.state = RouteState::parse(location, extra);
                failed.error = true;
                return failed;
            }
            moved = moved || topLevel;
            current = *next;
        }
    }

    Entry makeEntry(const Resolved &resolved, bool pushed)
    {
        Entry entry;
        entry.serial = nextSerial++;
        entry.state = resolved.state;
        entry.route = resolved.error ? -1 : resolved.route;
        // A pushed page keys on its serial, such as "#7", so each push gets a fresh widget even
        // for the same location. Error entries key on "!" plus the location, so they never share a
        // widget with a real page. A plain location key lets go() to the same place keep its page.
        if (pushed)
            entry.key = u'#' % QString::number(entry.serial);
        else if (entry.route < 0)
            entry.key = u'!' % resolved.state.location;
        else
            entry.key = resolved.state.location;
        return entry;
    }

    QList<Step> chainOf(const Entry &entry) const
    {
        return entry.route >= 0 ? routes[entry.route].chain : QList<Step>();
    }

    void show(QList<Entry> next)
    {
        // A page built inside apply that navigates itself would re-enter setStack on a half-built
        // navigator, so its navigation waits for the event loop.
        if (applying) {
            // A page built during this navigation navigated itself: take that up afterwards.
            QMetaObject::invokeMethod(
                q, [this, next = std::move(next)] { show(next); }, Qt::QueuedConnection);
            return;
        }
        entries = std::move(next);
        applying = true;
        apply(root, entries, 0);
        applying = false;
        // entries cannot be empty here, since every call to show passes at least one entry.
        Q_EMIT q->locationChanged(entries.constLast().state.location);
    }

    // Groups the list for one navigator level. An entry whose chain reaches below depth joins the
    // group of chain[depth], and consecutive entries with that shell share one group. Other
    // entries each form a page group keyed by their own key. For example, [A, B] under shell 0
    // followed by a pushed C without shells gives groups "shell:0" with [A, B] and C's "#n".
    void apply(Navigator *navigator, const QList<Entry> &list, int depth)
    {
        struct Group
        {
            QString key;
            int shell = -1;
            QList<Entry> entries;
        };
        QList<Group> groups;
        QHash<int, int> shellOccurrences;
        for (const Entry &entry : list) {
            const QList<Step> chain = chainOf(entry);
            if (depth < chain.size()) {
                const int shell = chain[depth].shell;
                if (!groups.isEmpty() && groups.constLast().shell == shell) {
                    groups.last().entries.append(entry);
                    continue;
                }
                // The same shell twice in one stack (pages pushed across shells) gets a second
                // frame rather than sharing the first one's navigator.
                const int occurrence = shellOccurrences[shell]++;
                // The first occurrence is "shell:0"; the next is "shell:0.1", so it gets its own
                // host.
                QString key = shellKeyPrefix % QString::number(shell);
                if (occurrence > 0)
                    key += u'.' % QString::number(occurrence);
                groups.append({key, shell, {entry}});
            } else {
                groups.append({entry.key, -1, {entry}});
            }
        }

        QList<Navigator::Item> items;
        for (const Group &group : std::as_const(groups)) {
            if (group.shell >= 0) {
                // setStack calls these builders only for keys with no surviving widget, so
                // existing shells and pages are not rebuilt.
                items.append({group.key, [this, shell = group.shell](QWidget *parent) -> QWidget * {
                                  return buildShell(shell, parent);
                              }});
            } else {
                items.append(
                    {group.key, [this, entry = group.entries.constFirst()](QWidget *parent) {
                         return buildPage(entry, parent);
                     }});
            }
        }
        navigator->setStack(items);

        // Applied after setStack, so each shell's host already exists, reused or new, before its
        // inner stack is laid out.
        for (const Group &group : std::as_const(groups)) {
            if (group.shell < 0)
                continue;
            if (auto *host = static_cast<ShellHost *>(navigator->widgetFor(group.key)))
                applyShell(host, group.shell, group.entries, depth);
        }
    }

    void applyShell(ShellHost *host, int shell, const QList<Entry> &list, int depth)
    {
        // A plain shell passes its whole group to its own navigator one level deeper.
        if (!isBranches(shell)) {
            apply(host->navigator, list, depth + 1);
            return;
        }
        // Entries are split by their branch at this depth. Only branches that receive entries are
        // saved and reapplied; the others keep their widgets and their saved stacks.
        QList<QList<Entry>> perBranch(host->saved.size());
        for (const Entry &entry : list)
            perBranch[chainOf(entry)[depth].branch].append(entry);
        for (qsizetype branch = 0; branch < perBranch.size(); ++branch) {
            if (perBranch[branch].isEmpty())
                continue;
            host->saved[branch] = perBranch[branch];
            apply(navigatorOf(host, int(branch)), perBranch[branch], depth + 1);
        }
        // The branch shown is the top entry's branch.
        host->branchShell->setCurrent(chainOf(list.constLast())[depth].branch);
    }

    static Navigator *navigatorOf(ShellHost *host, int branch)
    {
        return static_cast<Navigator *>(host->branchShell->navigator(branch));
    }

    QWidget *buildShell(int shell, QWidget *parent)
    {
        const ShellDef &def = shells[shell];
        auto *host = new ShellHost(parent);
        QWidget *frame = nullptr;
        if (isBranches(shell)) {
            const int count = int(def.node->m_branches.size());
            host->branchShell = new BranchShell(q, shell, count, host);
            // Sized to the branch count, so applyShell and goBranch index it by branch directly.
            host->saved.resize(count);
            // A frame builder gets the navigator or branch shell to embed in its own frame;
            // without a builder, the navigator or branch shell is the frame.
            frame = def.node->m_branchFrame ? def.node->m_branchFrame(host->branchShell, host)
                                            : host->branchShell;
        } else {
            host->navigator = new Navigator(true, host);
            frame = def.node->m_shellFrame ? def.node->m_shellFrame(host->navigator, host)
                                           : host->navigator;
        }
        host->setFrame(frame ? frame : new QWidget(host));
        // QHash::insert replaces, so hosts keeps the most recently built host for each shell id.
        hosts.insert(shell, host);
        return host;
    }

    QWidget *buildPage(const Entry &entry, QWidget *parent)
    {
        QWidget *page = nullptr;
        if (entry.route >= 0) {
            if (const PageBuilder &build = routes[entry.route].node->m_build)
                page = build(entry.state, parent);
        } else {
            page = config.errorPage ? config.errorPage(entry.state, parent)
                                    : defaultErrorPage(entry.state, parent);
        }
        if (!page)
            page = new QWidget(parent);
        // A pushed page's completion is tied to its widget. When setStack retires the page through
        // deleteLater, destroyed fires the completion with whatever result pop stored.
        if (entry.completion) {
            QObject::connect(page, &QObject::destroyed, page, [completion = entry.completion] {
                completion->fire();
            });
        }
        return page;
    }

    // A popped page also leaves the stack its branch keeps for when it is shown again.
    void forget(quint64 serial)
    {
        for (auto it = hosts.cbegin(); it != hosts.cend(); ++it) {
            ShellHost *host = it.value();
            if (!host || !host->branchShell)
                continue;
            for (qsizetype branch = 0; branch < host->saved.size(); ++branch) {
                QList<Entry> &stack = host->saved[branch];
                const auto found = std::find_if(stack.cbegin(),
                                                stack.cend(),
                                                [serial](const Entry &e) {
                                                    return e.serial == serial;
                                                });
                if (found == stack.cend())
                    continue;
                stack.erase(found);
                // shells depth + 1 is the same level applyShell used for this branch's navigator.
                apply(navigatorOf(host, int(branch)), stack, shells[it.key()].depth + 1);
            }
        }
    }

    int branchShellOfTop() const
    {
        if (entries.isEmpty())
            return -1;
        // Chains run outermost first, so this answers the outermost branch shell above the top
        // page.
        for (const Step &step : chainOf(entries.constLast())) {
            if (isBranches(step.shell))
                return step.shell;
        }
        return -1;
    }

    void goBranch(int shell, int index, bool initialLocation)
    {
        if (shell < 0 || !isBranches(shell))
            return;
        const ShellDef &def = shells[shell];
        if (index < 0 || index >= def.branchInitial.size())
            return;
        ShellHost *host = hosts.value(shell);
        // A branch that has a saved stack is restored unless the initial location is asked for. A
        // shell whose host was never built has no saved stacks.
        if (!initialLocation && host && !host->saved[index].isEmpty()) {
            const QList<Entry> stack = host->saved[index];
            const RouteState &top = stack.constLast().state;
            const Resolved resolved = resolve(top.location, top.extra);
            // The saved top is resolved again. If a redirect now sends it elsewhere (signed out,
            // say) or it fails, the branch restarts as that single entry instead.
            if (resolved.error || resolved.state.location != top.location)
                show({makeEntry(resolved, false)});
            else
                show(stack);
            return;
        }
        show({makeEntry(resolve(def.branchInitial[index], {}), false)});
    }

    Router *q = nullptr;
    RouterConfig config;
    std::vector<FlatRoute> routes;
    std::vector<ShellDef> shells;
    Navigator *root = nullptr;
    QList<Entry> entries;
    QHash<int, QPointer<ShellHost>> hosts;
    quint64 nextSerial = 1;
    bool applying = false;
};

RouteNode RouteNode::page(QString path, PageBuilder build, QStringList integerParameters)
{
    RouteNode node;
    node.m_kind = Kind::Page;
    node.m_path = std::move(path);
    node.m_build = std::move(build);
    node.m_integerParameters = std::move(integerParameters);
    return node;
}

RouteNode RouteNode::redirect(QString path, QString to)
{
    RouteNode node;
    node.m_kind = Kind::Page;
    node.m_path = std::move(path);
    node.m_redirectTo = std::move(to);
    return node;
}

RouteNode RouteNode::fallback(PageBuilder build)
{
    RouteNode node;
    node.m_kind = Kind::Fallback;
    node.m_build = std::move(build);
    return node;
}

RouteNode RouteNode::shell(ShellFrameBuilder frame, std::vector<RouteNode> routes)
{
    RouteNode node;
    node.m_kind = Kind::Shell;
    node.m_shellFrame = std::move(frame);
    node.m_routes = std::move(routes);
    return node;
}

RouteNode RouteNode::branches(BranchFrameBuilder frame, std::vector<std::vector<RouteNode>> branches)
{
    RouteNode node;
    node.m_kind = Kind::Branches;
    node.m_branchFrame = std::move(frame);
    node.m_branches = std::move(branches);
    return node;
}

Router::Router(RouterConfig config, QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<RouterPrivate>(this, std::move(config)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The root navigator exists before go(), because go builds the first page right here in the
    // constructor.
    d->root = new Navigator(false, this);
    layout->addWidget(d->root);
    d->flatten(d->config.routes, {});

    const QKeySequence backKeys[] = {QKeySequence(Qt::Key_Escape),
                                     QKeySequence(Qt::ALT | Qt::Key_Left),
                                     QKeySequence(Qt::Key_Back)};
    for (const QKeySequence &keys : backKeys) {
        auto *shortcut = new QShortcut(keys, this);
        // Active while the window containing the router is active, not only while the router has
        // focus.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &Router::back);
    }
    // Filtering the whole application lets a mouse back-button press on any widget of this router
    // be seen; eventFilter narrows it to this router's widgets.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);

    latestRouter() = this;
    go(d->config.initialLocation);
}

Router::~Router()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    // The pages go while the table that built them still exists.
    delete d->root;
    d->root = nullptr;
}

Router *Router::of(const QWidget *widget)
{
    // The nearest Router above the widget wins; failing that, the most recently constructed one.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *router = qobject_cast<Router *>(const_cast<QWidget *>(w)))
            return router;
    }
    return latestRouter();
}

const RouteState &Router::state() const
{
    // A static empty state, so a reference can be returned when there is no entry.
    static const RouteState none;
    return d->entries.isEmpty() ? none : d->entries.constLast().state;
}

QString Router::location() const
{
    return state().location;
}

QString Router::path() const
{
    return state().path;
}

void Router::go(const QString &location, const QVariant &extra)
{
    d->show({d->makeEntry(d->resolve(location, extra), false)});
}

void Router::push(const QString &location, const QVariant &extra)
{
    push(location, extra, nullptr, {});
}

void Router::push(const QString &location,
                  const QVariant &extra,
                  QObject *context,
                  std::function<void(const QVariant &)> onPopped)
{
    // A completion is made even without onPopped; firing it then does nothing.
    auto completion = std::make_shared<PopCompletion>();
    completion->hasContext = context != nullptr;
    completion->context = context;
    completion->callback = std::move(onPopped);

    const RouterPrivate::Resolved resolved = d->resolve(location, extra);
    if (resolved.movedByRedirect) {
        // Sent elsewhere (signed out, an update required): that is a new location, not a page on
        // top of this one, and the page asked for never came.
        d->show({d->makeEntry(resolved, false)});
        // The pushed page never appears, so the caller is told at once, with an empty result.
        completion->fire();
        return;
    }
    Entry entry = d->makeEntry(resolved, true);
    entry.completion = std::move(completion);
    // Appended to a copy of the current entries; the pages below keep their widgets, since their
    // keys are unchanged.
    QList<Entry> next = d->entries;
    next.append(std::move(entry));
    d->show(std::move(next));
}

PushResult Router::pushForResult(const QString &location, const QVariant &extra)
{
    // The callback and the awaited PushResult share this state.
    auto state = std::make_shared<RouterDetail::PushState>();
    push(location, extra, nullptr, [state](const QVariant &result) {
        state->done = true;
        state->result = result;
        // The callback records the result and resumes the coroutine only if one is suspended;
        // exchange clears the waiter so it is resumed once.
        if (const std::coroutine_handle<> waiter = std::exchange(state->waiter, {}))
            waiter.resume();
    });
    return PushResult(state);
}

bool Router::canPop() const
{
    return d->entries.size() > 1;
}

void Router::pop(const QVariant &result)
{
    if (!canPop())
        return;
    // The result is stored in the popped completion, which the page's destroyed connection shares.
    // When the widget is deleted later, fire delivers this result.
    QList<Entry> next = d->entries;
    const Entry popped = next.takeLast();
    if (popped.completion)
        popped.completion->result = result;
    // forget runs before show, so branch stacks saved in shells drop the page too.
    d->forget(popped.serial);
    d->show(std::move(next));
}

void Router::back()
{
    // Esc and the other back keys close the topmost popup first (a drop-down's list, a menu): the
    // page goes only once none is open, whichever window the key was delivered to.
    if (QApplication::activePopupWidget())
        return;
    if (!canPop())
        return;
    // backAllowed can veto going back from the current page; pop() called directly skips this
    // check.
    if (d->config.backAllowed && !d->config.backAllowed(state()))
        return;
    pop();
}

int Router::currentBranch() const
{
    if (d->entries.isEmpty())
        return -1;
    // The branch of the outermost branch shell on the top page's chain, or -1 when that chain has
    // none.
    for (const RouterPrivate::Step &step : d->chainOf(d->entries.constLast())) {
        if (d->isBranches(step.shell))
            return step.branch;
    }
    return -1;
}

void Router::goBranch(int index, bool initialLocation)
{
    int shell = d->branchShellOfTop();
    // When the top page is not under a branch shell, the branch shell with the lowest id is used.
    for (int i = 0; shell < 0 && i < int(d->shells.size()); ++i) {
        if (d->isBranches(i))
            shell = i;
    }
    d->goBranch(shell, index, initialLocation);
}

void Router::refresh()
{
    if (d->entries.isEmpty())
        return;
    const RouteState &top = d->entries.constLast().state;
    const RouterPrivate::Resolved resolved = d->resolve(top.location, top.extra);
    // When the top page still resolves to itself, nothing is rebuilt; otherwise the whole stack is
    // replaced by the new single entry.
    if (resolved.error || resolved.state.location != top.location)
        d->show({d->makeEntry(resolved, false)});
}

bool Router::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Presses outside this router's widgets pass through untouched; presses inside are
        // consumed after going back.
        if (widget && (widget == this || isAncestorOf(widget))) {
            back();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Router::keyPressEvent(QKeyEvent *event)
{
    // Backspace goes back when nothing on the page took it: a text field keeps its own.
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
        back();
        return;
    }
    QWidget::keyPressEvent(event);
}

BranchShell::BranchShell(Router *router, int shellId, int branchCount, QWidget *parent)
    : QWidget(parent)
    , m_router(router)
    , m_shellId(shellId)
{
    auto *layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // One navigator per branch, all in one stacked layout, so only the current branch shows while
    // the others keep their pages.
    for (int branch = 0; branch < branchCount; ++branch) {
        auto *navigator = new Navigator(true, this);
        layout->addWidget(navigator);
        m_navigators.append(navigator);
    }
}

BranchShell::~BranchShell() = default;

int BranchShell::branchCount() const
{
    return int(m_navigators.size());
}

void BranchShell::goBranch(int index, bool initialLocation)
{
    if (m_router)
        m_router->d->goBranch(m_shellId, index, initialLocation);
}

QWidget *BranchShell::navigator(int branch) const
{
    // QList::value answers null for an index out of range.
    return m_navigators.value(branch);
}

void BranchShell::setCurrent(int index)
{
    // The widget is shown even when the index is unchanged; the signal is emitted only on a
    // change.
    if (QWidget *navigator = m_navigators.value(index))
        static_cast<QStackedLayout *>(layout())->setCurrentWidget(navigator);
    if (index == m_current)
        return;
    m_current = index;
    Q_EMIT currentIndexChanged(index);
}
