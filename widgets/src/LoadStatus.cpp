#include "widgets/LoadStatus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>

#include "dataset/Query.h"
#include "widgets/MessageDialogs.h"

namespace widgets {

TLoadStatus::TLoadStatus(QWidget *parent)
    : QWidget(parent), label_(new QLabel(this)), cancel_(new QToolButton(this))
{
    setObjectName(QStringLiteral("LoadStatus"));
    cancel_->setObjectName(QStringLiteral("LoadCancel"));
    cancel_->setText(QStringLiteral("Otkaži"));
    cancel_->setAutoRaise(true);
    // No taller than the text beside it, so that the status bar keeps its height as it comes,
    // and the text as wide as its longest form, so that the panel keeps its width as it counts.
    cancel_->setFixedHeight(label_->sizeHint().height());
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_->setMinimumWidth(label_->fontMetrics().horizontalAdvance(
        QStringLiteral("Učitavanje prekinuto greškom; učitano redova: %1")
            .arg(QLocale().toString(9'999'999))));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    layout->addWidget(cancel_);
    connect(cancel_, &QToolButton::clicked, this, [this] {
        if (dataset::Query *q = dataSet())
            q->cancelLoad();
    });
    setDataSource(&source_);
    update();
}

TLoadStatus::~TLoadStatus() { setDataSource(nullptr); }

void TLoadStatus::setDataSet(dataset::Query *dataSet) { source_.setDataSet(dataSet); }

QString TLoadStatus::text() const { return isHidden() ? QString() : label_->text(); }

void TLoadStatus::activeChanged() { update(); }
void TLoadStatus::dataSetChanged() { update(); }
void TLoadStatus::editingChanged() { update(); }
void TLoadStatus::rowsLoaded() { update(); }

void TLoadStatus::update()
{
    const dataset::Query *q = active() ? dataSet() : nullptr;
    const bool loading = q && q->loading();
    const int count =
        q ? q->recordCount() - (q->state() == dataset::DataSetState::Insert ? 1 : 0) : 0;
    const QString rows = QLocale().toString(count);
    cancel_->setVisible(loading);
    if (loading)
        label_->setText(QStringLiteral("Učitano redova: %1").arg(rows));
    else if (q && q->loadCancelled())
        label_->setText(QStringLiteral("Učitavanje prekinuto; učitano redova: %1").arg(rows));
    else if (q && !q->loadError().empty())
        label_->setText(
            QStringLiteral("Učitavanje prekinuto greškom; učitano redova: %1").arg(rows));
    else if (q)
        label_->setText(count > 0 ? QStringLiteral("Pronađeno: %1").arg(rows)
                                  : QStringLiteral("Ništa nije pronađeno."));
    setVisible(q != nullptr);
    // The error of a load that ended early is shown once, as it ends.
    if (wasLoading_ && !loading && q && !q->loadError().empty())
        ShowError(q->loadError());
    wasLoading_ = loading;
}

} // namespace widgets
