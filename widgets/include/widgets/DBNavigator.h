#pragma once
// The data navigator: a row of buttons that move through a dataset and edit it. The buttons'
// glyphs are drawn at the screen's pixel ratio in the ink of the navigator's palette, and again
// whenever the palette changes.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QWidget>

#include "widgets/widgets_export.h"

class QToolButton;

namespace dataset {
class DataSource;
}

namespace widgets {

enum class NavButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

class WIDGETS_EXPORT TDBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget *parent = nullptr);
    ~TDBNavigator() override;

    void setDataSource(dataset::DataSource *source);
    dataset::DataSource *dataSource() const;

    // The buttons shown, left to right in the order of NavButton.
    void setVisibleButtons(const std::vector<NavButton> &buttons);
    void setFlat(bool flat);
    // Delete asks "Izbrisati zapis?" first (the default), or deletes at once.
    void setConfirmDelete(bool confirm) { confirmDelete_ = confirm; }

    QToolButton *button(NavButton which) const;
    // What a click on the button does: the dataset operation, errors shown.
    void btnClick(NavButton which);
    // Runs before each operation; raising (dataset::abortOperation) stops it.
    std::function<void(NavButton)> beforeAction;

protected:
    void changeEvent(QEvent *event) override;

private:
    class Link;
    void paintGlyphs();
    void updateButtons();

    std::unique_ptr<Link> link_;
    std::map<NavButton, QToolButton *> buttons_;
    bool confirmDelete_ = true;
};

} // namespace widgets
