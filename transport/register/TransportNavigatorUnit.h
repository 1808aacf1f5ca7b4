#pragma once
// The errand search: eleven search keys beside the errand list. Find turns the filled keys into
// the statement of the data module's errand dataset, every typed value a bound parameter,
// reopens the dataset and shows it newest first; every holder of that dataset (the list of the
// tab, the errand picker) then shows the result, and the list of the frame's window takes the
// focus when it found errands. The keys of the last search are kept in the user's settings and
// come back when the frame is made again (the console started again).

#include <cstdint>

#include "host/CustomNavigatorForm.h"
#include "host/SearchSQL.h"

namespace transport {

class TTransportNavigatorForm : public korvel::TCustomNavigatorForm {
    Q_OBJECT
public:
    explicit TTransportNavigatorForm(QWidget *parent = nullptr);
    ~TTransportNavigatorForm() override;

    // The id of the vehicle last picked for the key "vehicle"; 0 for none. The cell shows only
    // the vehicle's registration; the search uses this id.
    std::int32_t FVehicleID = 0;

    // The statement of the filled keys, one condition each in a fixed order. A date key that
    // holds no date (neither "yyyy-mm-dd" nor "dd.mm.yyyy") raises an error that names it.
    korvel::TSearchSQL ParseSQL() override;
    // The search: the statement, then the errand dataset reopened on it and sorted newest
    // first, standing on its first row. A refused statement leaves the dataset as it was.
    void FindButtonClick() override;

protected:
    void SetSearchProps() override;
    // The vehicle's key forgets the picked vehicle too.
    void ClearKey(const QString &key) override;

private:
    // The "..." of the current row: the date dialog, the vehicle picker or the partner chooser.
    void SearchVLEEditButtonClick();
    // Typing in the vehicle row is refused; the vehicle comes from its picker only.
    void SearchVLEKeyPress(QChar &key);
    void PickDate(const QString &key);
    void PickVehicle();
    void PickPartner(const QString &key);
    // The keys of a search that ran, and back from the user's settings.
    void StoreSearchKeys();
    void RestoreSearchKeys();
    QString StoredKey(const QString &name) const;
    void FocusErrandList();
};

} // namespace transport
