#pragma once
// A status bar's panel for a dataset that reads its rows in the background: while they come
// in, the rows loaded so far and "Otkaži", which stops the load and keeps those rows; after a
// stopped load, how many rows it had read; a load that an error ended shows the error once.
// Once every row is in, how many rows the dataset holds ("Pronađeno: 12"), a row being added not
// counted, or that it found none. Hidden while the dataset is closed.

#include <QWidget>

#include "dataset/DataSource.h"
#include "widgets/widgets_export.h"

class QLabel;
class QToolButton;

namespace widgets {

class WIDGETS_EXPORT TLoadStatus : public QWidget, public dataset::DataLink {
    Q_OBJECT
public:
    explicit TLoadStatus(QWidget *parent = nullptr);
    ~TLoadStatus() override;

    // The dataset followed; null for none.
    void setDataSet(dataset::Query *dataSet);
    QString text() const;
    QToolButton *cancelButton() const { return cancel_; }

protected:
    void activeChanged() override;
    void dataSetChanged() override;
    void editingChanged() override;
    void rowsLoaded() override;

private:
    void update();

    dataset::DataSource source_;
    QLabel *label_;
    QToolButton *cancel_;
    bool wasLoading_ = false;
};

} // namespace widgets
