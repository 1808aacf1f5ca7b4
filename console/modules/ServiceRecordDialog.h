#pragma once
// A record that another module handed to the console, shown as it came: one row per field,
// caption and value, read only. "&Zatvori" (Enter or Esc) closes it.

#include <memory>
#include <utility>
#include <vector>

#include <QDialog>
#include <QString>

namespace Ui {
class TServiceRecordDialog;
}

namespace widgets {
class TValueListEditor;
}

namespace korvel::console {

// One field of a shown record: its caption and its value as text.
using TRecordRow = std::pair<QString, QString>;

class TServiceRecordDialog : public QDialog {
    Q_OBJECT
public:
    TServiceRecordDialog(const QString &caption, const std::vector<TRecordRow> &rows,
                         QWidget *parent = nullptr);
    ~TServiceRecordDialog() override;

    widgets::TValueListEditor *RecordVLE() const;

private:
    std::unique_ptr<Ui::TServiceRecordDialog> ui_;
};

} // namespace korvel::console
