#pragma once
// The console and the snap-ins it loads: the console's services to a module, the snap-in and
// its factory, the two panes of a module's tab, and a page of the console's options dialog.

#include <cstdint>
#include <string>
#include <string_view>

#include "host/Interface.h"

class QImage;
class QWidget;

namespace dataset {
class Query;
}

namespace widgets {
class TActionList;
class TDBGrid;
} // namespace widgets

namespace korvel {

class HOST_EXPORT IConsole : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{8857953D-21E3-452A-9276-5178BA9FCC22}");

    // Runs the console's wizard of that name with its parameter text ("key:value;key:value").
    virtual void ExecuteWizard(std::string_view name, std::string_view parameters) = 0;
    // The grid that the console's grid commands (the print wizard among them) act on; null if none.
    virtual widgets::TDBGrid *GetActiveGrid() = 0;
    // The loaded module that implements `iid`, with one reference added for the caller, as
    // QueryInterface answers; false and null when the console has none. Use GetSnapin<T> below.
    virtual bool GetSnapin(const TGUID &iid, void **module) = 0;
    // Makes `grid` the one the grid commands act on; null for none. The console does not own it.
    virtual void SetActiveGrid(widgets::TDBGrid *grid) = 0;

protected:
    ~IConsole() override;
};

// The console's module that implements T; null when the console (or `console` itself) has none.
template <class T>
IRef<T> GetSnapin(IConsole *console)
{
    void *module = nullptr;
    if (console == nullptr || !console->GetSnapin(T::IID, &module))
        return {};
    return IRef<T>::adopt(static_cast<T *>(module));
}

// What a module shows the console: its tab's name, description, icon, main data set and type.
class HOST_EXPORT ISnapin : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{96399BE7-FFA4-416E-BC6C-A9C6B95A8EDD}");

    // The module's main data set (owned by the module); valid also before it is connected.
    virtual dataset::Query *GetDataSet() = 0;
    virtual std::string GetDescription() = 0;
    virtual QImage GetImage() = 0;
    // The caption of the module's tab.
    virtual std::string GetName() = 0;
    // A number identifying the kind of module; its viewer carries the same one.
    virtual std::int32_t GetSnapinType() = 0;

protected:
    ~ISnapin() override;
};

// What a module library hands the console first; it makes (and keeps) the module's snap-in.
class HOST_EXPORT ISnapinFactory : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{0A78E591-E2BC-44F1-858F-AF06DF100BF5}");

    virtual IRef<ISnapin> CreateSnapin(IConsole *console) = 0;

protected:
    ~ISnapinFactory() override;
};

// The pane of a module's tab that holds its main list.
class HOST_EXPORT IViewer : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{308DC058-773F-4EB7-A04E-6772C8A35D60}");

    // Prepares the module's data before it is shown (connects it); `snapin` may be null.
    virtual void Load(ISnapin *snapin) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // The commands of the list, for the console's menus; owned by the viewer's frame.
    virtual widgets::TActionList *GetActionList() = 0;
    // The list frame while it exists (Show makes it), for the console to dock into the tab's
    // list pane; null before.
    virtual QWidget *GetFrame() = 0;

protected:
    ~IViewer() override;
};

// The pane of a module's tab that holds its search frame.
class HOST_EXPORT INavigable : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{AAFF7BDF-545F-48E3-9486-9655678906C3}");

    virtual void ShowNavigator() = 0;
    virtual void HideNavigator() = 0;
    // The search frame while it exists (ShowNavigator makes it), for the console to dock into
    // the tab's search pane; null before.
    virtual QWidget *GetNavigatorFrame() = 0;

protected:
    ~INavigable() override;
};

// A module's page in the console's options dialog. The console calls CheckValues, Update and
// DestroyFrame only between a CreateFrame and its DestroyFrame.
class HOST_EXPORT IOptionsTab : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{29280858-1CC9-415D-B0E5-4668E3CCEC11}");

    // A new page without parent, filled from the stored settings. The console places it in its
    // dialog; DestroyFrame frees it.
    virtual QWidget *CreateFrame() = 0;
    virtual void DestroyFrame() = 0;
    // Whether the page's values may be stored.
    virtual bool CheckValues() = 0;
    // Stores the page's values.
    virtual void Update() = 0;
    virtual std::string GetTabCaption() = 0;

protected:
    ~IOptionsTab() override;
};

} // namespace korvel
