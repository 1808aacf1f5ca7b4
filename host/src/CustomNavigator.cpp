/*
 * Implements a navigator pane as a thin layer over TCustomPane, which does the showing, the hiding
 * and the holding of the frame.
 */
#include "host/CustomNavigator.h"

namespace korvel {

TCustomNavigator::TCustomNavigator(IConsole *console) : TCustomPane(console) {}

TCustomNavigator::~TCustomNavigator() = default;

void TCustomNavigator::HideNavigator() { HideFrame(); }

void TCustomNavigator::ShowNavigator() { ShowFrame(); }

QWidget *TCustomNavigator::GetNavigatorFrame() { return Frame(); }

} // namespace korvel
