#include "features/billing/patient_money_tab.h"

#include "core/network/http_client.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/layout_items.h"
#include "core/widgets/load_status.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/session_view.h"
#include "features/billing/patient_account_board.h"
#include "features/common/dashboard_tile.h"

#include "lookup/lookup.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int maxContentWidth = 1120;

} // namespace

PatientMoneyTab::PatientMoneyTab(qint64 patientId,
                                 Frame frame,
                                 std::function<void()> onAdd,
                                 QWidget *parent)
    : QWidget(parent)
    , m_load(frame.loadName, [this](bool silent) { return load(silent); })
    , m_patientId(patientId)
    , m_frame(std::move(frame))
{
    const QWidget *context = parent ? parent : this;
    m_api = published<HttpClient>(context);
    m_session = SessionView::of(context);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_toolbar = new PageToolbar(
        {.addLabel = strings()(m_frame.addLabel), .onAdd = std::move(onAdd)});
    m_toolbar->setObjectName(m_frame.name + u"Toolbar"_s);
    if (m_toolbar->addButton())
        m_toolbar->addButton()->setObjectName(m_frame.addButtonName);
    page->addWidget(new DesktopClamp(m_toolbar, maxContentWidth, QMargins(16, 12, 16, 0), this));

    m_body = new DesktopScrollBody(maxContentWidth);
    m_body->setObjectName(m_frame.name + u"Body"_s);
    m_content = new QWidget;
    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(16);
    m_body->addWidget(m_content);
    m_status = new LoadStatus(m_body, this);
    m_status->setObjectName(m_frame.name + u"Status"_s);
    if (m_frame.emptyPicture.isEmpty())
        m_status->setEmptyIcon(std::nullopt);
    else
        m_status->setEmptyPicture(m_frame.emptyPicture);
    connect(m_status, &LoadStatus::retry, this, [this] { m_load.start(); });
    page->addWidget(m_status, 1);

    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { rebuild(); });
    m_load.reloadOnDataChange(published<DataRefresh>(context), this);
}

PatientMoneyTab::~PatientMoneyTab() = default;

void PatientMoneyTab::start()
{
    rebuild();
    m_load.start();
}

S PatientMoneyTab::strings() const
{
    return S(m_session ? m_session->isAr() : true);
}

QString PatientMoneyTab::patientPath(QStringView tail) const
{
    return u"/patients/"_s + QString::number(m_patientId) + tail;
}

void PatientMoneyTab::finishLoad()
{
    rebuild();
    Q_EMIT loadFinished();
}

void PatientMoneyTab::rebuild()
{
    const S s = strings();
    if (PageAddButton *add = m_toolbar->addButton()) {
        add->setText(s(m_frame.addLabel));
        add->setAccessibleName(s(m_frame.addLabel));
    }
    m_status->setEmptyMessage(s(m_frame.emptyMessage));
    m_status->setRetryLabel(s(u"retry"));
    discardLayoutItems(m_contentColumn);
    const QStringList currencies = (m_session ? m_session->money() : MoneyConfig()).currencies();
    m_contentColumn->addWidget(
        new PatientAccountBoard(s, m_invoices, m_labBills, currencies, m_content));
    for (const QString &currency : currencies) {
        if (QWidget *shown = group(s, currency, m_content))
            m_contentColumn->addWidget(shown);
    }
    refreshStatus();
}

PatientMoneyTab::Group PatientMoneyTab::currencyGroup(const S &s,
                                                      const QString &currency,
                                                      QWidget *parent) const
{
    auto *box = new QWidget(parent);
    box->setObjectName(m_frame.groupName);
    box->setProperty("currency", currency);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *title = new StartLabel(currencySection(s, currency), box);
    title->setFont(AppFont::cairo(16, m_frame.groupTitleWeight));
    setTextRole(title, TextRole::Heading);
    column->addWidget(title);
    return {box, column};
}
