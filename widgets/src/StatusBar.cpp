/*
 * Builds a status bar out of sunken labels, which callers address by the index that addPanel
 * returns.
 */
#include "widgets/StatusBar.h"

#include <QLabel>

namespace widgets {

TStatusBar::TStatusBar(QWidget *parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

TStatusBar::~TStatusBar() = default;

int TStatusBar::addPanel(int width, const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setContentsMargins(3, 0, 3, 0);
    // A positive width fixes the panel; zero or less gives it stretch 1, so such panels share the
    // leftover space.
    if (width > 0)
        label->setFixedWidth(width);
    addWidget(label, width > 0 ? 0 : 1);
    panels_.push_back(label);
    return panelCount() - 1;
}

void TStatusBar::setPanelText(int panel, const QString &text)
{
    panels_.at(static_cast<std::size_t>(panel))->setText(text);
}

QString TStatusBar::panelText(int panel) const
{
    return panels_.at(static_cast<std::size_t>(panel))->text();
}

} // namespace widgets
