#include "main.h"

#include "engine/engine_context.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <stdexcept>

using namespace Qt::StringLiterals;

// Until the root object exists the program shows its name, so the whole start-up chain can run.
void appMain(EngineContext &context)
{
    QWidget *root = context.rootView();
    if (!root)
        throw std::runtime_error("no root view to build into");
    auto *layout = new QVBoxLayout(root);
    auto *title = new QLabel(u"Quillara"_s, root);
    title->setObjectName(u"placeholderTitle"_s);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont font(u"Cairo"_s);
    font.setPixelSize(32);
    title->setFont(font);
    layout->addWidget(title);
}
