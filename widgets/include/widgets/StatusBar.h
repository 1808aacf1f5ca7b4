#pragma once
// A status bar of panels with fixed widths, left to right; a panel of width 0 takes the rest.

#include <vector>

#include <QStatusBar>

#include "widgets/widgets_export.h"

class QLabel;

namespace widgets {

class WIDGETS_EXPORT TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget *parent = nullptr);
    ~TStatusBar() override;

    // Answers the panel's position.
    int addPanel(int width, const QString &text = {});
    int panelCount() const { return static_cast<int>(panels_.size()); }
    void setPanelText(int panel, const QString &text);
    QString panelText(int panel) const;

private:
    std::vector<QLabel *> panels_;
};

} // namespace widgets
