#include "widgets/LoadProgress.h"

#include <QApplication>
#include <QLocale>
#include <QProgressDialog>

#include "dataset/Query.h"

namespace widgets {
namespace {

// Rows between two reports: often enough for a smooth count, rare enough to cost nothing.
constexpr int kRowsPerReport = 2000;

} // namespace

TLoadProgress::TLoadProgress(dataset::Query &query, QString rowsText,
                             std::chrono::milliseconds moment)
    : query_(query), rowsText_(std::move(rowsText)), moment_(moment),
      previousHandler_(std::move(query.onLoadProgress)), previousStep_(query.loadProgressStep())
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The windows are repainted before the load blocks, so that the wait shows.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    started_.start();
    query_.setLoadProgressStep(kRowsPerReport);
    query_.onLoadProgress = [this](dataset::Query &, std::int64_t rowsRead) { Progress(rowsRead); };
}

TLoadProgress::~TLoadProgress()
{
    query_.onLoadProgress = std::move(previousHandler_);
    query_.setLoadProgressStep(previousStep_);
    window_.reset();
    QApplication::restoreOverrideCursor();
}

void TLoadProgress::Progress(std::int64_t rowsRead)
{
    if (!window_) {
        if (started_.elapsed() < moment_.count()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return;
        }
        // The window is modal, so nothing else can be used while the rows come in; its
        // Cancel button is the one thing that can be pressed.
        window_ = std::make_unique<QProgressDialog>(QString(), QStringLiteral("&Otkaži"), 0, 0,
                                                    QApplication::activeWindow());
        window_->setWindowTitle(QStringLiteral("Učitavanje"));
        window_->setWindowModality(Qt::ApplicationModal);
        window_->setMinimumDuration(0);
        window_->setAutoReset(false);
        window_->setAutoClose(false);
        QApplication::changeOverrideCursor(Qt::BusyCursor);
        window_->show();
    }
    window_->setLabelText(rowsText_.arg(QLocale().toString(static_cast<qlonglong>(rowsRead))));
    window_->setValue(0);
    QCoreApplication::processEvents();
    if (window_->wasCanceled())
        query_.cancelLoad();
}

} // namespace widgets
