// A stand-in for data/app.so: builds one label into the root view and keeps the arguments it got.
#include "engine/app_entry.h"
#include "engine/engine_context.h"

#include <QLabel>
#include <QVBoxLayout>

#if defined(FAKE_APP_GOOD) || defined(FAKE_APP_FAILING)
extern "C" Q_DECL_EXPORT int quillara_app_entry(EngineContext *context)
{
#if defined(FAKE_APP_FAILING)
    // Builds something first, so the test sees it cleared away with the view.
    new QLabel(QStringLiteral("half-built"), context->rootView());
    return 1;
#else
    EngineContext::setCurrent(context);
    auto *layout = new QVBoxLayout(context->rootView());
    auto *label = new QLabel(context->arguments().join(QLatin1Char('|')), context->rootView());
    label->setObjectName(QStringLiteral("fakeAppLabel"));
    layout->addWidget(label);
    return 0;
#endif
}
#else
extern "C" Q_DECL_EXPORT int some_other_symbol()
{
    return 0;
}
#endif
