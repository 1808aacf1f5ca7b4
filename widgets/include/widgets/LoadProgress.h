#pragma once
// While a dataset reads a large result the program shows that it is busy: the wait cursor from
// the start and, once the load takes longer than a moment, a small window with the rows read so
// far and "&Otkaži", which stops the load (the dataset stays closed, its open raises Abort).
// Made on the stack around the open; the dataset's own progress handler comes back afterwards.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QString>

#include "widgets/widgets_export.h"

class QProgressDialog;

namespace dataset {
class Query;
}

namespace widgets {

class WIDGETS_EXPORT TLoadProgress {
public:
    // `rowsText` names what is read, with "%1" for the rows read so far ("Učitano: %1").
    TLoadProgress(dataset::Query &query, QString rowsText,
                  std::chrono::milliseconds moment = std::chrono::milliseconds(400));
    ~TLoadProgress();
    TLoadProgress(const TLoadProgress &) = delete;
    TLoadProgress &operator=(const TLoadProgress &) = delete;

private:
    void Progress(std::int64_t rowsRead);

    dataset::Query &query_;
    QString rowsText_;
    std::chrono::milliseconds moment_;
    QElapsedTimer started_;
    std::function<void(dataset::Query &, std::int64_t)> previousHandler_;
    int previousStep_;
    std::unique_ptr<QProgressDialog> window_;
};

} // namespace widgets
