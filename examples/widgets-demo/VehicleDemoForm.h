/*
 * Declares a form that owns its whole data path, from connection through query to data source,
 * together with the actions, menu and event hook that act on it.
 */
#pragma once
// A vehicle form made of the widgets library's controls over an in-memory SQLite table.

#include <memory>

#include <QWidget>

#include "dataset/Connection.h"
#include "dataset/DataSource.h"
#include "dataset/Query.h"
#include "widgets/Actions.h"
#include "widgets/ApplicationEvents.h"
#include "widgets/PopupMenu.h"

namespace Ui {
class VehicleDemoForm;
}

class TVehicleDemoForm : public QWidget {
    Q_OBJECT
public:
    explicit TVehicleDemoForm(QWidget *parent = nullptr);
    // Defined in the .cpp because unique_ptr can delete the Ui class only where its type is
    // complete.
    ~TVehicleDemoForm() override;

private:
    void CreateData();
    void CreateActions();
    void VehicleDBGEditButtonClick();
    void VehicleDBGKeyPress(QChar &key);
    void ShowCount();

    std::unique_ptr<Ui::VehicleDemoForm> ui;
    // Members are destroyed in reverse order: the data source goes before its query, and the query
    // before the connection it was given.
    std::unique_ptr<dataset::Connection> Connection;
    dataset::Query VehicleZQ;
    dataset::DataSource VehicleDS;
    widgets::TActionList ActionList;
    widgets::TPopupMenu PopupMenu;
    widgets::TApplicationEvents ApplicationEvents;
};
